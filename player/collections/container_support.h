// What every container class shares: its native state, the guard held while element hooks run,
// and the packing of element arguments and results.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "collections/element_model.h"
#include "core/native.h"
#include "core/object_store.h"
#include "core/pending_error.h"
#include "core/runtime.h"

namespace vespra {

// Native state of a container object. Bookkeeping (sizes, cursors, flags) lives here and never in
// the arena, where a script could overwrite it.
struct ContainerState : NativeState {
  ContainerState(Runtime& r, int32_t typeCode) : rt(r), model(typeCode) {}
  Runtime& rt;
  ElementModel model;
  int32_t busy = 0;             // > 0 while an element hook of this container runs
  uint32_t enumPosition = 0;    // for-each position of enumerable containers
};

// Held by every operation that may run an element hook. A script method run by the hook (clone,
// compare, destructor) may call back into the same container: such calls are refused with 101
// (see refuseBusy) instead of changing storage under the operation's feet. The container object
// itself is kept alive until the operation ends. Declare it before anything else in a handler: it
// must be destroyed last, after which the state may be gone.
class HookScope {
 public:
  HookScope(ContainerState& s, ObjectHandle self) : state_(s), self_(s.model.runsScripts() ? self : 0) {
    enter();
  }
  // For the free handler: the object is already going away and must not be revived.
  explicit HookScope(ContainerState& s) : state_(s), self_(0) { enter(); }
  ~HookScope() {
    Runtime& rt = state_.rt;
    --state_.busy;
    if (self_) rt.objects->release(self_);  // may destroy the state: nothing touches it afterwards
  }
  HookScope(const HookScope&) = delete;
  HookScope& operator=(const HookScope&) = delete;

 private:
  void enter() {
    ++state_.busy;
    if (self_) state_.rt.objects->addRef(self_);
  }

  ContainerState& state_;
  ObjectHandle self_;
};

// The state of the receiver when it is a constructed container of type T; otherwise raises 400.
template <typename T>
T* containerOf(NativeCall& call) {
  T* s = call.rt.objects->nativeAs<T>(call.self);
  if (!s) call.raise(kErrBadHandle);
  return s;
}

// As containerOf, and refuses (101) while one of the container's hooks is running.
template <typename T>
T* idleContainerOf(NativeCall& call) {
  T* s = containerOf<T>(call);
  if (s && s->busy) {
    call.raise(kErrDenied);
    return nullptr;
  }
  return s;
}

// Same for the accessor routines, which get the runtime and the object rather than a call.
template <typename T>
T* idleContainerOf(Runtime& rt, ObjectHandle object) {
  T* s = rt.objects->nativeAs<T>(object);
  if (!s)
    rt.error.raise(kErrBadHandle);
  else if (s->busy) {
    rt.error.raise(kErrDenied);
    return nullptr;
  }
  return s;
}

inline uint32_t elementArg(const NativeCall& call, int n) { return static_cast<uint32_t>(call.intArg(n)); }

// An element result: through the float result for float elements, else through the int result.
void returnElement(const NativeCall& call, const ElementModel& model, uint32_t word);

// Applies the release hook to words already detached from the container (the caller holds a
// HookScope), so a destructor that calls back finds the container consistent.
void releaseDetached(ContainerState& s, const uint32_t* words, size_t n);

// The free handler's work: refused (101) while a hook runs; otherwise takes the words out through
// detachAll, releases them and drops the native state.
int32_t freeContainer(NativeCall& call, std::vector<uint32_t> (*detachAll)(ContainerState&));

// The element slot of the index on top of the value stack, for containers that keep their elements
// in `words`; 0 with error 104 raised when the index is outside them.
template <typename T>
VmAddr wordsSlotAt(Runtime& rt, T& s, VmAddr stack, int32_t sp) {
  const int32_t i = rt.arena.loadI32(stack + 4u * static_cast<uint32_t>(sp));
  if (i < 0 || static_cast<uint32_t>(i) >= s.words.count) {
    rt.error.raise(kErrBadSubscript);
    return 0;
  }
  return s.words.slotAddress(static_cast<uint32_t>(i));
}

// Publishes the elements of a container that keeps them in `words` to the interpreter (see
// InlineWords): its element accessor, and the routine (an index) of a method answering the count
// plus countOffset. The state keeps `out`.
template <typename T>
void publishWords(T& s, InlineWords& out, SubscriptAccessor accessor, uint32_t countRoutine, int32_t countOffset) {
  out.accessor = accessor;
  out.countRoutine = countRoutine;
  out.countOffset = countOffset;
  out.data = &s.words.data;
  out.count = &s.words.count;
  out.busy = &s.busy;
  s.inlineWords = &out;
}

// For-each over the containers that keep their elements in `words` with an `enumPosition`
// (array, vector).
template <typename T>
void wordsEnumReset(Runtime& rt, ObjectHandle object) {
  if (auto* s = rt.objects->nativeAs<T>(object)) s->enumPosition = 0;
}

template <typename T>
VmAddr wordsEnumStep(Runtime& rt, ObjectHandle object) {
  T* s = idleContainerOf<T>(rt, object);
  if (!s || s->enumPosition >= s->words.count) return 0;
  return s->words.slotAddress(s->enumPosition++);
}

// getcount, isempty and clear of the containers that keep their elements in `words` with a `count`
// (stack, queue, deque).
template <typename T>
int32_t countMethod(NativeCall& call) {
  if (T* s = containerOf<T>(call)) call.returnInt(static_cast<int32_t>(s->words.count));
  return 0;
}

template <typename T>
int32_t isEmptyMethod(NativeCall& call) {
  if (T* s = containerOf<T>(call)) call.returnBool(s->words.count == 0);
  return 0;
}

template <typename T, std::vector<uint32_t> (*DetachAll)(ContainerState&)>
int32_t clearMethod(NativeCall& call) {
  T* s = idleContainerOf<T>(call);
  if (!s) return 0;
  HookScope scope(*s, call.self);
  const std::vector<uint32_t> words = DetachAll(*s);
  releaseDetached(*s, words.data(), words.size());
  return 0;
}

// Hands the caller a fresh copy of a stored word (the container's hooks may run).
void returnCopy(NativeCall& call, ContainerState& s, uint32_t word);

// Attaches a new native state to the receiver of a constructor (any built-in class with native
// state). Answers false when the receiver is no object (400) or was constructed already (101), and
// when state is null: then the object is released and the constructor's result is null.
bool attachNative(NativeCall& call, std::unique_ptr<NativeState> state);

// The native state of the receiver when it is a T; otherwise raises 400 (a method called on an object
// whose constructor failed or that was freed).
template <typename T>
T* nativeStateOf(NativeCall& call) {
  T* s = call.rt.objects->nativeAs<T>(call.self);
  if (!s) call.raise(kErrBadHandle);
  return s;
}

// The free handler of a class whose native state is a T: drops it (nothing when there is none).
template <typename T>
int32_t freeNativeState(NativeCall& call) {
  if (ObjectRecord* r = call.rt.objects->find(call.self); r && dynamic_cast<T*>(r->native.get())) r->native.reset();
  return 0;
}

// Attaches a new container state to the receiver. The element type code is argument 1. Answers
// false (the object released, the result null) when no state could be made.
bool attachContainer(NativeCall& call, std::unique_ptr<ContainerState> state);

// Sizes asked for by scripts are computed in 64 bits and checked against a maximum count:
// 102 when negative, 100 above the maximum. Answers false with the error raised.
bool checkCount(const NativeCall& call, int64_t n, int64_t maximum);

}  // namespace vespra
