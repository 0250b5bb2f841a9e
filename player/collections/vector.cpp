// Class vector: a growable array with a sorted flag, sorted insertion and binary search.
#include <algorithm>
#include <cstring>
#include <vector>

#include "collections/array_storage.h"
#include "collections/container_support.h"
#include "collections/sequence_algorithms.h"
#include "collections/sort.h"

namespace vespra {

namespace {

// Vector state: elements live in arena storage, published exposes them to subscripting and
// enumeration, and sorted says whether binary search may be used. sorted is true when empty, after
// sort and after enqueue; any other reordering or positional insert into a non-empty vector clears
// it.
struct VectorState final : ContainerState {
  VectorState(Runtime& r, int32_t typeCode);
  VectorState(const VectorState&) = delete;  // published InlineWords point into the state
  // The arena block is owned by the state and freed with it.
  ~VectorState() override { rt.arena.free(words.data); }
  ArenaWords words;
  InlineWords published;
  bool sorted = true;
  uint32_t* slots() { return words.slots(rt.arena); }
  uint32_t count() const { return words.count; }
};

// Makes room for one more element: 100 when the vector is at its maximum or memory runs out.
bool roomForOne(NativeCall& call, VectorState& s) {
  if (s.words.count < s.words.capacity) return true;
  // The maximum is checked before reserving, so a vector at kMaxCount raises out-of-memory instead
  // of growing.
  if (s.words.capacity >= ArenaWords::kMaxCount ||
      !s.words.reserve(call.rt.arena, static_cast<uint32_t>(ArenaWords::grownCapacity(s.words.capacity)))) {
    call.raise(kErrOutOfMemory);
    return false;
  }
  return true;
}

// Stores a copy of v before index i (0 <= i <= count). Hold a HookScope.
bool insertCopy(NativeCall& call, VectorState& s, uint32_t i, uint32_t v) {
  if (!roomForOne(call, s)) return false;
  uint32_t copy = 0;
  // The copy is made before anything shifts, so a failed copy leaves the array exactly as it was.
  if (!s.model.copy(call.rt, v, &copy)) return false;
  uint32_t* a = s.slots();
  // Moves the count - i words at i up one slot; with i == count it moves nothing and the copy is
  // appended. Example: count 3, i 1 moves a[1..2] to a[2..3].
  std::memmove(a + i + 1, a + i, 4u * (s.words.count - i));
  a[i] = copy;
  ++s.words.count;
  return true;
}

// Takes element i out (no hook) and answers it.
uint32_t takeOut(VectorState& s, uint32_t i) {
  uint32_t* a = s.slots();
  const uint32_t w = a[i];
  // Needs i < count; for the last element it moves zero words.
  std::memmove(a + i, a + i + 1, 4u * (s.words.count - 1 - i));
  --s.words.count;
  return w;
}

void deleteIndex(NativeCall& call, VectorState& s, uint32_t i) {
  HookScope scope(s, call.self);
  const uint32_t gone = takeOut(s, i);
  // An emptied vector counts as sorted again, so enqueue works on it.
  if (s.words.count == 0) s.sorted = true;
  // The word is released only after its slot is gone.
  releaseDetached(s, &gone, 1);
}

bool validIndex(NativeCall& call, const VectorState& s, int32_t i) {
  if (i < 0 || static_cast<uint32_t>(i) >= s.words.count) {
    call.raise(kErrBadSubscript);
    return false;
  }
  return true;
}

// Binary search: true with *at on an equal element, or false with *at the insertion position.
bool binarySearch(VectorState& s, uint32_t key, uint32_t* at) {
  // hi is signed so an empty vector gives hi = -1, the loop never runs and *at is 0.
  int64_t lo = 0, hi = int64_t{s.words.count} - 1;
  while (lo <= hi) {
    const int64_t mid = (lo + hi) / 2;
    // count can only be changed by this vector's own methods, which are refused during a compare.
    const int c = s.model.compare(s.rt, s.slots()[mid], key);
    if (c < 0) {
      lo = mid + 1;
    } else if (c > 0) {
      hi = mid - 1;
    } else {
      *at = static_cast<uint32_t>(mid);
      return true;
    }
  }
  *at = static_cast<uint32_t>(lo);
  return false;
}

std::vector<uint32_t> detachAll(ContainerState& base) {
  auto& s = static_cast<VectorState&>(base);
  std::vector<uint32_t> out;
  // Words are collected for release only when the model owns them; count and sorted are reset
  // either way.
  if (s.model.ownsWords()) out.assign(s.slots(), s.slots() + s.words.count);
  s.words.count = 0;
  s.sorted = true;
  return out;
}

int32_t construct(NativeCall& call) {
  attachContainer(call, std::make_unique<VectorState>(call.rt, call.intArg(1)));
  return 0;
}

int32_t freeVector(NativeCall& call) { return freeContainer(call, detachAll); }

int32_t insertAt(NativeCall& call, int64_t i, uint32_t v) {
  VectorState* s = idleContainerOf<VectorState>(call);
  if (!s) return 0;
  // i == count is allowed and appends.
  if (i < 0 || i > s->words.count) {
    call.raise(kErrBadSubscript);
    return 0;
  }
  // A model that owns its words refuses a 0 element.
  if (s->model.ownsWords() && v == 0) {
    call.raise(kErrBadItem);
    return 0;
  }
  HookScope scope(*s, call.self);
  const bool wasEmpty = s->words.count == 0;
  // Only an insert into an empty vector keeps sorted true, even when the new element happens to
  // fit the order.
  if (insertCopy(call, *s, static_cast<uint32_t>(i), v)) s->sorted = wasEmpty;
  return 0;
}

int32_t add(NativeCall& call) {
  VectorState* s = idleContainerOf<VectorState>(call);
  if (!s) return 0;
  // The new element's index is taken before the insert; it is returned only if no error was
  // raised.
  const uint32_t at = s->words.count;
  insertAt(call, at, elementArg(call, 1));
  if (!call.rt.error) call.returnInt(static_cast<int32_t>(at));
  return 0;
}

int32_t insert(NativeCall& call) { return insertAt(call, call.intArg(1), elementArg(call, 2)); }

int32_t enqueue(NativeCall& call) {
  VectorState* s = idleContainerOf<VectorState>(call);
  if (!s) return 0;
  // Sorted insertion needs the order to hold; it leaves sorted as it is.
  if (!s->sorted) {
    call.raise(kErrNotSorted);
    return 0;
  }
  HookScope scope(*s, call.self);
  const uint32_t v = elementArg(call, 1);
  uint32_t at = 0;
  // An equal element already present means nothing is inserted and nothing raised; a compare error
  // also stops here.
  if (binarySearch(*s, v, &at) || call.rt.error) return 0;
  insertCopy(call, *s, at, v);
  return 0;
}

int32_t deleteAt(NativeCall& call) {
  VectorState* s = idleContainerOf<VectorState>(call);
  const int32_t i = call.intArg(1);
  if (s && validIndex(call, *s, i)) deleteIndex(call, *s, static_cast<uint32_t>(i));
  return 0;
}

int32_t remove(NativeCall& call) {
  VectorState* s = idleContainerOf<VectorState>(call);
  if (!s) return 0;
  const uint32_t* a = s->slots();
  // remove and contains match raw words with std::find, not the model's compare; remove deletes
  // only the first match and is silent when there is none.
  const uint32_t* hit = std::find(a, a + s->words.count, elementArg(call, 1));
  if (hit != a + s->words.count) deleteIndex(call, *s, static_cast<uint32_t>(hit - a));
  return 0;
}

int32_t contains(NativeCall& call) {
  VectorState* s = containerOf<VectorState>(call);
  if (!s) return 0;
  const uint32_t* a = s->slots();
  call.returnBool(std::find(a, a + s->words.count, elementArg(call, 1)) != a + s->words.count);
  return 0;
}

int32_t find(NativeCall& call) {
  VectorState* s = idleContainerOf<VectorState>(call);
  if (!s) return 0;
  HookScope scope(*s, call.self);
  const uint32_t v = elementArg(call, 1);
  int64_t index = -1;
  // A sorted vector answers the index of some equal element, not necessarily the first; -1 means
  // absent.
  if (s->sorted) {
    uint32_t at = 0;
    if (binarySearch(*s, v, &at)) index = at;
  } else {
    index = linearFind(*s, [s](uint32_t i) { return s->slots()[i]; }, s->words.count, v);
  }
  call.returnInt(static_cast<int32_t>(index));
  return 0;
}

int32_t end(NativeCall& call, bool last) {
  VectorState* s = idleContainerOf<VectorState>(call);
  if (!s) return 0;
  // first and last raise on an empty vector.
  if (s->words.count == 0) {
    call.raise(kErrItemNotFound);
    return 0;
  }
  returnCopy(call, *s, s->slots()[last ? s->words.count - 1 : 0]);
  return 0;
}

int32_t first(NativeCall& call) { return end(call, false); }
int32_t last(NativeCall& call) { return end(call, true); }

int32_t getCount(NativeCall& call) {
  if (VectorState* s = containerOf<VectorState>(call)) call.returnInt(static_cast<int32_t>(s->words.count));
  return 0;
}

int32_t isEmpty(NativeCall& call) {
  if (VectorState* s = containerOf<VectorState>(call)) call.returnBool(s->words.count == 0);
  return 0;
}

int32_t exchange(NativeCall& call) {
  VectorState* s = idleContainerOf<VectorState>(call);
  const int32_t i = call.intArg(1), j = call.intArg(2);
  if (!s || !validIndex(call, *s, i) || !validIndex(call, *s, j)) return 0;
  std::swap(s->slots()[i], s->slots()[j]);
  // Cleared even when i == j.
  s->sorted = false;
  return 0;
}

int32_t move(NativeCall& call) {
  VectorState* s = idleContainerOf<VectorState>(call);
  const int32_t from = call.intArg(1), to = call.intArg(2);
  if (!s || !validIndex(call, *s, from) || !validIndex(call, *s, to)) return 0;
  // to was checked against the old count, so after taking one out it is at most count and the
  // reinsert stays in range. Example: [a,b,c,d], from 0 to 2 gives [b,c,d], then [b,c,a,d].
  const uint32_t w = takeOut(*s, static_cast<uint32_t>(from));
  uint32_t* a = s->slots();
  std::memmove(a + to + 1, a + to, 4u * (s->words.count - to));
  a[to] = w;
  ++s->words.count;
  s->sorted = false;
  return 0;
}

int32_t reverse(NativeCall& call) {
  VectorState* s = idleContainerOf<VectorState>(call);
  const int32_t i = call.intArg(1), j = call.intArg(2);
  if (!s || !validIndex(call, *s, i) || !validIndex(call, *s, j)) return 0;
  // The range is inclusive; a reversed pair raises.
  if (j < i) {
    call.raise(kErrBadSubscript);
    return 0;
  }
  std::reverse(s->slots() + i, s->slots() + j + 1);
  s->sorted = false;
  return 0;
}

int32_t shuffle(NativeCall& call) {
  VectorState* s = idleContainerOf<VectorState>(call);
  if (!s) return 0;
  // An empty vector gives hi = -1 and nothing is drawn.
  shuffleWords(s->slots(), 0, int64_t{s->words.count} - 1, playerRangeDraw(call.rt));
  s->sorted = false;
  return 0;
}

int32_t sort(NativeCall& call) {
  VectorState* s = idleContainerOf<VectorState>(call);
  if (!s) return 0;
  HookScope scope(*s, call.self);
  // The compare may run script code, hence the HookScope; a count of 0 or 1 gives hi <= lo and
  // sortWords returns at once.
  sortWords(s->slots(), 0, int64_t{s->words.count} - 1, elementOrder(*s));
  s->sorted = true;
  return 0;
}

int32_t clear(NativeCall& call) {
  VectorState* s = idleContainerOf<VectorState>(call);
  if (!s) return 0;
  HookScope scope(*s, call.self);
  const std::vector<uint32_t> words = detachAll(*s);
  releaseDetached(*s, words.data(), words.size());
  return 0;
}

VmAddr subscript(Runtime& rt, ObjectHandle object, VmAddr stack, int32_t sp) {
  // Answers 0 when the state is unavailable, otherwise the address of the slot wordsSlotAt picks.
  VectorState* s = idleContainerOf<VectorState>(rt, object);
  if (!s) return 0;
  return wordsSlotAt(rt, *s, stack, sp);
}

VectorState::VectorState(Runtime& r, int32_t typeCode) : ContainerState(r, typeCode) {
  // The routine index of getCount is looked up once and shared by every vector.
  static const uint32_t countRoutine = NativeRoutineTable::instance().indexOf(getCount);
  // published is filled with pointers into this state, which is why VectorState cannot be copied.
  publishWords(*this, published, subscript, countRoutine, 0);
}

const NativeBindings kBindings{
    {"vector", "int:add(class)", add},
    {"vector", ":clear()", clear},
    {"vector", "boolean:contains(class)", contains},
    {"vector", ":delete(int)", deleteAt},
    {"vector", ":enqueue(class)", enqueue},
    {"vector", ":exchange(int,int)", exchange},
    {"vector", "int:find(class)", find},
    {"vector", "class:first()", first},
    {"vector", "int:getcount()", getCount},
    {"vector", ":insert(int,class)", insert},
    {"vector", "boolean:isempty()", isEmpty},
    {"vector", "class:last()", last},
    {"vector", ":move(int,int)", move},
    {"vector", ":remove(class)", remove},
    {"vector", ":reverse(int,int)", reverse},
    {"vector", ":shuffle()", shuffle},
    {"vector", ":sort()", sort},
    {"vector", ":constructor()", construct},
    {"vector", ":free()", freeVector},
};

// Enumeration uses the shared word enumerator over VectorState.
const AccessorBindings kAccessors{{"vector", subscript, wordsEnumReset<VectorState>, wordsEnumStep<VectorState>}};

}  // namespace

}  // namespace vespra
