// Calling a special method (update, behavior, destructor, free...) from native code and telling
// whether that call, and not something before it, left a PendingError.
#pragma once
#include <cstdint>

#include "core/class_table.h"
#include "core/types.h"

namespace vespra {

struct Runtime;

struct SpecialResult {
  int32_t ia = 0;      // the method's IA
  bool found = false;  // the class has the role at all
  bool raised = false; // the call left a PendingError
};

// An error already pending before the call is kept when the call itself raises none.
SpecialResult callSpecialGuarded(Runtime& rt, ObjectHandle obj, SpecialRole role, const int32_t* args,
                                 int32_t argc);

}  // namespace vespra
