#include "core/special_call.h"

#include <utility>

#include "core/interpreter.h"
#include "core/runtime.h"

namespace vespra {

SpecialResult callSpecialGuarded(Runtime& rt, ObjectHandle obj, SpecialRole role, const int32_t* args,
                                 int32_t argc) {
  PendingError before = std::move(rt.error);
  rt.error.clear();
  rt.callFailed = false;
  SpecialResult r;
  r.ia = callSpecial(rt, obj, role, args, argc, &r.found);
  // A native method leaves its error pending; script code has already reported its own.
  r.raised = static_cast<bool>(rt.error) || rt.callFailed;
  rt.callFailed = false;
  if (!r.raised) rt.error = std::move(before);
  return r;
}

}  // namespace vespra
