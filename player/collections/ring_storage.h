// Native element storage of stack, queue and deque: capacity 16 at creation, growing to
// capacity * 3 / 2 (16, 24, 36, 54, 81, 121 ...). Scripts never reach these slots by address.
#pragma once
#include <cstdint>
#include <new>
#include <vector>

namespace vespra {

struct GrowingWords {
  static constexpr uint32_t kInitialCapacity = 16;
  static constexpr uint64_t kMaxCapacity = 0x1FFFFFFF;

  std::vector<uint32_t> slots = std::vector<uint32_t>(kInitialCapacity, 0);
  uint32_t count = 0;

  uint32_t capacity() const { return static_cast<uint32_t>(slots.size()); }
  // Grows to capacity * 3 / 2. False when that is beyond the maximum or memory runs out.
  bool grow() {
    const uint64_t next = uint64_t{capacity()} * 3 / 2;
    if (next > kMaxCapacity) return false;
    try {
      slots.resize(next, 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  // Ring buffers grow when the operation that filled them has made head == tail. The elements from
  // the head to the old end move, in order, to the end of the enlarged storage and the head moves
  // with them; a head at 0 leaves everything in place and the tail becomes the count.
  bool growRing(uint32_t& head, uint32_t& tail) {
    const uint32_t old = capacity();
    if (!grow()) return false;
    const uint32_t added = capacity() - old;
    if (head != 0) {
      for (uint32_t i = old; i-- > head;) slots[i + added] = slots[i];
      head += added;
    } else {
      tail = count;
    }
    return true;
  }
};

}  // namespace vespra
