// The resource table: numbered, type-checked references to native blocks that scripts may hold as
// plain integers. A stale or foreign handle never reaches memory: lookup answers null.
#pragma once
#include <cstdint>

#include "core/slot_table.h"
#include "core/types.h"

namespace vespra {

class ResourceTable {
 public:
  static constexpr uint32_t kStep = 4096;
  static constexpr uint32_t kLimit = 1048575;

  ResourceTable() : slots_(kStep, kLimit) {}
  void setOwner(uint32_t owner) { owner_ = owner; }

  ResourceHandle create(void* pointer, int32_t type, uint32_t subtype);  // 0 for null or full
  void* lookup(ResourceHandle h, int32_t type, uint32_t subtype) const;
  template <typename T>
  T* lookupAs(ResourceHandle h, int32_t type, uint32_t subtype) const {
    return static_cast<T*>(lookup(h, type, subtype));
  }
  void free(ResourceHandle h);
  // Frees every record of that type and subtype; calls onFree(pointer) for each first when given.
  void freeAll(int32_t type, uint32_t subtype, void (*onFree)(void*) = nullptr);
  // Frees every record stamped with this owner (a program going away).
  void freeOwnedBy(uint32_t owner);
  uint32_t liveCount() const { return slots_.liveCount(); }

 private:
  struct Record {
    uint32_t owner = 0;
    void* pointer = nullptr;
    int32_t type = 0;
    uint32_t subtype = 0;
  };
  SlotTable<Record> slots_;
  uint32_t owner_ = 0;
};

}  // namespace vespra
