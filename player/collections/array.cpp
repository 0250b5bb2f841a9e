// Class array: a fixed-size array, indexes 0 .. count - 1, dimensioned explicitly.
#include <algorithm>
#include <cstring>
#include <vector>

#include "collections/array_storage.h"
#include "collections/container_support.h"
#include "collections/sequence_algorithms.h"
#include "collections/sort.h"

namespace vespra {

namespace {

// Native state of one array: `words` holds the element slots in the arena and `published` hands
// the interpreter pointers into this state (data, count, busy). The destructor frees only the
// block; element words are released earlier by the free handler through detachAll.
struct ArrayState final : ContainerState {
  ArrayState(Runtime& r, int32_t typeCode);
  ArrayState(const ArrayState&) = delete;  // published InlineWords point into the state
  ~ArrayState() override { rt.arena.free(words.data); }
  ArenaWords words;
  InlineWords published;
  uint32_t* slots() { return words.slots(rt.arena); }
};

// The receiver when it is a dimensioned array not busy with a hook; raises 103 when undimensioned.
ArrayState* dimensioned(NativeCall& call) {
  ArrayState* s = idleContainerOf<ArrayState>(call);
  if (s && s->words.count == 0) {
    call.raise(kErrNotDimensioned);
    return nullptr;
  }
  return s;
}

bool validIndex(NativeCall& call, const ArrayState& s, int32_t i) {
  // Negative indexes are rejected before the unsigned compare; with 5 slots only 0..4 pass, and -1
  // or 5 raise 104.
  if (i < 0 || static_cast<uint32_t>(i) >= s.words.count) {
    call.raise(kErrBadSubscript);
    return false;
  }
  return true;
}

// An inclusive range i..j inside the array with i <= j (104 otherwise).
bool validRange(NativeCall& call, const ArrayState& s, int32_t i, int32_t j) {
  if (!validIndex(call, s, i) || !validIndex(call, s, j)) return false;
  if (j < i) {
    call.raise(kErrBadSubscript);
    return false;
  }
  return true;
}

// Takes every element word out and leaves an empty, undimensioned array, so a destructor run by
// the later release finds the array consistent. Words are copied out only when the element model
// owns them and so needs them released.
std::vector<uint32_t> detachAll(ContainerState& base) {
  auto& s = static_cast<ArrayState&>(base);
  std::vector<uint32_t> out;
  if (s.model.ownsWords()) out.assign(s.slots(), s.slots() + s.words.count);
  s.words.reserve(s.rt.arena, 0);
  s.words.count = 0;
  return out;
}

// Resizes to n slots: the dropped slots' words are released after the array is consistent again,
// new slots are zero. keep = false zeroes (and releases) everything.
void resize(NativeCall& call, ArrayState& s, int64_t n, bool keep) {
  // Callers pass the upper bound plus one, computed in 64 bits so that the largest int does not
  // overflow. For example, dim(9) gives 10 slots, dim(-1) gives 0, and dim(-2) gives -1, which
  // raises 102.
  if (!checkCount(call, n, ArenaWords::kMaxCount)) return;
  const auto size = static_cast<uint32_t>(n);
  Arena& arena = call.rt.arena;
  HookScope scope(s, call.self);
  std::vector<uint32_t> dropped;
  // For example, redimpreserve(3) on 10 slots keeps 4 words and drops words 4..9; with keep false
  // nothing is kept and every old word is dropped.
  const uint32_t kept = keep ? std::min(size, s.words.count) : 0;
  // The dropped words are copied before the block is replaced or zeroed.
  if (s.model.ownsWords()) dropped.assign(s.slots() + kept, s.slots() + s.words.count);
  if (size != s.words.count) {
    // A new block first: if it cannot be had, the array stays as it was.
    ArenaWords fresh;
    // `fresh` starts with no block, so this allocates anew; for size 0 it allocates nothing and
    // succeeds, and undim ends with no block.
    if (!fresh.reserve(arena, size)) {
      call.raise(kErrOutOfMemory);
      return;
    }
    if (kept) std::memcpy(fresh.slots(arena), s.slots(), 4u * kept);
    arena.free(s.words.data);
    s.words = fresh;
    s.words.count = size;
  } else if (kept < size) {
    std::memset(s.slots() + kept, 0, 4u * (size - kept));
  }
  releaseDetached(s, dropped.data(), dropped.size());
}

int32_t construct(NativeCall& call) {
  // Argument 1 is the element type code; the array starts with 0 slots and is undimensioned until
  // dim or redim.
  attachContainer(call, std::make_unique<ArrayState>(call.rt, call.intArg(1)));
  return 0;
}

int32_t freeArray(NativeCall& call) { return freeContainer(call, detachAll); }

int32_t dim(NativeCall& call) {
  ArrayState* s = idleContainerOf<ArrayState>(call);
  if (!s) return 0;
  // dim works only once on an undimensioned array (101 otherwise); redim and redimpreserve resize
  // at any time.
  if (s->words.count) {
    call.raise(kErrDenied);
    return 0;
  }
  resize(call, *s, int64_t{call.intArg(1)} + 1, false);
  return 0;
}

int32_t redim(NativeCall& call) {
  if (ArrayState* s = idleContainerOf<ArrayState>(call)) resize(call, *s, int64_t{call.intArg(1)} + 1, false);
  return 0;
}

int32_t redimPreserve(NativeCall& call) {
  if (ArrayState* s = idleContainerOf<ArrayState>(call)) resize(call, *s, int64_t{call.intArg(1)} + 1, true);
  return 0;
}

int32_t undim(NativeCall& call) {
  if (ArrayState* s = idleContainerOf<ArrayState>(call)) resize(call, *s, 0, false);
  return 0;
}

int32_t lbound(NativeCall& call) {
  call.returnInt(0);
  return 0;
}

int32_t ubound(NativeCall& call) {
  // Answers -1 when undimensioned. Unlike the resizing methods it does not refuse while a hook
  // runs.
  if (ArrayState* s = containerOf<ArrayState>(call)) call.returnInt(static_cast<int32_t>(s->words.count) - 1);
  return 0;
}

int32_t clear(NativeCall& call) {
  // Resizing to the current count with keep false takes the in-place branch: all slots become 0
  // and the old words are released.
  if (ArrayState* s = dimensioned(call)) resize(call, *s, s->words.count, false);
  return 0;
}

int32_t contains(NativeCall& call) {
  ArrayState* s = dimensioned(call);
  if (!s) return 0;
  const uint32_t v = elementArg(call, 1);
  const uint32_t* a = s->slots();
  // Compares raw words, so it runs no element hook and needs no HookScope; find goes through
  // linearFind under a scope.
  call.returnBool(std::find(a, a + s->words.count, v) != a + s->words.count);
  return 0;
}

int32_t find(NativeCall& call) {
  ArrayState* s = dimensioned(call);
  if (!s) return 0;
  HookScope scope(*s, call.self);
  call.returnInt(static_cast<int32_t>(
      linearFind(*s, [s](uint32_t i) { return s->slots()[i]; }, s->words.count, elementArg(call, 1))));
  return 0;
}

int32_t deleteAt(NativeCall& call) {
  ArrayState* s = dimensioned(call);
  const int32_t i = call.intArg(1);
  if (!s || !validIndex(call, *s, i)) return 0;
  HookScope scope(*s, call.self);
  uint32_t* a = s->slots();
  const uint32_t n = s->words.count;
  // The size stays fixed: [a,b,c,d] delete(1) gives [a,c,d,0], and b is released after the shift.
  const uint32_t gone = a[i];
  std::memmove(a + i, a + i + 1, 4u * (n - 1 - i));
  a[n - 1] = 0;
  releaseDetached(*s, &gone, 1);
  return 0;
}

int32_t insert(NativeCall& call) {
  ArrayState* s = dimensioned(call);
  const int32_t i = call.intArg(1);
  if (!s || !validIndex(call, *s, i)) return 0;
  HookScope scope(*s, call.self);
  uint32_t copy = 0;
  // The copy is made first (it may run a clone hook); if it fails, the array is unchanged.
  if (!s->model.copy(call.rt, elementArg(call, 2), &copy)) return 0;
  uint32_t* a = s->slots();
  const uint32_t n = s->words.count;
  // The last word falls off: [a,b,c,d] insert(1,x) gives [a,x,b,c], and d is released.
  const uint32_t fallen = a[n - 1];
  std::memmove(a + i + 1, a + i, 4u * (n - 1 - i));
  a[i] = copy;
  releaseDetached(*s, &fallen, 1);
  return 0;
}

int32_t exchange(NativeCall& call) {
  ArrayState* s = dimensioned(call);
  const int32_t i = call.intArg(1), j = call.intArg(2);
  if (!s || !validIndex(call, *s, i) || !validIndex(call, *s, j)) return 0;
  std::swap(s->slots()[i], s->slots()[j]);
  return 0;
}

int32_t fill(NativeCall& call) {
  ArrayState* s = dimensioned(call);
  if (!s) return 0;
  HookScope scope(*s, call.self);
  fillWords(call, *s, s->words.data, s->words.count, elementArg(call, 1));
  return 0;
}

int32_t reverse(NativeCall& call) {
  ArrayState* s = dimensioned(call);
  const int32_t i = call.intArg(1), j = call.intArg(2);
  if (!s || !validRange(call, *s, i, j)) return 0;
  // Both bounds are inclusive, hence j + 1.
  std::reverse(s->slots() + i, s->slots() + j + 1);
  return 0;
}

int32_t shuffle(NativeCall& call) {
  ArrayState* s = dimensioned(call);
  const int32_t i = call.intArg(1), j = call.intArg(2);
  if (!s || !validRange(call, *s, i, j)) return 0;
  shuffleWords(s->slots(), i, j, playerRangeDraw(call.rt));
  return 0;
}

int32_t sort(NativeCall& call) {
  ArrayState* s = dimensioned(call);
  const int32_t i = call.intArg(1), j = call.intArg(2);
  if (!s || !validRange(call, *s, i, j)) return 0;
  HookScope scope(*s, call.self);
  // elementOrder may run compare hooks, which the scope above guards.
  sortWords(s->slots(), i, j, elementOrder(*s));
  return 0;
}

// The script's element accessor: the address of the slot for the index on the value stack, or 0
// after raising 101 (busy), 103 (undimensioned) or 104 (outside the slots).
VmAddr subscript(Runtime& rt, ObjectHandle object, VmAddr stack, int32_t sp) {
  ArrayState* s = idleContainerOf<ArrayState>(rt, object);
  if (!s) return 0;
  if (!s->words.count) {
    rt.error.raise(kErrNotDimensioned);
    return 0;
  }
  return wordsSlotAt(rt, *s, stack, sp);
}

ArrayState::ArrayState(Runtime& r, int32_t typeCode) : ContainerState(r, typeCode) {
  // The interpreter gets the count by calling ubound and adding 1 (count offset -1); the routine
  // index is looked up once for all arrays.
  static const uint32_t uboundRoutine = NativeRoutineTable::instance().indexOf(ubound);
  publishWords(*this, published, subscript, uboundRoutine, -1);
}

// Script method signatures bound to their handlers; an empty result type marks a method without a
// result.
const NativeBindings kBindings{
    {"array", ":clear()", clear},
    {"array", "boolean:contains(class)", contains},
    {"array", ":delete(int)", deleteAt},
    {"array", ":dim(int)", dim},
    {"array", ":exchange(int,int)", exchange},
    {"array", ":fill(class)", fill},
    {"array", "int:find(class)", find},
    {"array", ":insert(int,class)", insert},
    {"array", "int:lbound()", lbound},
    {"array", ":redim(int)", redim},
    {"array", ":redimpreserve(int)", redimPreserve},
    {"array", ":reverse(int,int)", reverse},
    {"array", ":shuffle(int,int)", shuffle},
    {"array", ":sort(int,int)", sort},
    {"array", "int:ubound()", ubound},
    {"array", ":undim()", undim},
    {"array", ":constructor()", construct},
    {"array", ":free()", freeArray},
};

// Subscript access and for-each (reset, then step through slot addresses until 0) for scripts.
const AccessorBindings kAccessors{{"array", subscript, wordsEnumReset<ArrayState>, wordsEnumStep<ArrayState>}};

}  // namespace

}  // namespace vespra
