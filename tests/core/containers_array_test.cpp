// array: dimensioning, the shifting delete and insert, resizing and what it releases, errors.
#include <climits>

#include "containers_fixture.h"

namespace vespra::test {
namespace {

class ArrayTest : public ContainerFixture {
 protected:
  // dim takes the upper bound, not the count, so values.size() - 1 gives exactly one slot per
  // value; each value is then stored through the subscript accessor.
  ObjectHandle ints(std::initializer_list<int32_t> values) {
    const ObjectHandle a = make("array", kTypeInt);
    on(a, ":dim(int)", {static_cast<int32_t>(values.size()) - 1});
    int32_t i = 0;
    for (int32_t v : values) rt.arena.storeI32(slot(a, i++), v);
    return a;
  }
};

TEST_F(ArrayTest, DimensioningAndBounds) {
  const ObjectHandle a = make("array", kTypeInt);
  EXPECT_EQ(on(a, "int:ubound()"), -1);
  // An upper bound of -1 means a count of 0, so the array is still undimensioned and clear raises
  // an error.
  on(a, ":dim(int)", {-1});  // a count of 0: still undimensioned, no error
  EXPECT_EQ(rt.error.code, 0);
  on(a, ":clear()");
  EXPECT_EQ(rt.error.code, kErrNotDimensioned);
  on(a, ":dim(int)", {-2});
  EXPECT_EQ(rt.error.code, kErrIllegalQuantity);
  on(a, ":dim(int)", {9});
  EXPECT_EQ(on(a, "int:ubound()"), 9);
  EXPECT_EQ(on(a, "int:lbound()"), 0);
  EXPECT_EQ(items(a), std::vector<int32_t>(10, 0));
  // dim on an array that is already dimensioned is denied and leaves the bounds at 0..9.
  on(a, ":dim(int)", {3});
  EXPECT_EQ(rt.error.code, kErrDenied);
  EXPECT_EQ(on(a, "int:ubound()"), 9);
}

TEST_F(ArrayTest, SizesAreCheckedInSixtyFourBits) {
  const ObjectHandle a = ints({1, 2});
  // Every size is tried with both redim forms. After each failure the two elements must still be 1
  // and 2.
  struct Case { int32_t n; int32_t error; } cases[] = {
      {0x1FFFFFFF, kErrOutOfMemory},  // n + 1 is one above the maximum count
      {INT_MAX, kErrOutOfMemory},     // n + 1 would wrap in 32 bits
      {-2, kErrIllegalQuantity},
      {INT_MIN, kErrIllegalQuantity},
  };
  for (const Case& c : cases) {
    for (const char* sig : {":redim(int)", ":redimpreserve(int)"}) {
      on(a, sig, {c.n});
      EXPECT_EQ(rt.error.code, c.error) << sig << " " << c.n;
      EXPECT_EQ(items(a), (std::vector<int32_t>{1, 2})) << "a failed resize changes nothing";
    }
  }
}

TEST_F(ArrayTest, DeleteShiftsDownAndInsertPushesTheLastOut) {
  const ObjectHandle a = ints({1, 2, 3});
  // Deleting index 0 of {1,2,3} shifts the rest down and zero-fills the last slot: {2,3,0}.
  on(a, ":delete(int)", {0});
  EXPECT_EQ(items(a), (std::vector<int32_t>{2, 3, 0}));
  // Inserting 9 at 0 pushes the trailing 0 out: {9,2,3}.
  on(a, ":insert(int,class)", {0, 9});
  EXPECT_EQ(items(a), (std::vector<int32_t>{9, 2, 3}));
  // Index 3 is one past the three slots, and insert does not extend the array.
  on(a, ":insert(int,class)", {3, 1});
  EXPECT_EQ(rt.error.code, kErrBadSubscript);
  on(a, ":delete(int)", {-1});
  EXPECT_EQ(rt.error.code, kErrBadSubscript);
  on(a, ":reverse(int,int)", {0, 2});
  EXPECT_EQ(items(a), (std::vector<int32_t>{3, 2, 9}));
  // reverse requires the first index to be no greater than the last.
  on(a, ":reverse(int,int)", {2, 1});
  EXPECT_EQ(rt.error.code, kErrBadSubscript);
  on(a, ":exchange(int,int)", {0, 2});
  EXPECT_EQ(items(a), (std::vector<int32_t>{9, 2, 3}));
  EXPECT_EQ(on(a, "int:find(class)", {3}), 2);
  EXPECT_EQ(on(a, "int:find(class)", {4}), -1);
}

TEST_F(ArrayTest, StringElementsAreOwnedCopies) {
  const ObjectHandle a = make("array", kTypeString);
  on(a, ":dim(int)", {2});
  const uint32_t before = rt.strings.liveCount();
  const int32_t x = text("x");
  // fill stores its own copy of the argument in each of the three slots.
  on(a, ":fill(class)", {x});
  EXPECT_EQ(texts(a), (std::vector<std::string>{"x", "x", "x"}));
  EXPECT_EQ(rt.strings.liveCount(), before + 4);  // three copies and the argument
  EXPECT_FALSE(on(a, "boolean:contains(class)", {x})) << "identity, not equality";
  // find matches by text, unlike contains, so the copy at index 0 is found.
  EXPECT_EQ(on(a, "int:find(class)", {x}), 0);
  on(a, ":insert(int,class)", {0, text("y")});  // the last "x" falls off and is released
  EXPECT_EQ(texts(a), (std::vector<std::string>{"y", "x", "x"}));
  EXPECT_EQ(rt.strings.liveCount(), before + 5);
  on(a, ":redimpreserve(int)", {0});  // releases exactly the two dropped elements
  EXPECT_EQ(texts(a), (std::vector<std::string>{"y"}));
  EXPECT_EQ(rt.strings.liveCount(), before + 3);
  // Growing with redimpreserve adds zero words after the kept element.
  on(a, ":redimpreserve(int)", {2});
  EXPECT_EQ(items(a)[1], 0);
  EXPECT_EQ(items(a)[2], 0);
  on(a, ":redim(int)", {1});  // zeroes and releases everything
  EXPECT_EQ(items(a), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(rt.strings.liveCount(), before + 2);
  // fill adds two copies; undim releases them, so the live count falls back to the two arguments x
  // and y.
  on(a, ":fill(class)", {x});
  on(a, ":undim()");
  EXPECT_EQ(on(a, "int:ubound()"), -1);
  EXPECT_EQ(rt.strings.liveCount(), before + 2);
}

TEST_F(ArrayTest, SubscriptRaisesOnUndimensionedAndOutside) {
  const ObjectHandle a = make("array", kTypeInt);
  // Any subscript of an undimensioned array answers 0 and raises the error.
  EXPECT_EQ(slot(a, 0), 0u);
  EXPECT_EQ(rt.error.code, kErrNotDimensioned);
  on(a, ":dim(int)", {1});
  // With an upper bound of 1, index 1 is the last valid slot; 2 and -1 both raise a bad subscript.
  EXPECT_NE(slot(a, 1), 0u);
  EXPECT_EQ(slot(a, 2), 0u);
  EXPECT_EQ(rt.error.code, kErrBadSubscript);
  EXPECT_EQ(slot(a, -1), 0u);
  EXPECT_EQ(rt.error.code, kErrBadSubscript);
}

TEST_F(ArrayTest, ObjectElementsAreClonedAndReleased) {
  const ObjectHandle a = make("array", keyClass);
  on(a, ":dim(int)", {1});
  const ObjectHandle k = key(7);
  // The key class has a clone method, so fill clones the argument once per slot: two clones for
  // two slots.
  on(a, ":fill(class)", {static_cast<int32_t>(k)});
  EXPECT_EQ(keyHooks.clones, 2);
  const std::vector<int32_t> held = items(a);
  EXPECT_NE(held[0], static_cast<int32_t>(k));
  EXPECT_EQ(keyOf(held[0]), 7);
  // clear runs the destructor on each clone and zeroes the slots; the original k is never owned by
  // the array and stays valid.
  on(a, ":clear()");
  EXPECT_EQ(keyHooks.destructions, 2);
  EXPECT_EQ(items(a), (std::vector<int32_t>{0, 0}));
  EXPECT_TRUE(rt.objects->valid(k));
}

TEST_F(ArrayTest, ShuffleKeepsTheElementsAndTheRangeBounds) {
  const ObjectHandle a = ints({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  // Only indices 2 to 7 may move, so the first two and last two elements keep their places.
  on(a, ":shuffle(int,int)", {2, 7});
  std::vector<int32_t> got = items(a);
  EXPECT_EQ((std::vector<int32_t>(got.begin(), got.begin() + 2)), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ((std::vector<int32_t>(got.begin() + 8, got.end())), (std::vector<int32_t>{8, 9}));
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // Sorting the whole range must give back the sorted copy, which proves shuffle kept every
  // element.
  on(a, ":sort(int,int)", {0, 9});
  EXPECT_EQ(items(a), got);
}

}  // namespace
}  // namespace vespra::test
