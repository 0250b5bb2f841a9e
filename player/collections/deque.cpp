// Class deque: a ring buffer open at both ends; front and back start in the middle of 16 slots.
#include <vector>

#include "collections/container_support.h"
#include "collections/ring_storage.h"

namespace vespra {

namespace {

// front indexes the first element and back is one past the last. When front == back, count tells
// an empty ring from a full one.
struct DequeState : ContainerState {
  using ContainerState::ContainerState;
  GrowingWords words;
  uint32_t front = GrowingWords::kInitialCapacity / 2;  // first element
  // With 16 slots both indices start at 8. A first pushfront moves front to 7, and a first
  // pushback writes slot 8 and moves back to 9.
  uint32_t back = GrowingWords::kInitialCapacity / 2;   // one past the last element

  // Wraps around the current capacity, which is read on each call because growRing can change it:
  // before(0) is capacity - 1, and after(capacity - 1) is 0.
  uint32_t before(uint32_t i) const { return i == 0 ? words.capacity() - 1 : i - 1; }
  uint32_t after(uint32_t i) const { return i + 1 == words.capacity() ? 0 : i + 1; }
};

std::vector<uint32_t> detachAll(ContainerState& base) {
  auto& s = static_cast<DequeState&>(base);
  std::vector<uint32_t> out;
  // Walks exactly count slots from front, so the words come out in deque order.
  for (uint32_t k = 0, i = s.front; k < s.words.count; ++k, i = s.after(i)) out.push_back(s.words.slots[i]);
  // Any position with front == back and a count of 0 is a valid empty ring, so resetting to 0
  // rather than the middle is enough.
  s.words.count = s.front = s.back = 0;
  return out;
}

int32_t construct(NativeCall& call) {
  attachContainer(call, std::make_unique<DequeState>(call.rt, call.intArg(1)));
  return 0;
}

int32_t freeDeque(NativeCall& call) { return freeContainer(call, detachAll); }

int32_t push(NativeCall& call, bool atFront) {
  DequeState* s = idleContainerOf<DequeState>(call);
  if (!s) return 0;
  // The scope is held because copying an object element can run its clone method.
  HookScope scope(*s, call.self);
  uint32_t copy = 0;
  // On failure the error is already raised and the deque has not been touched yet.
  if (!s->model.copy(call.rt, elementArg(call, 1), &copy)) return 0;
  const uint32_t oldFront = s->front, oldBack = s->back;
  if (atFront) {
    // front is decremented before the write because it points at an occupied slot. back is written
    // first and then advanced because it points one past.
    s->front = s->before(s->front);
    s->words.slots[s->front] = copy;
  } else {
    s->words.slots[s->back] = copy;
    s->back = s->after(s->back);
  }
  ++s->words.count;
  // After a push, front == back can only mean every slot is in use, for example 16 elements in 16
  // slots. If growRing answers false, the push is undone below.
  if (s->front == s->back && !s->words.growRing(s->front, s->back)) {
    s->front = oldFront;  // full and cannot grow: the deque stays as it was
    s->back = oldBack;
    --s->words.count;
    // The copy made above is no longer stored anywhere, so it is handed to releaseDetached.
    releaseDetached(*s, &copy, 1);
    call.raise(kErrOutOfMemory);
  }
  return 0;
}

int32_t pushBack(NativeCall& call) { return push(call, false); }
int32_t pushFront(NativeCall& call) { return push(call, true); }

int32_t popBack(NativeCall& call) {
  DequeState* s = idleContainerOf<DequeState>(call);
  if (!s) return 0;
  uint32_t w = 0;
  // Popping an empty deque raises nothing and returns the element for word 0.
  if (s->words.count) {
    s->back = s->before(s->back);
    --s->words.count;
    w = s->words.slots[s->back];
  }
  // The stored word itself is handed out because it leaves the deque. peek uses returnCopy
  // instead, since its element stays stored.
  returnElement(call, s->model, w);
  return 0;
}

int32_t popFront(NativeCall& call) {
  DequeState* s = idleContainerOf<DequeState>(call);
  if (!s) return 0;
  uint32_t w = 0;
  if (s->words.count) {
    w = s->words.slots[s->front];
    --s->words.count;
    s->front = s->after(s->front);
  }
  returnElement(call, s->model, w);
  return 0;
}

int32_t peek(NativeCall& call, bool atBack) {
  DequeState* s = idleContainerOf<DequeState>(call);
  if (!s) return 0;
  if (s->words.count)
    returnCopy(call, *s, s->words.slots[atBack ? s->before(s->back) : s->front]);
  else
    returnElement(call, s->model, 0);
  return 0;
}

int32_t peekBack(NativeCall& call) { return peek(call, true); }
int32_t peekFront(NativeCall& call) { return peek(call, false); }

const NativeBindings kBindings{
    {"deque", ":clear()", clearMethod<DequeState, detachAll>},
    {"deque", "int:getcount()", countMethod<DequeState>},
    {"deque", "boolean:isempty()", isEmptyMethod<DequeState>},
    {"deque", "class:peekback()", peekBack},
    {"deque", "class:peekfront()", peekFront},
    {"deque", "class:popback()", popBack},
    {"deque", "class:popfront()", popFront},
    {"deque", ":pushback(class)", pushBack},
    {"deque", ":pushfront(class)", pushFront},
    {"deque", ":constructor()", construct},
    {"deque", ":free()", freeDeque},
};

}  // namespace

}  // namespace vespra
