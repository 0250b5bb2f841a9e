// The string table: every text the run time keeps for scripts lives in a numbered slot.
// Texts are byte strings of any content (NUL included); storage is native, never in the arena.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/slot_table.h"
#include "core/types.h"

namespace vespra {

class StringTable {
 public:
  static constexpr uint32_t kStep = 4096;
  static constexpr uint32_t kLimit = 1048575;

  StringTable() : slots_(kStep, kLimit) {}

  // Owner stamped on new slots (the current owner of the run time).
  void setOwner(uint32_t owner) { owner_ = owner; }

  StringHandle create();                       // empty slot, 0 when the table is full
  StringHandle createFrom(std::string_view text);
  StringHandle copy(StringHandle h);           // copy(0) is 0
  // A new slot holding h's text, which h gives up (left empty): a copy for a caller that frees h
  // next without reading it, at no cost for long texts. take(0) is 0, like copy.
  StringHandle take(StringHandle h);
  std::string_view get(StringHandle h) const;  // empty for 0 and for slots not in use
  std::string str(StringHandle h) const { return std::string(get(h)); }
  uint32_t length(StringHandle h) const;
  const uint8_t* data(StringHandle h) const;   // null when empty
  void set(StringHandle h, std::string_view text);
  void append(StringHandle h, std::string_view text);
  void replaceAll(StringHandle h, std::string_view find, std::string_view by);
  static int compare(std::string_view a, std::string_view b);
  int compare(StringHandle a, StringHandle b) const { return compare(get(a), get(b)); }
  void clear(StringHandle h);
  void free(StringHandle h);
  // Frees every slot stamped with this owner (a program going away).
  void freeOwnedBy(uint32_t owner);

  bool valid(StringHandle h) const { return slots_.inUse(h); }
  uint32_t capacityBlocks(StringHandle h) const;
  uint32_t tableCapacity() const { return slots_.capacity(); }
  uint32_t liveCount() const { return slots_.liveCount(); }

  // Next block count of the growth series 1, 4, 16, 32, 48, 64, 80, 100, 125, ...
  static uint32_t nextCapacity(uint32_t blocks);

 private:
  struct Slot {
    uint32_t owner = 0;
    uint32_t capacity = 0;  // in 16-byte blocks
    uint32_t length = 0;
    std::unique_ptr<uint8_t[]> bytes;
  };
  // Texts of one block (most of them) reuse the storage of freed ones, so that making and freeing
  // short strings in a loop does not go to the heap each time.
  static constexpr size_t kSpareLimit = 1024;
  std::unique_ptr<uint8_t[]> freshStorage(uint32_t blocks, uint32_t used);
  void recycle(std::unique_ptr<uint8_t[]> bytes, uint32_t blocks);
  void resizeStorage(Slot& s, uint32_t blocks, bool keep);
  void release(StringHandle h);

  SlotTable<Slot> slots_;
  uint32_t owner_ = 0;
  std::vector<std::unique_ptr<uint8_t[]>> spare_;  // one-block storage of freed texts
};

}  // namespace vespra
