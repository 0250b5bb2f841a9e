/*
 * Manages the arena's space with a page-run allocator and per-size-class slabs on top of it.
 * freeRuns_ holds free page runs, taken first-fit and merged back on release. Requests up to
 * kLargestSmall come from 64 KiB slabs carved into equal blocks with a free list per class. Larger
 * requests take whole page runs recorded in large_. pageSlab_ maps each page to its slab, so
 * isBlock, size, free and reallocate can find a block's slab from its address alone. Writes
 * through write, and the end of a block's life, bump the watch counter when they touch the watched
 * block.
 */
#include "core/arena.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <new>

namespace vespra {
namespace {

// Marks a free slot in a slab's asked list; asked sizes never exceed kLargestSmall, so the mark
// cannot collide with one, and a block asked with 0 bytes still counts as live.
constexpr uint32_t kFreeMark = 0xFFFFFFFFu;
// 65536 / 4096 = 16 pages per slab.
constexpr uint32_t kPagesPerSlab = Arena::kSlabBytes / Arena::kPageSize;
// 2^32 / 4096 = 1,048,576 pages in the whole span.
constexpr uint32_t kTotalPages = static_cast<uint32_t>(Arena::kSpan / Arena::kPageSize);

// Block sizes of the small-object slabs: 16-byte steps to 256, then four steps per doubling.
constexpr std::array<uint32_t, 40> kClassSizes = {
    16,   32,   48,   64,   80,   96,   112,  128,  144,   160,   176,   192,   208,   224,
    240,  256,  320,  384,  448,  512,  640,  768,  896,   1024,  1280,  1536,  1792,  2048,
    2560, 3072, 3584, 4096, 5120, 6144, 7168, 8192, 10240, 12288, 14336, 16384};

}  // namespace

Arena::Arena() {
  void* p = mmap(nullptr, kSpan + kGuard, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  base_ = static_cast<uint8_t*>(p);
  pageSlab_.reset(static_cast<uint32_t*>(std::calloc(kTotalPages, sizeof(uint32_t))));
  if (!pageSlab_) {
    munmap(p, kSpan + kGuard);
    throw std::bad_alloc();
  }
  freeBlocks_.resize(kClassSizes.size());
  const uint32_t first = kFirstUsable / kPageSize;
  // The arena starts as one free run: page 16 onward, 1,048,560 pages.
  freeRuns_[first] = kTotalPages - first;
}

Arena::~Arena() {
  if (base_) munmap(base_, kSpan + kGuard);
}

uint32_t Arena::classFor(uint32_t bytes) {
  // 1-16 bytes give class 0, 17 gives class 1 (32 bytes), 256 gives class 15; 0 shares class 0.
  if (bytes <= 256) return bytes == 0 ? 0 : (bytes - 1) / 16;
  // Above 256, the smallest size that fits is chosen: 300 bytes gives index 16 (320 bytes).
  return static_cast<uint32_t>(std::lower_bound(kClassSizes.begin(), kClassSizes.end(), bytes) -
                               kClassSizes.begin());
}

void Arena::zero(VmAddr a, uint32_t n) {
  // Large page-aligned runs are cheaper to give back to the kernel, which hands them back as zeros.
  if (n >= 64 * 1024 && a % kPageSize == 0 && n % kPageSize == 0) {
    madvise(base_ + a, n, MADV_DONTNEED);
  } else {
    std::memset(base_ + a, 0, n);
  }
}

// First fit in page order; 0 means failure, which cannot be a real run start because pages below
// kFirstUsable are never free.
VmAddr Arena::takePages(uint32_t pages) {
  for (auto it = freeRuns_.begin(); it != freeRuns_.end(); ++it) {
    if (it->second < pages) continue;
    const uint32_t first = it->first;
    const uint32_t left = it->second - pages;
    freeRuns_.erase(it);
    if (left) freeRuns_[first + pages] = left;
    return first * kPageSize;
  }
  return 0;
}

// Merges with the run just after and the run just before, so no two free runs are ever adjacent.
void Arena::givePages(VmAddr start, uint32_t pages) {
  uint32_t first = start / kPageSize;
  uint32_t count = pages;
  auto next = freeRuns_.lower_bound(first);
  if (next != freeRuns_.end() && next->first == first + count) {
    count += next->second;
    next = freeRuns_.erase(next);
  }
  if (next != freeRuns_.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == first) {
      first = prev->first;
      count += prev->second;
      freeRuns_.erase(prev);
    }
  }
  freeRuns_[first] = count;
}

VmAddr Arena::allocateSmall(uint32_t bytes) {
  const uint32_t cls = classFor(bytes);
  auto& list = freeBlocks_[cls];
  if (list.empty()) {
    const VmAddr start = takePages(kPagesPerSlab);
    if (!start) return 0;
    Slab slab;
    slab.start = start;
    slab.classIndex = cls;
    slab.blockSize = kClassSizes[cls];
    const uint32_t count = kSlabBytes / slab.blockSize;
    slab.asked.assign(count, kFreeMark);
    slabs_.push_back(std::move(slab));
    const uint32_t index = static_cast<uint32_t>(slabs_.size());
    // The slab index is stored plus one so that 0 means "not a slab page".
    for (uint32_t i = 0; i < kPagesPerSlab; ++i) pageSlab_[start / kPageSize + i] = index;
    // Hand out low addresses first: push in reverse so the lowest block pops first.
    for (uint32_t i = count; i-- > 0;) list.push_back(start + i * kClassSizes[cls]);
  }
  const VmAddr a = list.back();
  list.pop_back();
  Slab& slab = slabs_[pageSlab_[a / kPageSize] - 1];
  slab.asked[(a - slab.start) / slab.blockSize] = bytes;
  // Freed blocks are not cleared on free, so the whole block is zeroed here.
  std::memset(base_ + a, 0, slab.blockSize);
  bytesInUse_ += slab.blockSize;
  return a;
}

VmAddr Arena::allocate(uint32_t bytes) {
  if (bytes <= kLargestSmall) return allocateSmall(bytes);
  // Rounded in 64 bits so sizes near 2^32 cannot overflow; 16385 bytes gives 5 pages.
  const uint64_t pages64 = (uint64_t{bytes} + kPageSize - 1) / kPageSize;
  const uint32_t pages = static_cast<uint32_t>(pages64);
  const VmAddr a = takePages(pages);
  if (!a) return 0;
  large_[a / kPageSize] = Large{pages, bytes};
  zero(a, pages * kPageSize);
  bytesInUse_ += uint64_t{pages} * kPageSize;
  return a;
}

bool Arena::isBlock(VmAddr a) const {
  // Nothing below kFirstUsable is ever handed out, so null and low addresses are rejected at once.
  if (a < kFirstUsable) return false;
  const uint32_t slab = pageSlab_[a / kPageSize];
  if (slab) {
    const Slab& s = slabs_[slab - 1];
    const uint32_t off = a - s.start;
    return off % s.blockSize == 0 && s.asked[off / s.blockSize] != kFreeMark;
  }
  // A large block must start on a page boundary and be recorded at that page.
  return a % kPageSize == 0 && large_.count(a / kPageSize) != 0;
}

uint32_t Arena::size(VmAddr a) const {
  if (!isBlock(a)) return 0;
  const uint32_t slab = pageSlab_[a / kPageSize];
  if (slab) {
    const Slab& s = slabs_[slab - 1];
    return s.asked[(a - s.start) / s.blockSize];
  }
  return large_.at(a / kPageSize).asked;
}

std::string Arena::bytesAsText(VmAddr a) const {
  const uint32_t n = size(a);
  return n ? std::string(reinterpret_cast<const char*>(base_ + a), n) : std::string();
}

void Arena::watch(VmAddr start, uint32_t bytes) {
  watchStart_ = start;
  watchBytes_ = bytes;
  ++watchedWrites_;
}

void Arena::noteWrite(VmAddr a, uint32_t n) {
  if (!watchBytes_ || !n) return;
  // In 64 bits, with a copy that wraps at the top counted as touching everything.
  const uint64_t from = a, to = uint64_t{a} + n, start = watchStart_, end = start + watchBytes_;
  // Half-open ranges [from, to) and [start, end) are tested for overlap; to > kSpan means the copy
  // wrapped to the base.
  if (to > kSpan || (from < end && to > start)) ++watchedWrites_;
}

void Arena::endWatchIfInside(VmAddr block) {
  // Unsigned subtraction makes a block below watchStart_ wrap to a huge value, so a single compare
  // tests start <= block < start + bytes.
  if (watchBytes_ && block - watchStart_ < watchBytes_) {
    unwatch();
    ++watchedWrites_;
  }
}

void Arena::free(VmAddr a) {
  if (!isBlock(a)) return;
  endWatchIfInside(a);
  const uint32_t slab = pageSlab_[a / kPageSize];
  if (slab) {
    Slab& s = slabs_[slab - 1];
    s.asked[(a - s.start) / s.blockSize] = kFreeMark;
    freeBlocks_[s.classIndex].push_back(a);
    bytesInUse_ -= s.blockSize;
    return;
  }
  auto it = large_.find(a / kPageSize);
  const uint32_t pages = it->second.pages;
  large_.erase(it);
  bytesInUse_ -= uint64_t{pages} * kPageSize;
  // Runs of 64 KiB or more go back to the kernel; allocate zeroes them again when they are reused.
  if (uint64_t{pages} * kPageSize >= 64 * 1024) madvise(base_ + a, uint64_t{pages} * kPageSize, MADV_DONTNEED);
  givePages(a, pages);
}

VmAddr Arena::reallocate(VmAddr a, uint32_t bytes) {
  if (!a) return allocate(bytes);
  if (!isBlock(a)) return 0;
  endWatchIfInside(a);
  const uint32_t old = size(a);
  const uint32_t slab = pageSlab_[a / kPageSize];
  if (slab) {
    Slab& s = slabs_[slab - 1];
    // The block stays in place only when the new size maps to the same class: in the 48-byte
    // class, resizing to 33 keeps it, but resizing to 20 moves it to the 32-byte class.
    if (bytes <= s.blockSize && classFor(bytes) == s.classIndex) {
      if (bytes > old) std::memset(base_ + a + old, 0, bytes - old);
      s.asked[(a - s.start) / s.blockSize] = bytes;
      return a;
    }
  } else {
    Large& l = large_.at(a / kPageSize);
    // A large block stays in place while it remains large and fits the pages it already has.
    if (bytes > kLargestSmall && uint64_t{bytes} <= uint64_t{l.pages} * kPageSize) {
      if (bytes > old) std::memset(base_ + a + old, 0, bytes - old);
      l.asked = bytes;
      return a;
    }
  }
  const VmAddr b = allocate(bytes);
  if (!b) return 0;
  // The old block is freed only after the new one exists, so a failed allocation leaves the
  // original intact.
  std::memcpy(base_ + b, base_ + a, std::min(old, bytes));
  free(a);
  return b;
}

void Arena::read(VmAddr a, void* out, uint32_t n) const {
  if (!n) return;
  auto* dst = static_cast<uint8_t*>(out);
  // The copy splits at the top of the span: with a = 0xFFFFFFFE and n = 4, two bytes come from the
  // top and two from the base.
  const uint64_t first = std::min<uint64_t>(n, kSpan - a);
  std::memcpy(dst, base_ + a, first);
  if (first < n) std::memcpy(dst + first, base_, n - first);
}

void Arena::write(VmAddr a, const void* in, uint32_t n) {
  if (!n) return;
  noteWrite(a, n);
  const auto* src = static_cast<const uint8_t*>(in);
  const uint64_t first = std::min<uint64_t>(n, kSpan - a);
  std::memcpy(base_ + a, src, first);
  if (first < n) std::memcpy(base_, src + first, n - first);
}

}  // namespace vespra
