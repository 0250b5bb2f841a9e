/*
 * Exercises ListCore, a cursor-bearing linked list of 32-bit words, through positioning,
 * searching, two sorts, editing at the cursor, hook ownership, arena and pool storage, and refusal
 * of changes made from inside hooks. The helpers contents and fill build and read lists through
 * the public calls only. Each test owns its lists, so no state carries between tests. Many checks
 * read cursorIndex after an operation, because seek, find, locate, deleteAt and the item moves
 * each leave the cursor at a defined place that later steps rely on.
 */
#include "collections/list_core.h"

#include <gtest/gtest.h>

#include <vector>

#include "collections/node_pool.h"
#include "core/arena.h"
#include "core/pending_error.h"

using namespace vespra;

namespace {

// Walks the whole list with visit and never sets the stop flag, so the result is every stored word
// in list order.
std::vector<uint32_t> contents(ListCore& l) {
  std::vector<uint32_t> out;
  l.visit([&](uint32_t v, bool&) { out.push_back(v); });
  return out;
}

// Appends 0 through n-1, so the element at index i holds i and tests can check positions by value.
void fill(ListCore& l, int n) {
  for (int i = 0; i < n; ++i) l.addTail(static_cast<uint32_t>(i));
}

using V = std::vector<uint32_t>;

}  // namespace

// seek starts from whichever of the before-first position (index -1), the cursor or the after-last
// position (index n) is closest, and lastSeekSteps counts the links it walked.
TEST(ListCore, PositionsFromTheNearestOfHeadCursorAndTail) {
  ListCore l;
  for (int i = 0; i < 100; ++i) l.addTail(i);
  ASSERT_EQ(l.seek(70), 0);
  // Each case starts where the previous one left the cursor. 75 is 5 past 70. 98 is 2 links back
  // from index 100. 2 is 3 links from index -1. 3 is 1 past 2. Repeating 3 walks 0.
  struct Case { int32_t target; int32_t steps; } cases[] = {{75, 5}, {98, 2}, {2, 3}, {3, 1}, {3, 0}};
  for (auto c : cases) {
    ASSERT_EQ(l.seek(c.target), 0);
    EXPECT_EQ(l.lastSeekSteps(), c.steps) << c.target;
    uint32_t v = 0;
    // valueAt positions by itself as well; the cursor already sits on the target here, so it only
    // confirms the value stored there.
    l.valueAt(c.target, &v);
    EXPECT_EQ(v, static_cast<uint32_t>(c.target));
  }
  // Both an index past the end and a negative one are refused, and the cursor stays at 3.
  EXPECT_EQ(l.seek(100), kErrBadSubscript);
  EXPECT_EQ(l.seek(-1), kErrBadSubscript);
  EXPECT_EQ(l.cursorIndex(), 3);  // a failed positioning changes nothing
}

// Each valueAt starts from the cursor the previous read left behind, so every read costs one link.
// The first read is 1 step from index -1 to 0, and 100000 reads sum to exactly 100000.
TEST(ListCore, SequentialWalkOfALargeListStepsOneLinkAtATime) {
  ListCore l;
  for (int i = 0; i < 100000; ++i) l.addTail(i);
  int64_t steps = 0;
  uint32_t v = 0;
  for (int i = 0; i < 100000; ++i) {
    ASSERT_EQ(l.valueAt(i, &v), 0);
    ASSERT_EQ(v, static_cast<uint32_t>(i));
    steps += l.lastSeekSteps();
  }
  EXPECT_EQ(steps, 100000);
}

// An empty list counts as sorted, so sortedInsert is allowed at once. Duplicates are kept.
TEST(ListCore, SortedInsertionAndFind) {
  ListCore l;
  EXPECT_TRUE(l.sorted());
  for (uint32_t v : {5u, 1u, 5u}) ASSERT_EQ(l.sortedInsert(v), 0);
  EXPECT_EQ(contents(l), (V{1, 5, 5}));
  EXPECT_EQ(l.find(1), 0);
  // A miss on a sorted list returns -1 and leaves the cursor where the value would go. In {1,5,5},
  // 3 would go before the first 5 (index 1), and 9 would go at the after-last position (index 3).
  EXPECT_EQ(l.find(3), -1);
  EXPECT_EQ(l.cursorIndex(), 1);  // the insertion point
  EXPECT_EQ(l.find(9), -1);
  EXPECT_EQ(l.cursorIndex(), 3);
  // Appending 0 after 5 clears the sorted state, so sortedInsert refuses and changes nothing until
  // sort restores order.
  l.addTail(0);
  EXPECT_EQ(l.sortedInsert(2), kErrNotSorted);
  EXPECT_EQ(contents(l), (V{1, 5, 5, 0}));
  l.sort();
  EXPECT_EQ(l.sortedInsert(2), 0);
  EXPECT_EQ(contents(l), (V{0, 1, 2, 5, 5}));

  // Without a sorted state, find searches linearly and leaves the cursor on the match.
  ListCore u;
  u.addTail(3);
  u.addTail(4);
  EXPECT_EQ(u.find(0), -1);  // linear search over an unsorted list, never the sentinels
  EXPECT_EQ(u.find(4), 1);
  EXPECT_EQ(u.cursorIndex(), 1);
}

// Covers every length from 0 to 39. Each odd probe misses and leaves the cursor at i + 1, just
// after its even neighbour, which checks the binary search bounds at every size, including the
// empty and single-element lists.
TEST(ListCore, BinarySearchFindsEveryElementOfSortedLists) {
  for (int n = 0; n < 40; ++n) {
    ListCore l;
    for (int i = 0; i < n; ++i) l.sortedInsert(2 * i);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(l.find(2 * i), i);
      EXPECT_EQ(l.find(2 * i + 1), -1);
      EXPECT_EQ(l.cursorIndex(), i + 1);
    }
  }
}

TEST(ListCore, MergeSortIsStableAndInsertionSortReversesEquals) {
  // Words carry a key in the high byte and their original position in the low byte.
  auto byKey = [](uint32_t a, uint32_t b) { return static_cast<int>(a >> 8) - static_cast<int>(b >> 8); };
  const V pairs{('b' << 8) | 1, ('a' << 8) | 2, ('b' << 8) | 3};
  // The hooks are given as copy, compare and release, in that order; only the comparator is set
  // here.
  ListCore merge({nullptr, byKey, nullptr});
  ListCore insertion({nullptr, byKey, nullptr});
  for (uint32_t p : pairs) merge.addTail(p), insertion.addTail(p);
  // Merge sort keeps the two 'b' words in their original order, 1 then 3. Insertion sort puts the
  // later equal word first, 3 then 1. After sorting, the cursor is before the first element.
  merge.sort();
  insertion.insertionSort();
  EXPECT_EQ(contents(merge), (V{('a' << 8) | 2, ('b' << 8) | 1, ('b' << 8) | 3}));
  EXPECT_EQ(contents(insertion), (V{('a' << 8) | 2, ('b' << 8) | 3, ('b' << 8) | 1}));
  EXPECT_TRUE(merge.isBeforeFirst());
  EXPECT_TRUE(merge.sorted());

  // A comparator given for one sort; the previous links are rebuilt (walk backwards).
  ListCore l;
  fill(l, 37);
  // A descending comparator used for this call only. Walking back from the after-last position
  // then yields 0..36 ascending, which only works if the previous links were rebuilt to match the
  // new order.
  l.sort([](uint32_t a, uint32_t b) { return static_cast<int>(b) - static_cast<int>(a); });
  l.moveAfterLast();
  V backwards;
  for (l.movePrev(); !l.isBeforeFirst(); l.movePrev()) {
    uint32_t v;
    l.peek(&v);
    backwards.push_back(v);
  }
  V expected;
  for (uint32_t i = 0; i < 37; ++i) expected.push_back(i);
  EXPECT_EQ(backwards, expected);
  // Without an argument, sort uses the list's own ordering, which for this hookless list is
  // ascending.
  l.sort();  // the hook is back: ascending again
  EXPECT_EQ(contents(l), expected);
}

TEST(ListCore, CursorInsertionAndDeletionAtTheEnds) {
  ListCore l;
  fill(l, 3);
  uint32_t v = 0;
  // From the before-first position there is nothing to delete or read. Inserting there makes the
  // new word index 0.
  l.moveBeforeFirst();
  EXPECT_EQ(l.deleteAtCursor(), kErrDenied);
  EXPECT_EQ(l.peek(&v), kErrDenied);
  EXPECT_EQ(l.insertAtCursor(9), 0);
  EXPECT_EQ(l.cursorIndex(), 0);
  // Inserting from the after-last position appends: the list had 4 words (9,0,1,2), so 8 lands at
  // index 4.
  l.moveAfterLast();
  EXPECT_EQ(l.deleteAtCursor(), kErrDenied);
  EXPECT_EQ(l.peek(&v), kErrDenied);
  EXPECT_EQ(l.insertAtCursor(8), 0);
  EXPECT_EQ(l.cursorIndex(), 4);
  EXPECT_EQ(contents(l), (V{9, 0, 1, 2, 8}));

  // Deleting 0 from {9,0,1,2,8} leaves the cursor on 1, the word that followed, at the same index.
  ASSERT_EQ(l.deleteAt(1), 0);  // the cursor moves to the following element
  EXPECT_EQ(l.cursorIndex(), 1);
  ASSERT_EQ(l.peek(&v), 0);
  EXPECT_EQ(v, 1u);
  int32_t at = -1;
  // add appends and reports the new index through its out parameter: 4 in a list that now holds 5
  // words.
  l.add(7, &at);
  EXPECT_EQ(at, 4);
  // insertAt accepts only existing indices, so index 5 in a 5-word list is refused.
  EXPECT_EQ(l.insertAt(5, 1), kErrBadSubscript);  // appending is add/addTail
  EXPECT_EQ(l.deleteAt(5), kErrBadSubscript);
  EXPECT_EQ(contents(l), (V{9, 1, 2, 8, 7}));
}

TEST(ListCore, HooksFollowTheOwnershipRule) {
  int copies = 0;
  V released;
  // The copy hook adds 1000 and counts its calls; the release hook records each word it frees.
  ListHooks hooks{[&](uint32_t v) { ++copies; return v + 1000; }, nullptr,
                  [&](uint32_t v) { released.push_back(v); }};
  ListCore l(hooks);
  l.addTail(1);
  l.addTail(2);
  l.addTail(3);
  // Every store goes through the copy hook, so the list holds 1001, 1002 and 1003.
  EXPECT_EQ(copies, 3);
  uint32_t v = 0;
  // Reading the head copies the stored 1001 again, which gives 2001.
  ASSERT_EQ(l.head(&v), 0);  // reading by value copies
  EXPECT_EQ(v, 2001u);
  ASSERT_EQ(l.removeTail(&v), 0);  // taking out hands over the list's own copy
  EXPECT_EQ(v, 1003u);
  // The word handed out by removeTail is neither copied nor released, so the caller now owns 1003.
  EXPECT_TRUE(released.empty());
  EXPECT_FALSE(l.remove(2));  // identity: the stored word is 1002
  // remove compares stored words and releases the match, so 1002 is freed first. clear then frees
  // 1001.
  EXPECT_TRUE(l.remove(1002));
  l.clear();
  EXPECT_EQ(released, (V{1002, 1001}));
  // On an empty list, head reports the item as not found, while removeHead is denied.
  EXPECT_EQ(l.head(&v), kErrItemNotFound);
  EXPECT_EQ(l.removeHead(&v), kErrDenied);
}

TEST(ListCore, IdentityOperationsAndMoves) {
  ListCore l;
  fill(l, 5);
  l.seek(1);
  // contains leaves the cursor alone; locate moves it onto the match and returns its index.
  EXPECT_TRUE(l.contains(4));
  EXPECT_EQ(l.cursorIndex(), 1);
  EXPECT_EQ(l.locate(4), 4);
  EXPECT_EQ(l.cursorIndex(), 4);
  EXPECT_EQ(l.locate(42), -1);

  l.sort();
  // Each of these moves is a no-op: up at the first index, down at the last, to head from the
  // head, to tail from the tail, and an index that does not exist. The list therefore keeps its
  // sorted state.
  l.moveItemUp(0);
  l.moveItemDown(4);
  l.moveItemToHead(0);
  l.moveItemToTail(4);
  l.moveItemUp(42);
  EXPECT_TRUE(l.sorted());  // nothing moved
  // Trace from {0,1,2,3,4}. Moving up at 3 gives {0,1,3,2,4}. Moving down at 0 gives {1,0,3,2,4}.
  // Moving index 4 to the head gives {4,1,0,3,2}. Moving index 1 to the tail gives {4,0,3,2,1}.
  l.moveItemUp(3);
  EXPECT_FALSE(l.sorted());
  l.moveItemDown(0);
  l.moveItemToHead(4);
  l.moveItemToTail(1);
  EXPECT_EQ(contents(l), (V{4, 0, 3, 2, 1}));
  uint32_t v = 0;
  l.peek(&v);
  EXPECT_EQ(v, 1u);  // the cursor follows the moved element
  EXPECT_EQ(l.cursorIndex(), 4);
  // The cursor sits on the moved word 1 at index 4, so one step back reads 2.
  l.movePrev();
  l.peek(&v);
  EXPECT_EQ(v, 2u);

  // A deletion that leaves one element makes the list sorted again.
  ListCore two;
  two.addTail(2);
  two.addTail(1);
  EXPECT_FALSE(two.sorted());
  // One remaining element is trivially ordered, so the sorted state returns.
  two.deleteAt(0);
  EXPECT_TRUE(two.sorted());
}

TEST(ListCore, VisitMayDeleteTheElementItIsGiven) {
  ListCore l;
  fill(l, 6);
  V seen;
  // The callback removes the very element it is given, and the walk still reaches every following
  // element: all six are seen and the evens are gone.
  EXPECT_EQ(l.visit([&](uint32_t v, bool&) {
              seen.push_back(v);
              if (v % 2 == 0) l.remove(v);
            }),
            0);
  EXPECT_EQ(seen, (V{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(contents(l), (V{1, 3, 5}));
  // Setting stop ends the walk, and visit returns the index where it stopped: 5 is index 2 in
  // {1,3,5}.
  EXPECT_EQ(l.visit([](uint32_t v, bool& stop) { stop = v == 5; }), 2);
}

TEST(ListCore, ArenaCellsHoldTheWordsAndGiveOutTheirAddresses) {
  Arena arena;
  {
    // With an arena, each word lives in an arena cell whose address slotAt returns. Writes through
    // that address are what the list later reads.
    ListCore l({}, &arena);
    l.addTail(11);
    l.addTail(22);
    VmAddr slot = 0;
    ASSERT_EQ(l.slotAt(1, &slot), 0);
    ASSERT_NE(slot, 0u);
    EXPECT_EQ(arena.loadU32(slot), 22u);
    arena.storeU32(slot, 33);  // a write through the subscript
    EXPECT_EQ(contents(l), (V{11, 33}));
    // Scribbling over every cell cannot break the links.
    ASSERT_EQ(l.slotAt(0, &slot), 0);
    // The cell holds only the value word, so writing all ones into it leaves the count and the
    // order unchanged.
    arena.storeU32(slot, 0xFFFFFFFF);
    EXPECT_EQ(l.count(), 2);
    EXPECT_EQ(contents(l), (V{0xFFFFFFFF, 33}));
  }
  // Leaving the scope destroys the list and returns every arena byte.
  EXPECT_EQ(arena.bytesInUse(), 0u);  // cells are freed with the list
}

TEST(ListCore, PoolCellsAreTheValueWordsOfListNodes) {
  Arena arena;
  NodePool pool(arena, 12);
  {
    // With a pool, each node takes one pool block: three adds use three blocks, and each delete
    // frees one.
    ListCore l({}, &arena, &pool);
    for (uint32_t v : {1u, 2u, 3u}) l.addTail(v);
    EXPECT_EQ(pool.blocksInUse(), 3u);
    VmAddr slot = 0;
    ASSERT_EQ(l.slotAt(2, &slot), 0);
    // The value slot lies 8 bytes past the start of a block the pool owns.
    EXPECT_TRUE(pool.owns(slot - 8));
    EXPECT_EQ(arena.loadU32(slot), 3u);
    l.deleteAt(0);
    EXPECT_EQ(pool.blocksInUse(), 2u);
  }
  // Destroying the list returns the remaining blocks.
  EXPECT_EQ(pool.blocksInUse(), 0u);
}

TEST(ListCore, HooksCannotChangeTheListUnderTheOperationThatCalledThem) {
  ListCore* self = nullptr;
  int refused = 0;
  // Run from inside both the copy hook and the comparator, so every list operation below runs with
  // the list busy. remove reports refusal as false, clear has no result (its refusal shows in the
  // final contents), and cursor moves are allowed.
  auto meddle = [&] {
    // Everything a hostile hook could try; each change is refused, cursor moves are harmless.
    uint32_t out = 0;
    refused += self->addTail(99) == kErrDenied;
    refused += self->deleteAt(0) == kErrDenied;
    refused += self->removeHead(&out) == kErrDenied;
    refused += !self->remove(1);
    self->clear();
    self->moveBeforeFirst();
  };
  ListHooks hooks{[&](uint32_t v) { meddle(); return v; },
                  [&](uint32_t a, uint32_t b) {
                    meddle();
                    return static_cast<int>(a) - static_cast<int>(b);
                  },
                  nullptr};
  ListCore l(hooks);
  // The hooks capture self by reference, so it must be set before the first addTail calls the copy
  // hook.
  self = &l;
  l.addTail(3);
  l.addTail(1);
  l.addTail(2);
  l.seek(1);
  // Trace: {3,1,2} with 7 inserted at index 1 gives {3,7,1,2}. Sorting gives {1,2,3,7}, so 7 is
  // found at 3. Inserting 4 gives {1,2,3,4,7}: the meddling changed nothing.
  l.insertAtCursor(7);
  EXPECT_EQ(l.cursorIndex(), 1);
  l.sort();
  l.insertionSort();
  EXPECT_EQ(l.find(7), 3);
  EXPECT_EQ(l.sortedInsert(4), 0);
  EXPECT_EQ(contents(l), (V{1, 2, 3, 4, 7}));
  EXPECT_GT(refused, 0);
}
