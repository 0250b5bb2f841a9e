// vector: the sorted flag with enqueue and find, moves, identity against equality, float results.
#include <cstring>

#include "collections/array_storage.h"
#include "containers_fixture.h"

namespace vespra::test {
namespace {

class VectorTest : public ContainerFixture {
 protected:
  std::vector<int32_t> values(ObjectHandle v) { return items(v); }
};

// Each enqueue puts its value in order and skips one already present, so 5, 1, 3, 3 leaves [1, 3,
// 5] and find(5) answers index 2. add(0) appends at index 3 and clears the sorted flag. The next
// enqueue then raises kErrNotSorted and leaves the elements as they were. find falls back to a
// linear scan, and sort() sets the flag again, so 4 lands between 3 and 5.
TEST_F(VectorTest, EnqueueKeepsTheVectorSortedUntilAnAdd) {
  const ObjectHandle v = make("vector", kTypeInt);
  for (int32_t x : {5, 1, 3, 3}) on(v, ":enqueue(class)", {x});
  EXPECT_EQ(values(v), (std::vector<int32_t>{1, 3, 5}));
  EXPECT_EQ(on(v, "int:find(class)", {5}), 2);
  EXPECT_EQ(on(v, "int:add(class)", {0}), 3);
  on(v, ":enqueue(class)", {4});
  EXPECT_EQ(rt.error.code, kErrNotSorted);
  EXPECT_EQ(values(v), (std::vector<int32_t>{1, 3, 5, 0}));
  EXPECT_EQ(on(v, "int:find(class)", {0}), 3) << "unsorted: linear search";
  on(v, ":sort()");
  on(v, ":enqueue(class)", {4});
  EXPECT_EQ(values(v), (std::vector<int32_t>{0, 1, 3, 4, 5}));
}

TEST_F(VectorTest, SubscriptWritesLeaveTheSortedFlag) {
  const ObjectHandle v = make("vector", kTypeInt);
  for (int32_t x : {1, 2, 3}) on(v, ":enqueue(class)", {x});
  // Storing straight into the arena slot goes around the vector's own methods, so nothing resets
  // the sorted flag.
  rt.arena.storeI32(slot(v, 0), 9);  // [9, 2, 3], still flagged sorted
  // A binary search over [9, 2, 3] for 9 compares with the middle 2 and only looks to the right of
  // it, so it answers -1.
  EXPECT_EQ(on(v, "int:find(class)", {9}), -1) << "binary search misses the out-of-order element";
  // Index 3 is one past the last of three elements: slot answers 0 and sets kErrBadSubscript.
  EXPECT_EQ(slot(v, 3), 0u);
  EXPECT_EQ(rt.error.code, kErrBadSubscript);
}

// first() on an empty vector raises kErrItemNotFound. move(0, 2) lifts index 0 and drops it at
// index 2, giving [20, 30, 10]. insert accepts an index equal to the count, as an append, but 6 on
// five elements is a bad subscript. move(0, 5) fails because 5 is no element. delete removes by
// index, remove by value, and remove(99) leaves the elements unchanged. reverse(0, 2) turns the
// range 0..2, both ends included.
TEST_F(VectorTest, DeleteInsertMoveAndTheirErrors) {
  const ObjectHandle v = make("vector", kTypeInt);
  on(v, "class:first()");
  EXPECT_EQ(rt.error.code, kErrItemNotFound);
  for (int32_t x : {10, 20, 30}) on(v, "int:add(class)", {x});
  on(v, ":move(int,int)", {0, 2});
  EXPECT_EQ(values(v), (std::vector<int32_t>{20, 30, 10}));
  on(v, ":insert(int,class)", {3, 40});
  on(v, ":insert(int,class)", {0, 5});
  EXPECT_EQ(values(v), (std::vector<int32_t>{5, 20, 30, 10, 40}));
  on(v, ":insert(int,class)", {6, 1});
  EXPECT_EQ(rt.error.code, kErrBadSubscript);
  on(v, ":move(int,int)", {0, 5});
  EXPECT_EQ(rt.error.code, kErrBadSubscript);
  on(v, ":delete(int)", {1});
  on(v, ":remove(class)", {10});
  on(v, ":remove(class)", {99});
  EXPECT_EQ(values(v), (std::vector<int32_t>{5, 30, 40}));
  EXPECT_EQ(on(v, "class:last()"), 40);
  on(v, ":reverse(int,int)", {0, 2});
  EXPECT_EQ(values(v), (std::vector<int32_t>{40, 30, 5}));
  on(v, ":clear()");
  EXPECT_TRUE(on(v, "boolean:isempty()"));
  on(v, ":enqueue(class)", {1});  // clear makes it sorted again
  EXPECT_EQ(rt.error.code, 0);
}

// A string vector compares two ways: contains matches the stored handle, while find matches the
// text. add stores a handle other than x, so contains(x) is false but find(x) answers 0. move(0,
// 0) changes nothing, and move(0, 1) on two elements swaps them. add(0) raises kErrBadItem.
// first() answers a new string that takeText consumes, so the stored text stays.
TEST_F(VectorTest, StringsAreMatchedByIdentityOrByText) {
  const ObjectHandle v = make("vector", kTypeString);
  const int32_t a = text("a"), x = text("x");
  on(v, "int:add(class)", {a});
  on(v, ":move(int,int)", {0, 0});
  on(v, "int:add(class)", {x});
  on(v, ":move(int,int)", {0, 1});
  EXPECT_EQ(texts(v), (std::vector<std::string>{"x", "a"})) << "moved strings keep their text";
  EXPECT_FALSE(on(v, "boolean:contains(class)", {x}));
  EXPECT_EQ(on(v, "int:find(class)", {x}), 0);
  const int32_t stored = items(v)[0];
  EXPECT_TRUE(on(v, "boolean:contains(class)", {stored}));
  on(v, "int:add(class)", {0});
  EXPECT_EQ(rt.error.code, kErrBadItem);
  const int32_t first = on(v, "class:first()");
  EXPECT_EQ(takeText(first), "x");
  EXPECT_EQ(texts(v).front(), "x") << "first() hands out a copy";
}

// Float elements are stored packed by floatSlot into an integer slot. Presetting fa to 0, and to 1
// before the pop, makes each check prove that the call wrote it. pop on an empty float stack
// yields 0.0 and raises no error.
TEST_F(VectorTest, FloatElementsComeBackAsFloats) {
  const ObjectHandle v = make("vector", kTypeFloat);
  on(v, "int:add(class)", {floatSlot(2.5f)});
  fa = 0;
  on(v, "class:first()");
  EXPECT_EQ(fa, 2.5);
  const ObjectHandle s = make("stack", kTypeFloat);
  fa = 1;
  on(s, "class:pop()");
  EXPECT_EQ(fa, 0.0);
  EXPECT_EQ(rt.error.code, 0);
}

// From 0 the capacity goes to 4 and then grows by 16 up to 68. After that it grows by a quarter of
// itself, rounded down: 85 + 21 = 106 and 106 + 26 = 132. One below kMaxCount the step is capped
// at kMaxCount.
TEST(VectorGrowth, FollowsTheSeriesAndStopsAtTheMaximum) {
  std::vector<int64_t> series;
  // The loop body is empty; each step appends the next capacity and feeds it back in as c.
  for (int64_t c = 0; series.size() < 9; series.push_back(c = ArenaWords::grownCapacity(c))) {}
  EXPECT_EQ(series, (std::vector<int64_t>{4, 20, 36, 52, 68, 85, 106, 132, 165}));
  EXPECT_EQ(ArenaWords::grownCapacity(ArenaWords::kMaxCount - 1), ArenaWords::kMaxCount);
}

}  // namespace
}  // namespace vespra::test
