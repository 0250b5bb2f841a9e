#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/resource_table.h"
#include "core/slot_table.h"
#include "core/string_table.h"

using namespace vespra;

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
  EXPECT_EQ(t.allocate(), 0u);
  EXPECT_FALSE(t.inUse(13));
}

TEST(StringTable, HoldsAnyBytes) {
  StringTable s;
  const std::string bytes("a\0b\xff", 4);
  const StringHandle h = s.createFrom(bytes);
  EXPECT_EQ(s.get(h), bytes);
  EXPECT_EQ(s.length(h), 4u);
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
  EXPECT_EQ(s.data(h), before);
  EXPECT_EQ(s.get(h), "world");
  s.set(h, "");
  EXPECT_EQ(s.data(h), nullptr);
  EXPECT_EQ(s.capacityBlocks(h), 0u);
  EXPECT_TRUE(s.valid(h));
  s.set(h, std::string(40, 'x'));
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
  EXPECT_EQ(grewAt, (std::vector<uint32_t>{1, 17, 65, 257, 513, 769, 1025, 1281, 1601, 2001}));
  EXPECT_EQ(s.length(h), 2001u);
  EXPECT_EQ(s.get(h), std::string(2001, 'x'));
}

TEST(StringTable, AppendAndSetFromTheSameSlot) {
  StringTable s;
  const StringHandle h = s.createFrom("abcdefghijklmnop");  // exactly one block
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
  for (const Case& c : cases) EXPECT_EQ(StringTable::compare(c.a, c.b), c.expect) << c.a << " vs " << c.b;
}

TEST(StringTable, ReplaceAllOnlyGrowsTheCapacity) {
  StringTable s;
  const StringHandle h = s.createFrom(std::string(100, 'a'));
  const uint32_t cap = s.capacityBlocks(h);
  s.replaceAll(h, "aa", "b");
  EXPECT_EQ(s.get(h), std::string(50, 'b'));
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
  EXPECT_EQ(s.create(), h);  // last freed, first reused
  for (uint32_t i = 1; i < 4096; ++i) s.create();
  EXPECT_EQ(s.tableCapacity(), 4096u);
  EXPECT_EQ(s.create(), 4097u);
  EXPECT_EQ(s.tableCapacity(), 8192u);
}

TEST(ResourceTable, LookupChecksRangeTypeAndSubtype) {
  ResourceTable r;
  int block = 5;
  EXPECT_EQ(r.create(nullptr, 27, 1), 0u);
  const ResourceHandle h = r.create(&block, 27, 3);
  EXPECT_EQ(r.lookup(h, 27, 3), &block);
  EXPECT_EQ(r.lookup(h, 32, 3), nullptr);
  EXPECT_EQ(r.lookup(h, 27, 4), nullptr);
  EXPECT_EQ(r.lookup(0, 27, 3), nullptr);
  EXPECT_EQ(r.lookup(0x7FFFFFFF, 27, 3), nullptr);
  r.free(h);
  EXPECT_EQ(r.lookup(h, 27, 3), nullptr);
  r.free(h);
  r.free(0xFFFFFFFF);
}

TEST(ResourceTable, FreeAllTakesOnlyTheMatchingRecords) {
  ResourceTable r;
  int a = 1, b = 2, c = 3;
  const ResourceHandle ha = r.create(&a, 43, 7);
  const ResourceHandle hb = r.create(&b, 43, 8);
  const ResourceHandle hc = r.create(&c, 43, 7);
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
  const ResourceHandle mine = r.create(&a, 6, 0);
  r.setOwner(0);
  const ResourceHandle system = r.create(&b, 6, 0);
  r.freeOwnedBy(9);
  EXPECT_EQ(r.lookup(mine, 6, 0), nullptr);
  EXPECT_EQ(r.lookup(system, 6, 0), &b);
}
