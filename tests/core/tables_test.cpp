/*
 * Tests three handle tables. SlotTable hands out 1-based handles, reuses the last freed slot first
 * and grows by a step up to a limit. StringTable stores byte strings in 16-byte blocks, packing
 * one-block texts into slabs that keep them in place while the handle table grows and that take
 * freed blocks back. ResourceTable binds pointers to a type, subtype and owner and frees by any of
 * these.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/resource_table.h"
#include "core/slot_table.h"
#include "core/string_table.h"

using namespace vespra;

// Freed slots are reused newest first, so releasing 2 then 1 hands back 1 then 2. Reused slots
// join the live list at its end, giving 3, 1, 2.
TEST(SlotTable, ReusesTheLastFreedFirstAndKeepsLiveOrder) {
  struct R { int v = 0; };
  SlotTable<R> t(4, 100);
  EXPECT_EQ(t.allocate(), 1u);
  EXPECT_EQ(t.allocate(), 2u);
  EXPECT_EQ(t.allocate(), 3u);
  t[2].v = 9;
  t.release(2);
  EXPECT_EQ(t[2].v, 0);  // cleared
  t.release(1);
  EXPECT_EQ(t.allocate(), 1u);
  EXPECT_EQ(t.allocate(), 2u);
  std::vector<uint32_t> order;
  for (uint32_t i = t.liveHead(); i; i = t.nextLive(i)) order.push_back(i);
  EXPECT_EQ(order, (std::vector<uint32_t>{3, 1, 2}));
  // Handle 0 and a slot already free are ignored, leaving 3 and 1 live.
  t.release(0);
  t.release(2);
  t.release(2);  // twice: nothing
  EXPECT_EQ(t.liveCount(), 2u);
}

TEST(SlotTable, GrowsByItsStepUntilTheCapacityExceedsTheLimit) {
  struct R { int v = 0; };
  SlotTable<R> t(4, 9);  // 4, 8, 12 and then no more: 12 exceeds 9
  for (uint32_t i = 1; i <= 12; ++i) ASSERT_EQ(t.allocate(), i);
  EXPECT_EQ(t.capacity(), 12u);
  // Once the capacity has passed the limit, allocate answers 0 and slot 13 never exists.
  EXPECT_EQ(t.allocate(), 0u);
  EXPECT_FALSE(t.inUse(13));
}

TEST(StringTable, HoldsAnyBytes) {
  StringTable s;
  const std::string bytes("a\0b\xff", 4);
  const StringHandle h = s.createFrom(bytes);
  EXPECT_EQ(s.get(h), bytes);
  EXPECT_EQ(s.length(h), 4u);
  // Handle 0 reads as empty and copies to 0.
  EXPECT_EQ(s.get(0), "");
  EXPECT_EQ(s.copy(0), 0u);
  const StringHandle c = s.copy(h);
  EXPECT_NE(c, h);
  EXPECT_EQ(s.get(c), bytes);
}

TEST(StringTable, SetRewritesInPlaceOrReleases) {
  StringTable s;
  const StringHandle h = s.createFrom("hello");
  const uint8_t* before = s.data(h);
  s.set(h, "world");
  // A text of the same length is rewritten in its old storage.
  EXPECT_EQ(s.data(h), before);
  EXPECT_EQ(s.get(h), "world");
  s.set(h, "");
  // The empty text drops the storage but keeps the handle valid.
  EXPECT_EQ(s.data(h), nullptr);
  EXPECT_EQ(s.capacityBlocks(h), 0u);
  EXPECT_TRUE(s.valid(h));
  s.set(h, std::string(40, 'x'));
  // 40 bytes take the four-block capacity, the smallest on the series that fits.
  EXPECT_EQ(s.capacityBlocks(h), 4u);
}

TEST(StringTable, AppendReallocatesOnTheCapacitySeries) {
  StringTable s;
  const StringHandle h = s.create();
  std::vector<uint32_t> grewAt;
  uint32_t blocks = 0;
  for (uint32_t len = 1; len <= 2001; ++len) {
    s.append(h, "x");
    if (s.capacityBlocks(h) != blocks) {
      grewAt.push_back(len);
      blocks = s.capacityBlocks(h);
    }
  }
  // Each growth happens one byte past the old capacity, so in 16-byte blocks the capacities run
  // 16, 64, 256, 512, 768, 1024, 1280, 1600 and 2000 bytes.
  EXPECT_EQ(grewAt, (std::vector<uint32_t>{1, 17, 65, 257, 513, 769, 1025, 1281, 1601, 2001}));
  EXPECT_EQ(s.length(h), 2001u);
  EXPECT_EQ(s.get(h), std::string(2001, 'x'));
}

TEST(StringTable, AppendAndSetFromTheSameSlot) {
  StringTable s;
  const StringHandle h = s.createFrom("abcdefghijklmnop");  // exactly one block
  // The source is a view of h's own bytes, and the result needs more than the one block they live
  // in.
  s.append(h, s.get(h));
  EXPECT_EQ(s.get(h), "abcdefghijklmnopabcdefghijklmnop");
  s.set(h, s.get(h).substr(3, 5));
  EXPECT_EQ(s.get(h), "defgh");
}

TEST(StringTable, CompareOrder) {
  struct Case { std::string a, b; int expect; };
  const Case cases[] = {
      {"ab", "abc", -1}, {"abc", "abd", -1}, {"abd", "abc", 1}, {"\xc8", "\x64", 1},
      {"", "a", -1},     {"a", "", 1},       {"", "", 0},       {"same", "same", 0},
  };
  // Bytes compare unsigned, so 0xC8 sorts after 0x64, and a prefix sorts before the longer text.
  for (const Case& c : cases) EXPECT_EQ(StringTable::compare(c.a, c.b), c.expect) << c.a << " vs " << c.b;
}

TEST(StringTable, ReplaceAllOnlyGrowsTheCapacity) {
  StringTable s;
  const StringHandle h = s.createFrom(std::string(100, 'a'));
  const uint32_t cap = s.capacityBlocks(h);
  s.replaceAll(h, "aa", "b");
  EXPECT_EQ(s.get(h), std::string(50, 'b'));
  // Halving the text keeps the old capacity; tripling it grows.
  EXPECT_EQ(s.capacityBlocks(h), cap);
  s.replaceAll(h, "b", "ccc");
  EXPECT_EQ(s.get(h), std::string(150, 'c'));
  s.replaceAll(h, "", "x");  // nothing to find: unchanged
  EXPECT_EQ(s.length(h), 150u);
}

TEST(StringTable, FreeIsIdempotentAndThe4097thStringGrowsTheTable) {
  StringTable s;
  s.free(0);
  const StringHandle h = s.createFrom("x");
  s.free(h);
  s.free(h);
  EXPECT_EQ(s.get(h), "");
  // The freed handle reads empty and is the next one handed out.
  EXPECT_EQ(s.create(), h);  // last freed, first reused
  for (uint32_t i = 1; i < 4096; ++i) s.create();
  EXPECT_EQ(s.tableCapacity(), 4096u);
  // Handles 1 to 4096 fill the first table; the 4097th doubles it to 8192.
  EXPECT_EQ(s.create(), 4097u);
  EXPECT_EQ(s.tableCapacity(), 8192u);
}

// A short text of length 1..16 made from its number, NUL bytes included.
static std::string shortText(uint32_t i) {
  // Lengths run 1 to 16, and a byte is 0 whenever i*31+k*7 is a multiple of 251.
  std::string t(1 + i % 16, '\0');
  for (size_t k = 0; k < t.size(); ++k) t[k] = static_cast<char>((i * 31 + k * 7) % 251);
  return t;
}

// The bytes of a one-block text past its length read zero.
static bool tailIsZero(const StringTable& s, StringHandle h) {
  const uint8_t* p = s.data(h);
  for (uint32_t k = s.length(h); k < 16; ++k)
    if (p[k]) return false;
  return true;
}

TEST(StringTable, ShortTextsStayPutWhileTheTableGrowsAndFreedOnesAreReused) {
  StringTable s;
  EXPECT_EQ(s.slabCount(), 0u);
  constexpr uint32_t kCount = 5000;  // past the first growth of the slot records (4096)
  std::vector<StringHandle> hs;
  std::vector<std::string_view> views;
  for (uint32_t i = 0; i < kCount; ++i) {
    hs.push_back(s.createFrom(shortText(i)));
    views.push_back(s.get(hs.back()));
  }
  EXPECT_EQ(s.tableCapacity(), 8192u);
  // Short texts pack 256 to a slab, so 5000 texts need 20 slabs.
  EXPECT_EQ(s.slabCount(), (kCount + 255) / 256);
  for (uint32_t i = 0; i < kCount; ++i) {
    ASSERT_EQ(s.capacityBlocks(hs[i]), 1u);
    // The views taken before the table grew to 8192 slots still point at each text's storage.
    ASSERT_EQ(views[i].data(), reinterpret_cast<const char*>(s.data(hs[i]))) << i;
    ASSERT_EQ(views[i], shortText(i)) << i;
    ASSERT_TRUE(tailIsZero(s, hs[i])) << i;
  }

  // Every other text freed (through each way a text gives up its storage) and as many made again:
  // no new slab, the survivors untouched, the reused blocks zeroed past their texts.
  const uint32_t slabs = s.slabCount();
  for (uint32_t i = 0; i < kCount; i += 2) {
    // The four ways rotate over the freed texts, so each way gives up some blocks.
    switch (i / 2 % 4) {
      case 0: s.free(hs[i]); break;
      case 1: s.clear(hs[i]); s.free(hs[i]); break;
      case 2: s.set(hs[i], ""); s.free(hs[i]); break;
      case 3: s.free(s.take(hs[i])); s.free(hs[i]); break;
    }
  }
  for (uint32_t i = 0; i < kCount; i += 2) {
    hs[i] = s.createFrom(shortText(i + kCount));
    views[i] = s.get(hs[i]);
  }
  // The 2500 new texts fit in the freed blocks without a new slab.
  EXPECT_EQ(s.slabCount(), slabs);
  for (uint32_t i = 0; i < kCount; ++i) {
    ASSERT_EQ(views[i], shortText(i % 2 ? i : i + kCount)) << i;
    ASSERT_TRUE(tailIsZero(s, hs[i])) << i;
  }

  // Copies, and texts freed with their owner, give their blocks back too.
  s.setOwner(9);
  std::vector<StringHandle> copies;
  // Copies made under owner 9 need new slabs beyond the first 20.
  for (uint32_t i = 1; i < kCount; i += 2) copies.push_back(s.copy(hs[i]));
  const uint32_t withCopies = s.slabCount();
  EXPECT_GT(withCopies, slabs);
  s.freeOwnedBy(9);
  for (StringHandle h : copies) EXPECT_FALSE(s.valid(h));
  // freeOwnedBy(9) takes only the copies, leaving the 5000 texts live.
  EXPECT_EQ(s.liveCount(), kCount);
  s.setOwner(0);
  for (StringHandle& h : copies) h = s.createFrom("again");
  // The recreated texts land in the copies' freed blocks.
  EXPECT_EQ(s.slabCount(), withCopies);
  for (uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(views[i], shortText(i % 2 ? i : i + kCount)) << i;
}

TEST(StringTable, ShortTextsMadeAndDroppedInALoopNeedOneSlab) {
  struct Case { const char* name; void (*drop)(StringTable&, StringHandle); };
  const Case cases[] = {
      {"free", [](StringTable& s, StringHandle h) { s.free(h); }},
      {"clear", [](StringTable& s, StringHandle h) { s.clear(h); s.free(h); }},
      {"set longer", [](StringTable& s, StringHandle h) { s.set(h, std::string(40, 'y')); s.free(h); }},
      {"set shorter", [](StringTable& s, StringHandle h) { s.set(h, "z"); s.free(h); }},
      {"append past a block", [](StringTable& s, StringHandle h) { s.append(h, "0123456789abcdef"); s.free(h); }},
      {"replaceAll past a block", [](StringTable& s, StringHandle h) { s.replaceAll(h, "a", "0123456789abcdef"); s.free(h); }},
      {"take", [](StringTable& s, StringHandle h) { const StringHandle t = s.take(h); s.free(h); s.free(t); }},
      {"copy", [](StringTable& s, StringHandle h) { const StringHandle c = s.copy(h); s.free(h); s.free(c); }},
      {"freeOwnedBy", [](StringTable& s, StringHandle) { s.freeOwnedBy(3); }},
  };
  for (const Case& c : cases) {
    StringTable s;
    const StringHandle kept = s.createFrom("kept");
    s.setOwner(3);
    // 2000 texts made and dropped one by one fit in one slab only if every drop returns its short
    // block.
    for (int i = 0; i < 2000; ++i) c.drop(s, s.createFrom("abc"));
    EXPECT_EQ(s.slabCount(), 1u) << c.name;
    EXPECT_EQ(s.liveCount(), 1u) << c.name;
    // kept was made before owner 3 was set, so freeOwnedBy(3) spares it.
    EXPECT_EQ(s.get(kept), "kept") << c.name;
  }
}

TEST(StringTable, ATextGrowingPastOneBlockAndBackKeepsItsBytes) {
  StringTable s;
  const StringHandle before = s.createFrom("neighbour");
  const StringHandle h = s.createFrom("0123456789abcdef");  // exactly one block
  const StringHandle after = s.createFrom("other");
  s.append(h, "g");
  // The 17th byte moves the text from its one-block slot to a four-block allocation, zeroed past
  // the text.
  EXPECT_EQ(s.capacityBlocks(h), 4u);
  EXPECT_EQ(s.get(h), "0123456789abcdefg");
  for (uint32_t k = 17; k < 64; ++k) ASSERT_EQ(s.data(h)[k], 0) << k;
  const uint8_t* grown = s.data(h);
  s.replaceAll(h, "abcdefg", "");  // shorter: stays where it is
  EXPECT_EQ(s.get(h), "0123456789");
  EXPECT_EQ(s.data(h), grown);
  EXPECT_EQ(s.capacityBlocks(h), 4u);
  s.set(h, s.get(h).substr(2, 6));  // a new length is new storage, one block again
  EXPECT_EQ(s.get(h), "234567");
  EXPECT_EQ(s.capacityBlocks(h), 1u);
  // The new one-block storage reads zero past the text.
  EXPECT_TRUE(tailIsZero(s, h));
  s.append(h, s.get(h));
  s.append(h, s.get(h));  // 24 bytes from itself, past the block
  EXPECT_EQ(s.get(h), "234567234567234567234567");
  const StringHandle w = s.createFrom("wxyz");
  s.set(w, s.get(w).substr(1));  // a one-block text set from its own bytes
  EXPECT_EQ(s.get(w), "xyz");
  EXPECT_EQ(s.get(before), "neighbour");
  EXPECT_EQ(s.get(after), "other");
  // The neighbours made around h are untouched, and all short texts share one slab.
  EXPECT_EQ(s.slabCount(), 1u);
}

TEST(StringTable, AMovedTableKeepsAndFreesItsShortTexts) {
  auto a = std::make_unique<StringTable>();
  const StringHandle h = a->createFrom("short");
  const StringHandle g = a->createFrom(std::string(100, 'L'));
  StringTable b(std::move(*a));
  // The moved-from table is destroyed first, so b must own the slab its short texts live in.
  a.reset();
  EXPECT_EQ(b.get(h), "short");
  EXPECT_EQ(b.get(g), std::string(100, 'L'));
  b.free(h);
  const StringHandle n = b.createFrom("again");  // the block h gave back
  EXPECT_EQ(b.get(n), "again");
  EXPECT_EQ(b.slabCount(), 1u);
}

TEST(ResourceTable, LookupChecksRangeTypeAndSubtype) {
  ResourceTable r;
  int block = 5;
  // A null pointer yields handle 0.
  EXPECT_EQ(r.create(nullptr, 27, 1), 0u);
  const ResourceHandle h = r.create(&block, 27, 3);
  EXPECT_EQ(r.lookup(h, 27, 3), &block);
  EXPECT_EQ(r.lookup(h, 32, 3), nullptr);
  EXPECT_EQ(r.lookup(h, 27, 4), nullptr);
  EXPECT_EQ(r.lookup(0, 27, 3), nullptr);
  // A handle far past the table reads as null.
  EXPECT_EQ(r.lookup(0x7FFFFFFF, 27, 3), nullptr);
  r.free(h);
  EXPECT_EQ(r.lookup(h, 27, 3), nullptr);
  // Freeing twice or far out of range does nothing.
  r.free(h);
  r.free(0xFFFFFFFF);
}

TEST(ResourceTable, FreeAllTakesOnlyTheMatchingRecords) {
  ResourceTable r;
  int a = 1, b = 2, c = 3;
  const ResourceHandle ha = r.create(&a, 43, 7);
  const ResourceHandle hb = r.create(&b, 43, 8);
  const ResourceHandle hc = r.create(&c, 43, 7);
  // Only records with both type 43 and subtype 7 are freed.
  r.freeAll(43, 7);
  EXPECT_EQ(r.lookup(ha, 43, 7), nullptr);
  EXPECT_EQ(r.lookup(hc, 43, 7), nullptr);
  EXPECT_EQ(r.lookup(hb, 43, 8), &b);
  EXPECT_EQ(r.liveCount(), 1u);
}

TEST(ResourceTable, FreeOwnedByTakesWhatTheOwnerMade) {
  ResourceTable r;
  int a = 1, b = 2;
  r.setOwner(9);
  // The owner set at creation decides what freeOwnedBy(9) takes.
  const ResourceHandle mine = r.create(&a, 6, 0);
  r.setOwner(0);
  const ResourceHandle system = r.create(&b, 6, 0);
  r.freeOwnedBy(9);
  EXPECT_EQ(r.lookup(mine, 6, 0), nullptr);
  EXPECT_EQ(r.lookup(system, 6, 0), &b);
}
