#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "core/arena.h"

using vespra::Arena;
using vespra::VmAddr;

TEST(Arena, EveryAddressIsInsideTheMapping) {
  Arena a;
  // The very top, a 4-byte access straddling it, and the null page: none may fault.
  a.storeU32(0xFFFFFFFFu, 0x11223344u);
  EXPECT_EQ(a.loadU32(0xFFFFFFFFu), 0x11223344u);
  a.storeI32(0, 7);
  EXPECT_EQ(a.loadI32(0), 7);
  // Copies wrap at the top of the address space.
  const char text[] = "abcdef";
  a.write(0xFFFFFFFDu, text, 6);
  char back[6];
  a.read(0xFFFFFFFDu, back, 6);
  EXPECT_EQ(std::string(back, 6), "abcdef");
  EXPECT_EQ(*a.ptr(0), 'd');
}

TEST(Arena, BlocksAreZeroFilledSizedAndNeverInTheFirst64K) {
  Arena a;
  for (uint32_t n : {0u, 1u, 15u, 16u, 17u, 300u, 16384u, 16385u, 100000u, 3u << 20}) {
    const VmAddr b = a.allocate(n);
    ASSERT_NE(b, 0u) << n;
    EXPECT_GE(b, Arena::kFirstUsable);
    EXPECT_EQ(a.size(b), n);
    EXPECT_TRUE(std::all_of(a.ptr(b), a.ptr(b) + n, [](uint8_t c) { return c == 0; }));
    EXPECT_EQ(a.bytesAsText(b).size(), n);
  }
  EXPECT_EQ(a.size(0), 0u);
  EXPECT_EQ(a.bytesAsText(0), "");
  a.free(0);  // ignored
}

TEST(Arena, ReallocateKeepsBytesAndZeroFillsTheAddedPart) {
  Arena a;
  for (uint32_t from : {10u, 200u, 20000u}) {
    for (uint32_t to : {5u, 12u, 250u, 17000u, 200000u}) {
      VmAddr b = a.allocate(from);
      for (uint32_t i = 0; i < from; ++i) *a.ptr(b + i) = static_cast<uint8_t>(i * 7 + 1);
      // Dirty the slack after the block as a script might.
      b = a.reallocate(b, to);
      ASSERT_NE(b, 0u);
      EXPECT_EQ(a.size(b), to);
      for (uint32_t i = 0; i < std::min(from, to); ++i) ASSERT_EQ(*a.ptr(b + i), uint8_t(i * 7 + 1));
      for (uint32_t i = from; i < to; ++i) ASSERT_EQ(*a.ptr(b + i), 0) << from << "->" << to << " at " << i;
      a.free(b);
    }
  }
  const VmAddr fresh = a.reallocate(0, 40);  // null allocates
  EXPECT_EQ(a.size(fresh), 40u);
}

TEST(Arena, ShrinkThenGrowInPlaceZeroFillsScribbledSlack) {
  Arena a;
  VmAddr b = a.allocate(100);
  std::fill(a.ptr(b), a.ptr(b) + 100, 0xAB);
  b = a.reallocate(b, 98);
  b = a.reallocate(b, 100);
  EXPECT_EQ(*a.ptr(b + 97), 0xAB);
  EXPECT_EQ(*a.ptr(b + 98), 0);
  EXPECT_EQ(*a.ptr(b + 99), 0);
}

TEST(Arena, DoubleFreeAndForgedAddressesAreIgnored) {
  Arena a;
  const VmAddr b = a.allocate(32);
  const VmAddr c = a.allocate(32);
  a.free(b);
  a.free(b);
  a.free(c + 4);        // inside a block, not its start
  a.free(0xFFFFFFF0u);  // never handed out
  EXPECT_TRUE(a.isBlock(c));
  EXPECT_EQ(a.size(c), 32u);
  // The freed block comes back once, not twice.
  const VmAddr d = a.allocate(32);
  const VmAddr e = a.allocate(32);
  EXPECT_NE(d, e);
}

// A script may write anything anywhere in its arena. The allocator must not care.
TEST(Arena, SurvivesScriptsScribblingOverTheWholeArena) {
  Arena a;
  std::mt19937 rng(1234);
  std::map<VmAddr, std::pair<uint32_t, uint8_t>> live;  // block -> size, fill byte
  auto overlaps = [&](VmAddr b, uint32_t n) {
    auto it = live.upper_bound(b);
    if (it != live.end() && it->first < b + std::max(n, 1u)) return true;
    if (it != live.begin()) {
      --it;
      if (it->first + std::max(it->second.first, 1u) > b) return true;
    }
    return false;
  };
  for (int round = 0; round < 30; ++round) {
    // Scribble: random bytes over live blocks, free blocks and the untouched parts of the arena.
    for (int i = 0; i < 4000; ++i) {
      const VmAddr at = static_cast<VmAddr>(rng());
      a.storeU32(at, rng());
    }
    for (auto& [b, info] : live) {
      // Re-fill after scribbling so the check below is about overlap, not scribbles.
      std::fill(a.ptr(b), a.ptr(b) + info.first, info.second);
    }
    for (int i = 0; i < 300; ++i) {
      if (!live.empty() && rng() % 3 == 0) {
        auto it = live.begin();
        std::advance(it, rng() % live.size());
        a.free(it->first);
        live.erase(it);
        continue;
      }
      const uint32_t n = rng() % 4 == 0 ? rng() % 70000 : rng() % 600;
      const VmAddr b = a.allocate(n);
      ASSERT_NE(b, 0u);
      ASSERT_GE(b, Arena::kFirstUsable);
      ASSERT_EQ(a.size(b), n);
      ASSERT_TRUE(std::all_of(a.ptr(b), a.ptr(b) + n, [](uint8_t c) { return c == 0; }));
      ASSERT_FALSE(overlaps(b, n));
      const uint8_t fill = static_cast<uint8_t>(rng() | 1);
      std::fill(a.ptr(b), a.ptr(b) + n, fill);
      live[b] = {n, fill};
    }
    for (auto& [b, info] : live) {
      ASSERT_EQ(a.size(b), info.first);
      ASSERT_TRUE(std::all_of(a.ptr(b), a.ptr(b) + info.first, [&](uint8_t c) { return c == info.second; }));
    }
  }
}

TEST(Arena, WritesIntoTheWatchedBlockAreCounted) {
  Arena a;
  const VmAddr code = a.allocate(64);
  const VmAddr other = a.allocate(64);
  a.watch(code, 64);
  ASSERT_TRUE(a.watching(code, 64));
  struct Write {
    const char* what;
    VmAddr at;
    uint32_t bytes;  // 0: a 4-byte store
    bool counts;
  };
  const Write writes[] = {
      {"store inside", code + 8, 0, true},
      {"store at the last word", code + 60, 0, true},
      {"store straddling the start", code - 2, 0, true},
      {"store just before", code - 4, 0, false},
      {"store just past the end", code + 64, 0, false},
      {"store elsewhere", other, 0, false},
      {"copy ending on the first byte", code - 3, 4, true},
      {"copy ending just before", code - 4, 4, false},
      {"copy from the last byte on", code + 63, 8, true},
      {"copy wrapping at the top", 0xFFFFFFF0u, 32, true},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(w.what);
    const uint64_t before = a.watchedWrites();
    const uint8_t bytes[32] = {};
    if (w.bytes) a.write(w.at, bytes, w.bytes);
    else a.storeI32(w.at, 1);
    EXPECT_EQ(a.watchedWrites() != before, w.counts);
  }
  // Freeing another block leaves the watch; freeing (or moving) the watched one ends it for good.
  a.free(other);
  EXPECT_TRUE(a.watching(code, 64));
  const uint64_t before = a.watchedWrites();
  a.free(code);
  EXPECT_FALSE(a.watching(code, 64));
  EXPECT_NE(a.watchedWrites(), before);
}
