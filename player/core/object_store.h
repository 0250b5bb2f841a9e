// The object store: every script object is a numbered, reference-counted record.
// Instance data lives in the arena; native state of built-in objects hangs off the record.
#pragma once
#include <cstdint>
#include <memory>

#include "core/slot_table.h"
#include "core/types.h"

namespace vespra {

struct Runtime;

// Native state of a built-in object (a container's storage, a file, a socket...). Never in the arena.
struct NativeState {
  virtual ~NativeState() = default;
};

enum ObjectFlags : uint32_t {
  kFlagVisible = 1u << 0,
  kFlagRunning = 1u << 3,
  kFlagEnabled = 1u << 5,
  kFlagDoubleClicks = 1u << 6,
};

struct ObjectRecord {
  ClassId cls = 0;  // 0 for a free record
  VmAddr data = 0;
  ObjectHandle owner = 0;
  uint32_t flags = 0;
  int32_t references = 0;  // additional references; 0 means one holder
  ObjectHandle parent = 0;
  StringHandle tag = 0;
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
  void release(ObjectHandle h);
  // Frees the record and its instance data at once, without destructor or free method (teardown).
  void destroyNow(ObjectHandle h);

  bool valid(ObjectHandle h) const { return slots_.inUse(h); }
  ObjectRecord* find(ObjectHandle h) { return slots_.find(h); }
  const ObjectRecord* find(ObjectHandle h) const { return slots_.find(h); }
  ClassId classOf(ObjectHandle h) const { auto* r = find(h); return r ? r->cls : 0; }
  VmAddr data(ObjectHandle h) const { auto* r = find(h); return r ? r->data : 0; }
  ObjectHandle parent(ObjectHandle h) const { auto* r = find(h); return r ? r->parent : 0; }
  uint32_t flags(ObjectHandle h) const { auto* r = find(h); return r ? r->flags : 0; }
  uint32_t liveCount() const { return slots_.liveCount(); }
  SlotTable<ObjectRecord>& slots() { return slots_; }

  // The native state of h when it is of type T, else null.
  template <typename T>
  T* nativeAs(ObjectHandle h) {
    auto* r = find(h);
    return r ? dynamic_cast<T*>(r->native.get()) : nullptr;
  }

 private:
  Runtime& rt_;
  SlotTable<ObjectRecord> slots_;
};

}  // namespace vespra
