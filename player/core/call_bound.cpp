/*
 * Looks up the native handler bound to a class and signature, lays the integer arguments on a
 * temporary arena stack, runs the handler on self, then frees the stack and returns what the
 * handler left in the int and float result slots.
 */
#include "core/call_bound.h"

#include "core/native.h"
#include "core/pending_error.h"
#include "core/runtime.h"

namespace vespra {

BoundResult callBound(Runtime& rt, std::string_view className, std::string_view signature, ObjectHandle self,
                      std::initializer_list<int32_t> args) {
  BoundResult result;
  const NativeHandler handler = NativeBindings::find(className, signature);
  if (!handler) {
    rt.error.raise(kErrDenied);
    return result;
  }
  result.found = true;
  const auto argc = static_cast<int32_t>(args.size());
  // Slot 0 stays unused, as on a task's stack; parameter 1 is the top (slot argc).
  const VmAddr stack = rt.arena.allocate(4u * static_cast<uint32_t>(argc + 1));
  if (!stack) {
    rt.error.raise(kErrOutOfMemory);
    return result;
  }
  int32_t slot = argc;
  // For args {7, 9}: argc is 2, so 7 goes to slot 2 (the top, parameter 1) and 9 to slot 1.
  for (int32_t v : args) rt.arena.storeI32(stack + 4u * static_cast<uint32_t>(slot--), v);
  // The int result starts as self, so a handler that leaves it alone hands self back.
  result.ia = static_cast<int32_t>(self);
  NativeCall call{rt, self, stack, argc, &result.ia, &result.fa};
  handler(call);
  rt.arena.free(stack);
  return result;
}

}  // namespace vespra
