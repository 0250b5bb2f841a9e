// Contiguous element words in the arena, shared by array and vector: scripts reach the slots by
// address through the subscript accessor. The count and capacity are kept natively.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/arena.h"

namespace vespra {

struct ArenaWords {
  static constexpr int64_t kMaxCount = 0x1FFFFFFF;

  VmAddr data = 0;
  uint32_t capacity = 0;  // slots allocated
  uint32_t count = 0;     // slots in use

  // The vector growth series 0, 4, 20, 36, 52, 68, 85, 106, 132 ..., clamped to the maximum.
  static int64_t grownCapacity(int64_t capacity) {
    const int64_t next = capacity == 0 ? 4 : (capacity >= 64 ? capacity + capacity / 4 : capacity + 16);
    return next < kMaxCount ? next : kMaxCount;
  }

  uint32_t* slots(Arena& arena) const { return reinterpret_cast<uint32_t*>(arena.ptr(data)); }
  VmAddr slotAddress(uint32_t i) const { return data + 4u * i; }
  // Reallocates to n slots (new slots zero). False when the arena cannot supply the block.
  bool reserve(Arena& arena, uint32_t n) {
    if (n == 0) {
      arena.free(data);
      data = 0;
      capacity = 0;
      return true;
    }
    const VmAddr fresh = data ? arena.reallocate(data, 4u * n) : arena.allocate(4u * n);
    if (!fresh) return false;
    data = fresh;
    capacity = n;
    return true;
  }
};

}  // namespace vespra
