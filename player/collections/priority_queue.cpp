// Classes priorityqueue (a heap of element words) and priorityqueueex (a heap of entries that scripts
// name by entry handles, so that an entry can be re-prioritised or removed). Both heaps are native.
#include <memory>
#include <new>
#include <vector>

#include "collections/container_support.h"
#include "collections/heap.h"
#include "core/builtin_classes.h"

namespace vespra {

namespace {

// At this many elements, enqueue raises out of memory instead of growing the heap.
constexpr size_t kMaxCount = 0x1FFFFFFF;

// Plain words do not track their heap position, so moves need no bookkeeping.
auto noPlace = [](uint32_t, size_t) {};

// Room for one more element, growing geometrically; false when memory runs out.
template <typename T>
bool roomForOne(std::vector<T>& v) {
  if (v.size() < v.capacity()) return true;
  try {
    // Doubles a full vector, or starts at 16 when empty; 16 full slots become 32. A failure leaves
    // the vector as it was.
    v.reserve(v.empty() ? 16 : v.size() * 2);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// ---- priorityqueue ----

struct QueueState : ContainerState {
  using ContainerState::ContainerState;
  std::vector<uint32_t> heap;
};

auto wordOrder(ContainerState& s) {
  // The comparator holds s by reference, so it must not outlive the state; the element model
  // decides the order.
  return [&s](uint32_t a, uint32_t b) { return s.model.compare(s.rt, a, b); };
}

std::vector<uint32_t> detachWords(ContainerState& base) {
  auto& s = static_cast<QueueState&>(base);
  std::vector<uint32_t> out;
  // The swap leaves the heap empty before the caller releases the returned words.
  out.swap(s.heap);
  return out;
}

int32_t construct(NativeCall& call) {
  attachContainer(call, std::make_unique<QueueState>(call.rt, call.intArg(1)));
  return 0;
}

int32_t freeQueue(NativeCall& call) { return freeContainer(call, detachWords); }

int32_t enqueue(NativeCall& call) {
  QueueState* s = idleContainerOf<QueueState>(call);
  if (!s) return 0;
  const uint32_t v = elementArg(call, 1);
  // An owning model stores references, and a zero word is refused rather than queued.
  if (s->model.ownsWords() && v == 0) {
    call.raise(kErrBadItem);
    return 0;
  }
  if (s->heap.size() >= kMaxCount) {
    call.raise(kErrOutOfMemory);
    return 0;
  }
  HookScope scope(*s, call.self);
  uint32_t copy = 0;
  // When the copy fails nothing has been stored, so the method just returns.
  if (!s->model.copy(call.rt, v, &copy)) return 0;
  // Room is sought only after the copy exists, so on failure the copy is released rather than
  // leaked.
  if (!roomForOne(s->heap)) {
    call.raise(kErrOutOfMemory);
    releaseDetached(*s, &copy, 1);
    return 0;
  }
  auto cmp = wordOrder(*s);
  heap::push(s->heap, copy, cmp, noPlace);
  return 0;
}

int32_t dequeue(NativeCall& call) {
  QueueState* s = idleContainerOf<QueueState>(call);
  if (!s) return 0;
  if (s->heap.empty()) {
    returnElement(call, s->model, 0);
    return 0;
  }
  HookScope scope(*s, call.self);
  auto cmp = wordOrder(*s);
  // popTop takes the top word out, and returnElement passes it to the script without another copy.
  returnElement(call, s->model, heap::popTop(s->heap, cmp, noPlace));
  return 0;
}

int32_t peek(NativeCall& call) {
  QueueState* s = idleContainerOf<QueueState>(call);
  if (!s) return 0;
  if (s->heap.empty())
    returnElement(call, s->model, 0);
  else
    returnCopy(call, *s, s->heap[0]);
  return 0;
}

int32_t getCount(NativeCall& call) {
  if (QueueState* s = containerOf<QueueState>(call)) call.returnInt(static_cast<int32_t>(s->heap.size()));
  return 0;
}

int32_t isEmpty(NativeCall& call) {
  if (QueueState* s = containerOf<QueueState>(call)) call.returnBool(s->heap.empty());
  return 0;
}

// ---- priorityqueueex ----

struct Entry {
  uint32_t value;
  // placeEntry rewrites this on every move, so changepriority and remove find the entry without a
  // search.
  size_t index;            // position in the heap
  ResourceHandle handle;   // the entry handle enqueue gave out
};

struct ExState : ContainerState {
  ExState(Runtime& r, int32_t typeCode, ObjectHandle owner) : ContainerState(r, typeCode), self(owner) {}
  ~ExState() override {  // an object destroyed without its free method still drops its handles
    for (Entry* e : heap) dispose(e);
  }
  ObjectHandle self;
  std::vector<Entry*> heap;

  // The lookup is bound to this class and to this queue's object, so a handle from another queue
  // answers null.
  Entry* entry(ResourceHandle h) const { return rt.resources.lookupAs<Entry>(h, kClassPriorityQueueEx, self); }
  // Frees e and its handle: a stale handle then answers 400 instead of reaching a later entry.
  void dispose(Entry* e) {
    // The handle is freed only while it still maps to e, so a handle reused by another entry is
    // left alone.
    if (entry(e->handle) == e) rt.resources.free(e->handle);
    delete e;
  }
};

auto entryOrder(ExState& s) {
  return [&s](const Entry* a, const Entry* b) { return s.model.compare(s.rt, a->value, b->value); };
}

auto placeEntry = [](Entry* e, size_t k) { e->index = k; };

std::vector<uint32_t> detachEntries(ContainerState& base) {
  auto& s = static_cast<ExState&>(base);
  std::vector<Entry*> all;
  // Swapping first empties the heap before any entry is disposed, so the state never lists a freed
  // entry.
  all.swap(s.heap);
  std::vector<uint32_t> out;
  out.reserve(all.size());
  for (Entry* e : all) {
    out.push_back(e->value);
    s.dispose(e);
  }
  return out;
}

int32_t constructEx(NativeCall& call) {
  attachContainer(call, std::make_unique<ExState>(call.rt, call.intArg(1), call.self));
  return 0;
}

int32_t freeEx(NativeCall& call) { return freeContainer(call, detachEntries); }

int32_t enqueueEx(NativeCall& call) {
  ExState* s = idleContainerOf<ExState>(call);
  if (!s) return 0;
  if (s->heap.size() >= kMaxCount) {
    call.raise(kErrOutOfMemory);
    return 0;
  }
  HookScope scope(*s, call.self);
  uint32_t copy = 0;
  if (!s->model.copy(call.rt, elementArg(call, 1), &copy)) return 0;
  // The steps run copy, entry, heap room, then handle; any failure deletes the entry and releases
  // the copy.
  Entry* e = new (std::nothrow) Entry{copy, 0, 0};
  bool room = e != nullptr && roomForOne(s->heap);
  // The handle is made only once room is assured, so push cannot fail after a handle has been
  // given out.
  if (room) e->handle = call.rt.resources.create(e, kClassPriorityQueueEx, s->self);
  if (!room || !e->handle) {
    delete e;
    call.raise(kErrOutOfMemory);
    releaseDetached(*s, &copy, 1);
    return 0;
  }
  auto cmp = entryOrder(*s);
  heap::push(s->heap, e, cmp, placeEntry);
  // The script passes this handle back to changepriority or remove.
  call.returnInt(static_cast<int32_t>(e->handle));
  return 0;
}

// Takes the entry at k out of the heap and answers its value; the entry and its handle are freed.
uint32_t takeEntry(ExState& s, size_t k) {
  auto cmp = entryOrder(s);
  // removeAt restores heap order and returns the entry it took out; its value outlives the entry
  // because it is read first.
  Entry* e = heap::removeAt(s.heap, k, cmp, placeEntry);
  const uint32_t v = e->value;
  s.dispose(e);
  return v;
}

int32_t dequeueEx(NativeCall& call) {
  ExState* s = idleContainerOf<ExState>(call);
  if (!s) return 0;
  if (s->heap.empty()) {
    returnElement(call, s->model, 0);
    return 0;
  }
  HookScope scope(*s, call.self);
  returnElement(call, s->model, takeEntry(*s, 0));
  return 0;
}

int32_t peekEx(NativeCall& call) {
  ExState* s = idleContainerOf<ExState>(call);
  if (!s) return 0;
  if (s->heap.empty())
    returnElement(call, s->model, 0);
  else
    returnCopy(call, *s, s->heap[0]->value);
  return 0;
}

// The entry named by argument 1, or null with 400 raised.
Entry* entryArg(NativeCall& call, ExState& s) {
  Entry* e = s.entry(static_cast<ResourceHandle>(call.intArg(1)));
  if (!e) call.raise(kErrBadHandle);
  return e;
}

int32_t changePriority(NativeCall& call) {
  ExState* s = idleContainerOf<ExState>(call);
  if (!s) return 0;
  Entry* e = entryArg(call, *s);
  if (!e) return 0;
  HookScope scope(*s, call.self);
  auto cmp = entryOrder(*s);
  // The heap restores its order starting from the entry's recorded position.
  heap::reprioritise(s->heap, e->index, cmp, placeEntry);
  return 0;
}

int32_t removeEx(NativeCall& call) {
  ExState* s = idleContainerOf<ExState>(call);
  if (!s) return 0;
  Entry* e = entryArg(call, *s);
  if (!e) return 0;
  HookScope scope(*s, call.self);
  const uint32_t v = takeEntry(*s, e->index);
  // Unlike dequeue, remove hands nothing to the script, so the value is released here.
  releaseDetached(*s, &v, 1);
  return 0;
}

int32_t getCountEx(NativeCall& call) {
  if (ExState* s = containerOf<ExState>(call)) call.returnInt(static_cast<int32_t>(s->heap.size()));
  return 0;
}

int32_t isEmptyEx(NativeCall& call) {
  if (ExState* s = containerOf<ExState>(call)) call.returnBool(s->heap.empty());
  return 0;
}

const NativeBindings kBindings{
    {"priorityqueue", ":clear()", clearMethod<QueueState, detachWords>},
    {"priorityqueue", "class:dequeue()", dequeue},
    {"priorityqueue", ":enqueue(class)", enqueue},
    {"priorityqueue", "int:getcount()", getCount},
    {"priorityqueue", "boolean:isempty()", isEmpty},
    {"priorityqueue", "class:peek()", peek},
    {"priorityqueue", ":constructor()", construct},
    {"priorityqueue", ":free()", freeQueue},
    {"priorityqueueex", ":changepriority(int)", changePriority},
    {"priorityqueueex", ":clear()", clearMethod<ExState, detachEntries>},
    {"priorityqueueex", "class:dequeue()", dequeueEx},
    {"priorityqueueex", "int:enqueue(class)", enqueueEx},
    {"priorityqueueex", "int:getcount()", getCountEx},
    {"priorityqueueex", "boolean:isempty()", isEmptyEx},
    {"priorityqueueex", "class:peek()", peekEx},
    {"priorityqueueex", ":remove(int)", removeEx},
    {"priorityqueueex", ":constructor()", constructEx},
    {"priorityqueueex", ":free()", freeEx},
};

}  // namespace

}  // namespace vespra
