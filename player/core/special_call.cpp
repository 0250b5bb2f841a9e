#include "core/special_call.h"

#include <utility>

#include "core/interpreter.h"
#include "core/runtime.h"

namespace vespra {

SpecialResult callSpecialGuarded(Runtime& rt, ObjectHandle obj, SpecialRole role, const int32_t* args,
                                 int32_t argc) {
  PendingError before = std::move(rt.error);
  rt.error.clear();
  SpecialResult r;
  r.ia = callSpecial(rt, obj, role, args, argc, &r.found);
  r.raised = static_cast<bool>(rt.error);
  if (!r.raised) rt.error = std::move(before);
  return r;
}

}  // namespace vespra
