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
  // Slabs of one-block storage made so far (they are kept for reuse).
  uint32_t slabCount() const { return pool_->slabCount(); }

  // Next block count of the growth series 1, 4, 16, 32, 48, 64, 80, 100, 125, ...
  static uint32_t nextCapacity(uint32_t blocks);
  // The first capacity of that series from `blocks` on that holds `bytes`.
  static uint32_t blocksFor(uint32_t blocks, uint64_t bytes);

 private:
  // One-block storage (texts of up to 16 bytes, most of them) comes from slabs of kSlabBlocks blocks
  // owned by the pool; freed blocks go onto a free list threaded through their own bytes and are handed
  // out again first. Slabs are kept until the table goes away: giving one back would need a count of
  // live blocks per slab and a sweep of the free list, and what a table keeps is bounded by its slot
  // limit (16 bytes for each of at most about a million texts). Blocks never move, so views of a text
  // stay valid while the slot records grow.
  class BlockPool {
   public:
    static constexpr size_t kSlabBlocks = 256;
    BlockPool() = default;
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;
    ~BlockPool();
    uint8_t* take();
    void give(uint8_t* block) noexcept;
    uint32_t slabCount() const { return static_cast<uint32_t>(slabs_.size()); }

   private:
    std::vector<std::unique_ptr<uint8_t[]>> slabs_;
    uint8_t* free_ = nullptr;      // last freed block; each holds the address of the one freed before
    uint8_t* unused_ = nullptr;    // blocks of the newest slab never handed out start here
    uint8_t* slabEnd_ = nullptr;
  };
  // Gives storage back where it came from: to the pool for one block, to the heap otherwise.
  struct StorageDeleter {
    constexpr StorageDeleter() noexcept : pool(nullptr) {}
    explicit StorageDeleter(BlockPool* from) noexcept : pool(from) {}
    BlockPool* pool;  // null for storage from the heap
    void operator()(uint8_t* bytes) const noexcept {
      if (pool) pool->give(bytes);
      else delete[] bytes;
    }
  };
  using Storage = std::unique_ptr<uint8_t[], StorageDeleter>;

  struct Slot {
    uint32_t owner = 0;
    uint32_t capacity = 0;  // in 16-byte blocks
    uint32_t length = 0;
    Storage bytes;
  };
  Storage freshStorage(uint32_t blocks, uint32_t used);

  // Declared before the slots: they give their blocks back to the pool when the table goes away. Held
  // by pointer so that the deleters' pool stays where it is when a table is moved.
  std::unique_ptr<BlockPool> pool_ = std::make_unique<BlockPool>();
  SlotTable<Slot> slots_;
  uint32_t owner_ = 0;
};

}  // namespace vespra
