// Class stack: push, pop and peek at the top.
#include <vector>

#include "collections/container_support.h"
#include "collections/ring_storage.h"

namespace vespra {

namespace {

// Stack state: the live elements are slots[0..count), with the top at slots[count - 1]; slots past
// count hold nothing the stack uses.
struct StackState : ContainerState {
  using ContainerState::ContainerState;
  GrowingWords words;
};

// Hands the live words back to the caller (clearMethod or freeContainer) and empties the stack;
// nothing is released here.
std::vector<uint32_t> detachAll(ContainerState& base) {
  auto& s = static_cast<StackState&>(base);
  std::vector<uint32_t> out(s.words.slots.begin(), s.words.slots.begin() + s.words.count);
  s.words.count = 0;
  return out;
}

int32_t construct(NativeCall& call) {
  attachContainer(call, std::make_unique<StackState>(call.rt, call.intArg(1)));
  return 0;
}

int32_t freeStack(NativeCall& call) { return freeContainer(call, detachAll); }

int32_t push(NativeCall& call) {
  StackState* s = idleContainerOf<StackState>(call);
  if (!s) return 0;
  // Growth is tried only when every slot is used, and a failed grow raises before any copy is
  // made, so the stack is unchanged.
  if (s->words.count == s->words.capacity() && !s->words.grow()) {
    call.raise(kErrOutOfMemory);
    return 0;
  }
  HookScope scope(*s, call.self);
  uint32_t copy = 0;
  // count rises only when the copy succeeds, so a failed copy leaves no half-stored element.
  if (s->model.copy(call.rt, elementArg(call, 1), &copy)) s->words.slots[s->words.count++] = copy;
  return 0;
}

int32_t pop(NativeCall& call) {
  StackState* s = idleContainerOf<StackState>(call);
  if (!s) return 0;
  // The popped word no longer belongs to the stack, so it is handed over with returnElement rather
  // than copied; an empty stack answers word 0 without raising.
  returnElement(call, s->model, s->words.count ? s->words.slots[--s->words.count] : 0);
  return 0;
}

int32_t peek(NativeCall& call) {
  StackState* s = idleContainerOf<StackState>(call);
  if (!s) return 0;
  // The top stays in the stack, so peek answers a copy of it.
  if (s->words.count)
    returnCopy(call, *s, s->words.slots[s->words.count - 1]);
  else
    returnElement(call, s->model, 0);
  return 0;
}

const NativeBindings kBindings{
    {"stack", ":clear()", clearMethod<StackState, detachAll>},
    {"stack", "int:getcount()", countMethod<StackState>},
    {"stack", "boolean:isempty()", isEmptyMethod<StackState>},
    {"stack", "class:peek()", peek},
    {"stack", "class:pop()", pop},
    {"stack", ":push(class)", push},
    {"stack", ":constructor()", construct},
    {"stack", ":free()", freeStack},
};

}  // namespace

}  // namespace vespra
