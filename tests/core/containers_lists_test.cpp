// list, singlelinklist and doublelinklist: cursor behaviour, sorted insertion, stable and insertion
// sorts, ownership, and random operation sequences against a model with a cursor.
#include <algorithm>
#include <random>

#include "collections/single_link_core.h"
#include "containers_fixture.h"

namespace vespra::test {
namespace {

class ListsTest : public ContainerFixture {};

// The two classes with a cursor; list is tested apart where it differs.
const char* const kCursorLists[] = {"singlelinklist", "doublelinklist"};

// enqueue inserts in order while the sorted flag holds. An unsorted add clears the flag, so
// enqueue then raises an error until sort sets it again. On the unsorted {1,5,5,0}, find scans and
// answers 3.
TEST_F(ListsTest, EnqueueFindAndTheSortedFlag) {
  for (const char* cls : {"list", "singlelinklist", "doublelinklist"}) {
    const ObjectHandle l = make(cls, kTypeInt);
    for (int32_t v : {5, 1, 5}) on(l, ":enqueue(class)", {v});
    EXPECT_EQ(items(l), (std::vector<int32_t>{1, 5, 5})) << cls;
    const bool isList = std::string(cls) == "list";
    // list appends with addtail; the cursor lists use add.
    on(l, isList ? ":addtail(class)" : "int:add(class)", {0});
    on(l, ":enqueue(class)", {2});
    EXPECT_EQ(rt.error.code, kErrNotSorted) << cls;
    EXPECT_EQ(on(l, "int:find(class)", {0}), 3) << cls;
    on(l, ":sort()");
    on(l, ":enqueue(class)", {2});
    EXPECT_EQ(items(l), (std::vector<int32_t>{0, 1, 2, 5, 5})) << cls;

    // A list that has only been appended to is unsorted, so find of a missing value answers -1.
    const ObjectHandle u = make(cls, kTypeInt);
    for (int32_t v : {3, 4}) on(u, isList ? ":addtail(class)" : "int:add(class)", {v});
    EXPECT_EQ(on(u, "int:find(class)", {0}), -1) << cls;
  }
}

TEST_F(ListsTest, IdentityOperationsAndTheCursor) {
  for (const char* cls : kCursorLists) {
    const ObjectHandle l = make(cls, kTypeInt);
    for (int32_t v : {7, 8, 9}) on(l, "int:add(class)", {v});
    on(l, ":movebeforefirst()");
    EXPECT_TRUE(on(l, "boolean:contains(class)", {8}));
    EXPECT_TRUE(on(l, "boolean:isbeforefirst()")) << "contains leaves the cursor";
    // locate answers the index and puts the cursor on the element found, so peek gives 8.
    EXPECT_EQ(on(l, "int:locate(class)", {8}), 1);
    EXPECT_EQ(on(l, "class:peek()"), 8) << cls;
    on(l, ":remove(class)", {8});
    EXPECT_EQ(on(l, "class:peek()"), 9) << "deletion moves the cursor to the following position";
    on(l, ":movenext()");
    EXPECT_TRUE(on(l, "boolean:isafterlast()"));
    // Past the last element there is nothing at the cursor, so both calls are denied.
    for (const char* sig : {":deleteatcursor()", "class:peek()"}) {
      on(l, sig);
      EXPECT_EQ(rt.error.code, kErrDenied) << cls << " " << sig << " after the last";
    }
    on(l, ":insertatcursor(class)", {10});  // after the last: appends
    on(l, ":movebeforefirst()");
    for (const char* sig : {":deleteatcursor()", "class:peek()"}) {
      on(l, sig);
      EXPECT_EQ(rt.error.code, kErrDenied) << cls << " " << sig << " before the first";
    }
    on(l, ":insertatcursor(class)", {6});  // before the first: at the front
    EXPECT_EQ(items(l), (std::vector<int32_t>{6, 7, 9, 10})) << cls;
    EXPECT_EQ(on(l, "class:first()"), 6);
    EXPECT_EQ(on(l, "class:last()"), 10);
    EXPECT_EQ(on(l, "class:peek()"), 10) << "last() moves the cursor";
  }
}

// moveitemup and moveitemdown pick the element by value, not by index.
TEST_F(ListsTest, MovesOfIdentifiedElements) {
  const ObjectHandle l = make("list", kTypeInt);
  for (int32_t v : {1, 2}) on(l, ":enqueue(class)", {v});
  // Both moves are no-ops at the ends, so the sorted flag survives and the next enqueue works.
  on(l, ":moveitemup(class)", {1});    // first already
  on(l, ":moveitemdown(class)", {2});  // last already
  on(l, ":enqueue(class)", {3});
  EXPECT_EQ(rt.error.code, 0) << "a move that moved nothing keeps the sorted flag";
  // Moving 1 down swaps it with its follower, giving {2,1,3}, and clears the sorted flag.
  on(l, ":moveitemdown(class)", {1});
  EXPECT_EQ(items(l), (std::vector<int32_t>{2, 1, 3}));
  on(l, ":enqueue(class)", {4});
  EXPECT_EQ(rt.error.code, kErrNotSorted);
  // Traced: {2,1,3} → 2 to the tail {1,3,2} → 3 to the head {3,1,2} → 2 up {3,2,1}.
  on(l, ":moveitemtotail(class)", {2});
  on(l, ":moveitemtohead(class)", {3});
  on(l, ":moveitemup(class)", {2});
  EXPECT_EQ(items(l), (std::vector<int32_t>{3, 2, 1}));
  EXPECT_EQ(on(l, "class:gethead()"), 3);
  EXPECT_EQ(on(l, "class:removetail()"), 1);
  on(l, ":clear()");
  // An empty list raises different codes: removehead is denied, while gettail reports item not
  // found.
  on(l, "class:removehead()");
  EXPECT_EQ(rt.error.code, kErrDenied);
  on(l, "class:gettail()");
  EXPECT_EQ(rt.error.code, kErrItemNotFound);
  on(l, ":insert(int,class)", {0, 1});
  EXPECT_EQ(rt.error.code, kErrBadSubscript) << "inserting at the count is addtail's job";
}

TEST_F(ListsTest, RemovedStringsKeepTheirText) {
  const ObjectHandle l = make("list", kTypeString);
  const uint32_t before = rt.strings.liveCount();
  on(l, ":addtail(class)", {text("first")});
  on(l, ":addtail(class)", {text("second")});
  // removehead hands its copy to the caller, and takeText reads that copy.
  EXPECT_EQ(takeText(on(l, "class:removehead()")), "first");
  EXPECT_EQ(texts(l), (std::vector<std::string>{"second"}));
  // free releases the list's remaining copy, so only the two argument strings stay live.
  call("list", ":free()", l);
  EXPECT_EQ(rt.strings.liveCount(), before + 2);  // the two arguments only
}

// Merge sort keeps equal elements in order; insertion sort reverses them.
TEST_F(ListsTest, StableAndInsertionSortsOfEqualKeys) {
  // Shared keys have no clone method, so the list holds references to the caller's objects.
  // Ordered by key, merge sort gives a2, b1, b3 (tags 2,1,3) and insertion sort gives a2, b3, b1
  // (tags 2,3,1).
  for (const char* cls : kCursorLists) {
    for (const char* sortSig : {":sort()", ":insertionsort()"}) {
      const ObjectHandle l = make(cls, sharedKeyClass);
      const int32_t b1 = static_cast<int32_t>(key('b', 1, true));
      const int32_t a2 = static_cast<int32_t>(key('a', 2, true));
      const int32_t b3 = static_cast<int32_t>(key('b', 3, true));
      for (int32_t o : {b1, a2, b3}) on(l, "int:add(class)", {o});
      on(l, sortSig);
      // Either sort leaves the cursor before the first element.
      EXPECT_TRUE(on(l, "boolean:isbeforefirst()"));
      std::vector<int32_t> tags;
      for (int32_t o : items(l)) tags.push_back(tagOf(o));
      const bool merge = std::string(sortSig) == ":sort()";
      const std::vector<int32_t> expected = merge ? std::vector<int32_t>{2, 1, 3} : std::vector<int32_t>{2, 3, 1};
      EXPECT_EQ(tags, expected) << cls << sortSig;
      call(cls, ":free()", l);
      // After free, every reference the list took has been given back.
      for (int32_t o : {b1, a2, b3}) EXPECT_EQ(refs(static_cast<ObjectHandle>(o)), 0) << "references given back";
    }
  }
}

TEST_F(ListsTest, SubscriptAndEnumerationMoveTheCursor) {
  const ObjectHandle l = make("doublelinklist", kTypeInt);
  for (int32_t v = 0; v < 100; ++v) on(l, "int:add(class)", {v});
  // A subscript read moves the cursor to that index, so peek then gives 70.
  EXPECT_EQ(rt.arena.loadI32(slot(l, 70)), 70);
  EXPECT_EQ(on(l, "class:peek()"), 70);
  // Index 100 is one past the last of the hundred elements.
  EXPECT_EQ(slot(l, 100), 0u);
  EXPECT_EQ(rt.error.code, kErrBadSubscript);
  const std::vector<int32_t> all = items(l);
  EXPECT_EQ(all.size(), 100u);
  // The enumeration leaves the cursor on the last element.
  EXPECT_EQ(on(l, "class:peek()"), 99);
}

// The single-link core against a vector with a cursor; its own invariant check after every step.
TEST(SingleLinkCore, RandomOperationsKeepLinksCountAndCursor) {
  // The fixed seed makes the sequence the same on every run. In the model, a cursor of -1 is
  // before the first element and n is after the last.
  std::mt19937 gen(99);
  SingleLinkCore core;
  std::vector<uint32_t> model;
  int32_t cursor = -1;
  for (int step = 0; step < 20000; ++step) {
    const uint32_t v = gen() % 50;
    const int32_t n = static_cast<int32_t>(model.size());
    switch (gen() % 9) {
      // add appends, reports the new index n and puts the cursor on the new element.
      case 0: {
        int32_t at = -1;
        ASSERT_EQ(core.add(v, &at), 0);
        model.push_back(v);
        cursor = at;
        ASSERT_EQ(at, n);
        break;
      }
      case 1: {
        // i runs from -1 to n, but only 0..n-1 is accepted; insertAt never appends, and on success
        // the cursor moves to the inserted element.
        const int32_t i = static_cast<int32_t>(gen() % (n + 2)) - 1;
        const int32_t e = core.insertAt(i, v);
        if (i < 0 || i >= n) {
          ASSERT_EQ(e, kErrBadSubscript);
        } else {
          model.insert(model.begin() + i, v);
          cursor = i;
        }
        break;
      }
      case 2:
        // From before the first element, insertAtCursor inserts at the front. Otherwise the new
        // element takes the cursor's index, so the cursor index is unchanged and now names the new
        // element.
        if (cursor < 0) cursor = 0;
        ASSERT_EQ(core.insertAtCursor(v), 0);
        model.insert(model.begin() + cursor, v);
        break;
      case 3: {
        uint32_t w = 0;
        // Outside the elements the delete is denied. After a delete the index is unchanged, so the
        // cursor lands on the following element or after the last.
        const int32_t e = core.deleteAtCursor(&w);
        if (cursor < 0 || cursor >= n) {
          ASSERT_EQ(e, kErrDenied);
        } else {
          ASSERT_EQ(w, model[cursor]);
          model.erase(model.begin() + cursor);
        }
        break;
      }
      case 4:
        // moveNext stops at n, the position after the last element.
        if (cursor < n) ++cursor;
        core.moveNext();
        break;
      case 5:
        core.moveBeforeFirst();
        cursor = -1;
        break;
      case 6: {
        // locate finds the first equal element and moves the cursor there only when it finds one.
        const int32_t i = core.locate(v);
        const auto it = std::find(model.begin(), model.end(), v);
        ASSERT_EQ(i, it == model.end() ? -1 : static_cast<int32_t>(it - model.begin()));
        if (i >= 0) cursor = i;
        break;
      }
      case 7:
        // Either sort must give the sorted order and leave the cursor before the first element.
        if (gen() % 2) {
          core.sort();
        } else {
          core.insertionSort();
        }
        std::sort(model.begin(), model.end());
        cursor = -1;
        break;
      default: {
        // valueAt moves the cursor to a valid i; i == n is refused.
        const int32_t i = static_cast<int32_t>(gen() % (n + 1));
        uint32_t w = 0;
        if (i < n) {
          ASSERT_EQ(core.valueAt(i, &w), 0);
          ASSERT_EQ(w, model[i]);
          cursor = i;
        } else {
          ASSERT_EQ(core.valueAt(i, &w), kErrBadSubscript);
        }
        break;
      }
    }
    // Clearing past 300 elements keeps the model small; it also resets the cursor.
    if (model.size() > 300) {
      core.clear();
      model.clear();
      cursor = -1;
    }
    // consistent is the core's own check of its links. The count, cursor and full word sequence
    // must match the model after every step.
    ASSERT_TRUE(core.consistent()) << "step " << step;
    ASSERT_EQ(core.count(), static_cast<int32_t>(model.size()));
    ASSERT_EQ(core.cursorIndex(), cursor) << "step " << step;
    ASSERT_EQ(core.words(), model);
  }
}

// The cursor classes through their bindings against a vector with a cursor and a sorted flag.
TEST_F(ListsTest, RandomSequencesMatchAModel) {
  for (const char* cls : kCursorLists) {
    const bool doubly = std::string(cls) == "doublelinklist";
    // The same seed is used for each class. sorted models the flag that enqueue checks.
    std::mt19937 gen(5);
    const ObjectHandle l = make(cls, kTypeInt);
    std::vector<int32_t> model;
    int32_t cursor = -1;
    bool sorted = true;
    // A list of zero or one element counts as sorted again after a delete.
    auto afterDelete = [&] { if (model.size() <= 1) sorted = true; };
    for (int step = 0; step < 6000; ++step) {
      const int32_t v = static_cast<int32_t>(gen() % 40);
      const int32_t n = static_cast<int32_t>(model.size());
      const int op = static_cast<int>(gen() % 13);
      switch (op) {
        case 0:
          ASSERT_EQ(on(l, "int:add(class)", {v}), n);
          model.push_back(v), cursor = n, sorted = false;
          break;
        case 1: {
          const int32_t i = static_cast<int32_t>(gen() % (n + 1));
          on(l, ":insert(int,class)", {i, v});
          // insert at the count is refused and changes nothing.
          if (i == n) {
            ASSERT_EQ(rt.error.code, kErrBadSubscript);
          } else {
            model.insert(model.begin() + i, v), cursor = i, sorted = false;
          }
          break;
        }
        case 2: {
          const int32_t i = static_cast<int32_t>(gen() % (n + 1));
          on(l, ":delete(int)", {i});
          if (i == n) {
            ASSERT_EQ(rt.error.code, kErrBadSubscript);
          } else {
            // delete(i) leaves the cursor at i, now on the following element.
            model.erase(model.begin() + i), cursor = i, afterDelete();
          }
          break;
        }
        case 3:
          on(l, ":insertatcursor(class)", {v});
          if (cursor < 0) cursor = 0;
          model.insert(model.begin() + cursor, v);
          break;
        case 4:
          on(l, ":deleteatcursor()");
          if (cursor < 0 || cursor >= n) {
            ASSERT_EQ(rt.error.code, kErrDenied);
          } else {
            model.erase(model.begin() + cursor), afterDelete();
          }
          break;
        case 5:
          on(l, ":movenext()");
          if (cursor < n) ++cursor;
          break;
        case 6:
          if (doubly) {
            // Only doublelinklist steps back; for singlelinklist this case resets to before the
            // first element instead.
            on(l, ":moveprev()");
            if (cursor >= 0) --cursor;
          } else {
            on(l, ":movebeforefirst()");
            cursor = -1;
          }
          break;
        case 7:
          if (doubly) {
            on(l, ":moveafterlast()");
            cursor = n;
          }
          break;
        case 8: {
          // When unsorted, find answers the first match. When sorted, it may answer any equal
          // element, so only the value is checked. A miss on a sorted list puts the cursor where
          // the value would go; a miss on an unsorted one leaves it.
          const int32_t i = on(l, "int:find(class)", {v});
          if (i >= 0) {
            ASSERT_EQ(model[i], v);
            if (!sorted) {
              ASSERT_EQ(i, std::find(model.begin(), model.end(), v) - model.begin());
            }
            cursor = i;
          } else {
            ASSERT_EQ(std::count(model.begin(), model.end(), v), 0);
            if (sorted) cursor = static_cast<int32_t>(std::lower_bound(model.begin(), model.end(), v) - model.begin());
          }
          break;
        }
        case 9:
          on(l, ":enqueue(class)", {v});
          if (!sorted) {
            ASSERT_EQ(rt.error.code, kErrNotSorted);
          } else {
            model.insert(std::lower_bound(model.begin(), model.end(), v), v);
            // The model cannot know which of several equal elements enqueue went before, so the
            // cursor is reset to keep it in step.
            ASSERT_EQ(on(l, "class:peek()"), v);  // the new element is the cursor
            on(l, ":movebeforefirst()");          // which equal one it went before is not fixed
            cursor = -1;
          }
          break;
        case 10:
          on(l, gen() % 2 ? ":sort()" : ":insertionsort()");
          std::sort(model.begin(), model.end()), cursor = -1, sorted = true;
          break;
        case 11: {
          const int32_t i = on(l, "int:locate(class)", {v});
          const auto it = std::find(model.begin(), model.end(), v);
          ASSERT_EQ(i, it == model.end() ? -1 : static_cast<int32_t>(it - model.begin()));
          if (i >= 0) cursor = i;
          break;
        }
        default:
          on(l, ":remove(class)", {v});
          if (auto it = std::find(model.begin(), model.end(), v); it != model.end()) {
            cursor = static_cast<int32_t>(it - model.begin());
            model.erase(it), afterDelete();
          }
          break;
      }
      // These four operations can rightly raise an error; every other one must leave the code at
      // 0.
      if (op != 1 && op != 2 && op != 4 && op != 9) {
        ASSERT_EQ(rt.error.code, 0) << cls << " op " << op;
      }
      // Clearing past 200 elements bounds the list and restores the sorted flag and the
      // before-first cursor.
      if (model.size() > 200) on(l, ":clear()"), model.clear(), cursor = -1, sorted = true;
      const int32_t count = static_cast<int32_t>(model.size());
      ASSERT_EQ(on(l, "int:getcount()"), count);
      ASSERT_EQ(on(l, "boolean:isbeforefirst()") != 0, cursor < 0) << cls << " step " << step;
      ASSERT_EQ(on(l, "boolean:isafterlast()") != 0, cursor >= count) << cls << " step " << step;
      if (cursor >= 0 && cursor < count) {
        ASSERT_EQ(on(l, "class:peek()"), model[cursor]) << cls << " step " << step;
      }
      // The full enumeration runs only every 50 steps, because it moves the cursor.
      if (step % 50 == 0) {
        ASSERT_EQ(items(l), model) << cls << " step " << step;
        if (count) cursor = count - 1;  // the enumeration leaves the cursor on the last element
      }
    }
  }
}

}  // namespace
}  // namespace vespra::test
