// Class queue: a ring buffer; enqueue at the tail, dequeue at the head.
#include <vector>

#include "collections/container_support.h"
#include "collections/ring_storage.h"

namespace vespra {

namespace {

// Between calls count stays below the capacity, because enqueue grows the ring as soon as head
// meets tail; so head == tail then means an empty queue, never a full one.
struct QueueState : ContainerState {
  using ContainerState::ContainerState;
  GrowingWords words;
  uint32_t head = 0;  // next to dequeue
  uint32_t tail = 0;  // next free slot
};

// Collects the count live words in dequeue order, wrapping from the last slot to slot 0, and
// empties the queue without shrinking its storage; the words go back to the caller.
std::vector<uint32_t> detachAll(ContainerState& base) {
  auto& s = static_cast<QueueState&>(base);
  std::vector<uint32_t> out;
  for (uint32_t k = 0, i = s.head; k < s.words.count; ++k, i = (i + 1) % s.words.capacity())
    out.push_back(s.words.slots[i]);
  s.words.count = s.head = s.tail = 0;
  return out;
}

int32_t construct(NativeCall& call) {
  attachContainer(call, std::make_unique<QueueState>(call.rt, call.intArg(1)));
  return 0;
}

int32_t freeQueue(NativeCall& call) { return freeContainer(call, detachAll); }

int32_t enqueue(NativeCall& call) {
  QueueState* s = idleContainerOf<QueueState>(call);
  if (!s) return 0;
  HookScope scope(*s, call.self);
  uint32_t copy = 0;
  // The copy is made first, so a failing copy returns with the queue untouched.
  if (!s->model.copy(call.rt, elementArg(call, 1), &copy)) return 0;
  GrowingWords& w = s->words;
  w.slots[s->tail] = copy;
  s->tail = (s->tail + 1) % w.capacity();
  ++w.count;
  // Example: capacity 16, head 5, tail 4, count 15; storing at 4 makes tail 5 = head, and growRing
  // moves slots 5..15 to 13..23 and sets head to 13, leaving 24 slots holding 16 elements.
  if (s->head == s->tail && !w.growRing(s->head, s->tail)) {
    // The ring is full and cannot grow: the element goes out again and the queue is as it was.
    s->tail = (s->tail + w.capacity() - 1) % w.capacity();
    --w.count;
    releaseDetached(*s, &copy, 1);
    call.raise(kErrOutOfMemory);
  }
  return 0;
}

int32_t dequeue(NativeCall& call) {
  QueueState* s = idleContainerOf<QueueState>(call);
  if (!s) return 0;
  uint32_t w = 0;
  if (s->words.count) {
    w = s->words.slots[s->head];
    s->head = (s->head + 1) % s->words.capacity();
    --s->words.count;
  }
  // An empty queue answers element word 0; otherwise the taken word goes out as it is, whereas
  // peek hands out a copy and keeps the element.
  returnElement(call, s->model, w);
  return 0;
}

int32_t peek(NativeCall& call) {
  QueueState* s = idleContainerOf<QueueState>(call);
  if (!s) return 0;
  if (s->words.count)
    returnCopy(call, *s, s->words.slots[s->head]);
  else
    returnElement(call, s->model, 0);
  return 0;
}

const NativeBindings kBindings{
    {"queue", ":clear()", clearMethod<QueueState, detachAll>},
    {"queue", "class:dequeue()", dequeue},
    {"queue", ":enqueue(class)", enqueue},
    {"queue", "int:getcount()", countMethod<QueueState>},
    {"queue", "boolean:isempty()", isEmptyMethod<QueueState>},
    {"queue", "class:peek()", peek},
    {"queue", ":constructor()", construct},
    {"queue", ":free()", freeQueue},
};

}  // namespace

}  // namespace vespra
