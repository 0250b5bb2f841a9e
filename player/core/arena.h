// The arena: all memory a script can reach by address.
//
// One 4 GiB reservation (plus a guard tail) per program. A VmAddr is an offset into it, so any 32-bit
// address a script computes lands inside the mapping: address arithmetic wraps and never faults.
// The allocator's bookkeeping lives outside the arena, in ordinary C++ memory, so a script that
// scribbles over its arena damages only its own data.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/types.h"

namespace vespra {

class Arena {
 public:
  static constexpr uint64_t kSpan = uint64_t{1} << 32;     // every 32-bit address
  static constexpr uint64_t kGuard = 64 * 1024;            // room for an access at the very top
  static constexpr uint32_t kFirstUsable = 64 * 1024;      // the first 64 KiB are never handed out
  static constexpr uint32_t kPageSize = 4096;
  static constexpr uint32_t kSlabBytes = 64 * 1024;
  static constexpr uint32_t kLargestSmall = 16 * 1024;     // blocks above this are page runs

  Arena();
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // Heap interface: zero-filled blocks; 0 is null and is tolerated everywhere.
  VmAddr allocate(uint32_t bytes);
  VmAddr reallocate(VmAddr block, uint32_t bytes);
  uint32_t size(VmAddr block) const;   // bytes asked for; 0 for null or a non-block
  std::string bytesAsText(VmAddr block) const;
  void free(VmAddr block);             // null and non-blocks are ignored
  bool isBlock(VmAddr block) const;    // true for the start of a live block

  // Raw access. Any address is inside the mapping; accesses are unaligned-safe.
  uint8_t* base() const { return base_; }
  uint8_t* ptr(VmAddr a) const { return base_ + a; }
  int32_t loadI32(VmAddr a) const { int32_t v; std::memcpy(&v, base_ + a, 4); return v; }
  uint32_t loadU32(VmAddr a) const { uint32_t v; std::memcpy(&v, base_ + a, 4); return v; }
  float loadF32(VmAddr a) const { float v; std::memcpy(&v, base_ + a, 4); return v; }
  void storeI32(VmAddr a, int32_t v) { noteStore(a); std::memcpy(base_ + a, &v, 4); }
  void storeU32(VmAddr a, uint32_t v) { noteStore(a); std::memcpy(base_ + a, &v, 4); }
  void storeF32(VmAddr a, float v) { noteStore(a); std::memcpy(base_ + a, &v, 4); }
  // Copies between native memory and the arena, wrapping at the top of the address space.
  void read(VmAddr a, void* out, uint32_t n) const;
  void write(VmAddr a, const void* in, uint32_t n);

  uint64_t bytesInUse() const { return bytesInUse_; }

  // One watched block (the program's code): every write into it through this interface counts, so
  // a decoded copy of the code can tell when it is stale. Freeing or moving the block ends the watch
  // for good (its bytes may then be reused by blocks written through native pointers).
  void watch(VmAddr start, uint32_t bytes);
  void unwatch() { watchStart_ = watchBytes_ = 0; }
  bool watching(VmAddr start, uint32_t bytes) const {
    return watchBytes_ != 0 && watchStart_ == start && watchBytes_ >= bytes;
  }
  bool insideWatch(VmAddr a) const { return a + 3u - watchStart_ < watchBytes_ + 3u; }
  uint64_t watchedWrites() const { return watchedWrites_; }
  // A 4-byte store at `a` (the interpreter's own stores call this too).
  void noteStore(VmAddr a) {
    if (insideWatch(a)) ++watchedWrites_;
  }

 private:
  struct Slab {
    VmAddr start = 0;
    uint32_t classIndex = 0;
    uint32_t blockSize = 0;
    std::vector<uint32_t> asked;  // bytes asked for per block; 0 = free
  };
  struct Large {
    uint32_t pages = 0;
    uint32_t asked = 0;
  };

  // Page-run allocator over the whole arena (slabs and large blocks come from it).
  VmAddr takePages(uint32_t pages);
  void givePages(VmAddr start, uint32_t pages);
  void zero(VmAddr a, uint32_t n);

  VmAddr allocateSmall(uint32_t bytes);
  static uint32_t classFor(uint32_t bytes);

  void noteWrite(VmAddr a, uint32_t n);
  void endWatchIfInside(VmAddr block);

  uint8_t* base_ = nullptr;
  uint64_t bytesInUse_ = 0;
  VmAddr watchStart_ = 0;
  uint32_t watchBytes_ = 0;
  uint64_t watchedWrites_ = 0;
  struct FreeDeleter {
    void operator()(uint32_t* p) const { std::free(p); }
  };
  // page number -> slab index + 1 (0: not part of a slab). Taken with calloc: a million zero
  // entries the system hands out untouched, so that making an arena (one per run time) stays cheap.
  std::unique_ptr<uint32_t[], FreeDeleter> pageSlab_;
  std::vector<Slab> slabs_;
  std::vector<std::vector<VmAddr>> freeBlocks_;  // per size class
  std::map<uint32_t, uint32_t> freeRuns_;         // first page -> page count
  std::map<uint32_t, Large> large_;               // first page -> block
};

}  // namespace vespra
