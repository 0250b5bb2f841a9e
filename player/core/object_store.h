// The object store: every script object is a numbered, reference-counted record.
// Instance data lives in the arena; native state of built-in objects hangs off the record.
//
// Releasing the last reference runs the class's destructor and queues the object for destruction at
// the end of the frame (the DeferredFreeQueue), so objects released inside message handlers and
// update methods stay valid for the rest of the frame. Destruction runs the class's free method.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "collections/list_core.h"
#include "core/event_state.h"
#include "core/slot_table.h"
#include "core/timer_table.h"
#include "core/types.h"

namespace vespra {

struct Runtime;

// Elements a native state keeps as contiguous words in the arena, published (array, vector) so that
// the interpreter answers an element's slot or the element count without calling the class's
// routines. Those routines stay the reference: the interpreter answers only where they would answer
// the same, for the accessor and count routine named here, an index inside the words and no element
// hook running. The pointers are into the state that publishes them.
struct InlineWords {
  static constexpr uint32_t kNoRoutine = UINT32_MAX;
  VmAddr (*accessor)(Runtime&, ObjectHandle, VmAddr, int32_t) = nullptr;  // the accessor they stand for
  uint32_t countRoutine = kNoRoutine;  // the method answering *count + countOffset (a routine index)
  int32_t countOffset = 0;
  const VmAddr* data = nullptr;
  const uint32_t* count = nullptr;
  const int32_t* busy = nullptr;
};

// Native state of a built-in object (a container's storage, a file, a socket...). Never in the arena.
struct NativeState {
  virtual ~NativeState() = default;
  const InlineWords* inlineWords = nullptr;  // null: none published (a publishing state is not copied)
};

enum ObjectFlags : uint32_t {
  kFlagVisible = 1u << 0,
  kFlagRunning = 1u << 3,
  kFlagEnabled = 1u << 5,
  kFlagDoubleClicks = 1u << 6,
};

// The drawable state every record carries (entities read and write it; other objects ignore it).
struct EntityFields {
  float tintRed = 1, tintGreen = 1, tintBlue = 1;
  float alpha = 1;
  float posX = 0, posY = 0, posZ = 0;
  float scaleX = 1, scaleY = 1, scaleZ = 1;
  float rotX = 0, rotY = 0, rotZ = 0;
  std::unique_ptr<ListCore> runningChildren;  // made on first use; in the order started
  std::unique_ptr<ListCore> shownChildren;    // made on first use; in drawing order
  StringHandle tooltip = 0;

  ListCore& running() { return list(runningChildren); }
  ListCore& shown() { return list(shownChildren); }

 private:
  static ListCore& list(std::unique_ptr<ListCore>& l) {
    if (!l) l = std::make_unique<ListCore>();
    return *l;
  }
};

struct ObjectRecord {
  ClassId cls = 0;  // 0 for a free record
  VmAddr data = 0;
  ObjectHandle owner = 0;
  uint32_t flags = 0;
  int32_t references = 0;  // additional references; 0 means one holder
  ObjectHandle parent = 0;
  StringHandle tag = 0;
  EntityFields entity;
  bool releasedPending = false;  // released and waiting in the DeferredFreeQueue
  uint32_t serial = 0;           // tells this record's use from later uses of the same handle
  uint32_t updateWalk = 0;       // the last update walk that ran this object (once per walk)
  std::unique_ptr<NativeState> native;
};

class ObjectStore {
 public:
  static constexpr uint32_t kStep = 1024;
  static constexpr uint32_t kLimit = 262143;

  explicit ObjectStore(Runtime& rt);
  ~ObjectStore();

  ObjectHandle create(ClassId cls);                     // 0 when the class is invalid or memory runs out
  ObjectHandle createAs(ClassId cls, uint32_t size);    // native objects of a fixed built-in class
  ObjectHandle addRef(ObjectHandle h);
  // Gives up one reference; the last one runs the destructor (an error keeps the object alive),
  // cancels the object's timers, stops and hides it, takes focus and pointer state off it and queues
  // it for destruction. Releasing an object already queued does nothing.
  void release(ObjectHandle h);
  // Frees the record and its instance data at once, without destructor or free method (teardown).
  void destroyNow(ObjectHandle h);
  // Runs the free method, then frees the record; an error from the free method keeps the record.
  bool destroy(ObjectHandle h);
  // Destroys every queued object in order (the program object posts the quit message instead).
  void destroyDeferred();
  // Every object of an owner, or every object, without destructor or free method.
  void destroyOwnedBy(ObjectHandle owner);
  void destroyAll();
  size_t deferredCount() const { return deferred_.size(); }

  // Variables holding object handles (arena words).
  void assign(VmAddr variable, ObjectHandle h);         // releases the old object; the reference moves in
  void assignCounted(VmAddr variable, ObjectHandle h);  // adds a reference; nothing when already held

  bool valid(ObjectHandle h) const { return slots_.inUse(h); }
  ObjectRecord* find(ObjectHandle h) { return slots_.find(h); }
  const ObjectRecord* find(ObjectHandle h) const { return slots_.find(h); }
  ClassId classOf(ObjectHandle h) const { auto* r = find(h); return r ? r->cls : 0; }
  VmAddr data(ObjectHandle h) const { auto* r = find(h); return r ? r->data : 0; }
  ObjectHandle owner(ObjectHandle h) const { auto* r = find(h); return r ? r->owner : 0; }
  ObjectHandle parent(ObjectHandle h) const { auto* r = find(h); return r ? r->parent : 0; }
  uint32_t flags(ObjectHandle h) const { auto* r = find(h); return r ? r->flags : 0; }
  bool hasFlag(ObjectHandle h, uint32_t flag) const { return (flags(h) & flag) != 0; }
  uint32_t liveCount() const { return slots_.liveCount(); }
  SlotTable<ObjectRecord>& slots() { return slots_; }
  TimerTable& timers() { return timers_; }
  // A new number for a walk over the update tree (see ObjectRecord::updateWalk).
  uint32_t nextUpdateWalk() { return ++updateWalks_; }

  // Parents. setParent only stores; moveToParent hides and stops first and shows and starts again,
  // so the object moves between its old and new parent's lists.
  void setParent(ObjectHandle h, ObjectHandle parent);
  void moveToParent(ObjectHandle h, ObjectHandle parent);
  // True when b is a or one of a's ancestors (a cycle of parents ends the climb).
  bool isDescendant(ObjectHandle a, ObjectHandle b) const;

  // Flags; show/hide/start/stop call the program's hooks when the flag changes and a program exists.
  void show(ObjectHandle h);
  void hide(ObjectHandle h);
  void start(ObjectHandle h);
  void stop(ObjectHandle h);
  void enable(ObjectHandle h);
  void disable(ObjectHandle h);

  std::string_view getTag(ObjectHandle h) const;
  void setTag(ObjectHandle h, std::string_view text);  // makes the tag's string on first use

  // The native state of h when it is of type T, else null. A final T is matched by its exact type,
  // which is a compare rather than a walk of the hierarchy (element access asks on every access).
  template <typename T>
  T* nativeAs(ObjectHandle h) {
    auto* r = find(h);
    NativeState* n = r ? r->native.get() : nullptr;
    if constexpr (std::is_final_v<T>) {
      return n && typeid(*n) == typeid(T) ? static_cast<T*>(n) : nullptr;
    } else {
      return dynamic_cast<T*>(n);
    }
  }

 private:
  // Sets or clears a flag; true when it changed.
  bool changeFlag(ObjectHandle h, uint32_t flag, bool on);
  // Calls one of the program's hooks as hook(program, h) when a program exists.
  void callHook(ObjectHook ProgramEvents::*hook, ObjectHandle h);
  void forget(ObjectHandle h);  // drops h from focus, pointer state and the message queue
  void freeRecord(ObjectHandle h);

  Runtime& rt_;
  SlotTable<ObjectRecord> slots_;
  TimerTable timers_;
  struct Deferred {
    ObjectHandle handle;
    uint32_t serial;
  };
  std::deque<Deferred> deferred_;  // the DeferredFreeQueue; entries of freed records are skipped
  uint32_t nextSerial_ = 0;
  uint32_t updateWalks_ = 0;
};

}  // namespace vespra
