// priorityqueue and priorityqueueex against a sorted-list model in Python over random operation
// sequences, entry handles, ownership of string and object elements.
#include <random>
#include <set>
#include <sstream>

#include "containers_fixture.h"
#include "python_model.h"

namespace vespra::test {
namespace {

// Reads operations and prints what a max-priority queue answers: a sorted list is the whole model.
//   e V      enqueue V                  d   dequeue (prints the value, 0 when empty)
//   p        peek (prints, 0 when empty)  n   count
//   x ID V   enqueue V as entry ID      c ID V  entry ID's priority becomes V
//   r ID     remove entry ID
constexpr const char* kHeapModel = R"(
import sys, bisect
items = []          # ascending priorities
entry = {}          # id -> priority
out = []
for line in sys.stdin:
    op, *a = line.split()
    a = [int(x) for x in a]
    if op == 'e': bisect.insort(items, a[0])
    elif op == 'x': entry[a[0]] = a[1]; bisect.insort(items, a[1])
    elif op == 'c': items.remove(entry[a[0]]); entry[a[0]] = a[1]; bisect.insort(items, a[1])
    elif op == 'r': items.remove(entry.pop(a[0]))
    elif op == 'd':
        v = items.pop() if items else 0
        for k in [k for k, p in entry.items() if p == v]: del entry[k]
        out.append(v)
    elif op == 'p': out.append(items[-1] if items else 0)
    elif op == 'n': out.append(len(items))
print(' '.join(map(str, out)))
)";

// model feeds a batch of operation lines to kHeapModel and returns its single output line.
class PriorityQueueTest : public ContainerFixture {
 protected:
  std::string model(const std::string& ops) { return runPython(kHeapModel, ops); }
};

// Each seed runs 20000 random steps, half enqueue, three in ten dequeue and one in ten each peek
// and count; the answers are collected in got and compared with the model's line at the end.
TEST_F(PriorityQueueTest, RandomSequencesMatchTheSortedListModel) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    std::mt19937 gen(seed);
    const ObjectHandle q = make("priorityqueue", kTypeInt);
    std::ostringstream ops, got;
    for (int step = 0; step < 20000; ++step) {
      const uint32_t r = gen() % 10;
      if (r < 5) {
        // Values lie in [-1000, 1000], so about 10000 enqueues over 2001 values give many
        // duplicates.
        const auto v = static_cast<int32_t>(gen() % 2001) - 1000;  // duplicates and negatives
        ops << "e " << v << '\n';
        on(q, ":enqueue(class)", {v});
      } else if (r < 8) {
        ops << "d\n";
        got << on(q, "class:dequeue()") << ' ';
      } else if (r < 9) {
        ops << "p\n";
        got << on(q, "class:peek()") << ' ';
      } else {
        ops << "n\n";
        got << on(q, "int:getcount()") << ' ';
      }
      // Stopping at the first error keeps a failure from running through the rest of the sequence.
      ASSERT_EQ(rt.error.code, 0);
    }
    std::string expected = model(ops.str());
    std::string actual = got.str();
    // The trailing space is dropped because the model joins with single spaces and print adds the
    // newline.
    actual.pop_back();
    EXPECT_EQ(actual + '\n', expected) << "seed " << seed;
  }
}

TEST_F(PriorityQueueTest, EqualElementsAndTheEmptyQueue) {
  const ObjectHandle q = make("priorityqueue", kTypeInt);
  // Both 9s must come out before 3.
  for (int32_t v : {3, 9, 1, 9}) on(q, ":enqueue(class)", {v});
  EXPECT_EQ(on(q, "class:peek()"), 9);
  std::vector<int32_t> out;
  while (!on(q, "boolean:isempty()")) out.push_back(on(q, "class:dequeue()"));
  EXPECT_EQ(out, (std::vector<int32_t>{9, 9, 3, 1}));
  // An empty queue answers 0 for dequeue and peek alike.
  EXPECT_EQ(on(q, "class:dequeue()"), 0);
  EXPECT_EQ(on(q, "class:peek()"), 0);
  EXPECT_EQ(rt.error.code, 0) << "an empty queue answers the zero word without an error";

  const ObjectHandle f = make("priorityqueue", kTypeFloat);
  for (float v : {0.5f, 2.25f, 1.0f}) on(f, ":enqueue(class)", {floatSlot(v)});
  // fa is the float return slot; presetting -1 shows the dequeue wrote 2.25, the largest, and
  // after clear an empty dequeue writes 0.0.
  fa = -1;
  on(f, "class:dequeue()");
  EXPECT_EQ(fa, 2.25);
  on(f, ":clear()");
  fa = -1;
  on(f, "class:dequeue()");
  EXPECT_EQ(fa, 0.0);
}

TEST_F(PriorityQueueTest, StringsAreOwnedCopiesAndNullIsRefused) {
  const ObjectHandle q = make("priorityqueue", kTypeString);
  const uint32_t before = rt.strings.liveCount();
  for (const char* s : {"pear", "apple", "zebra", "fig"}) {
    const int32_t h = text(s);
    on(q, ":enqueue(class)", {h});
    rt.strings.free(static_cast<StringHandle>(h));  // the queue keeps its own copy
  }
  // A null string is refused with kErrBadItem and the count stays 4.
  on(q, ":enqueue(class)", {0});
  EXPECT_EQ(rt.error.code, kErrBadItem);
  EXPECT_EQ(on(q, "int:getcount()"), 4);
  // Strings order by their text, so "zebra" is on top, then "pear".
  EXPECT_EQ(takeText(on(q, "class:peek()")), "zebra");
  EXPECT_EQ(takeText(on(q, "class:dequeue()")), "zebra");
  EXPECT_EQ(takeText(on(q, "class:dequeue()")), "pear");
  // Two copies, "apple" and "fig", are still queued when clear runs.
  on(q, ":clear()");
  EXPECT_EQ(rt.strings.liveCount(), before) << "clear released the remaining copies";
}

TEST_F(PriorityQueueTest, ExtendedQueueWithChangingPrioritiesMatchesTheModel) {
  // Entries hold key objects; a script changes an entry's priority by changing its key, then calls
  // changepriority. Priorities are distinct, so every dequeue has one right answer.
  std::mt19937 gen(7);
  const ObjectHandle q = make("priorityqueueex", keyClass);
  // used makes every drawn priority distinct, which the model's remove-by-value needs.
  std::map<int, std::pair<int32_t, ObjectHandle>> live;  // id -> entry handle, the stored key
  std::set<int32_t> used;
  // fresh draws from [0, 1000000) until it hits a value not used before.
  auto fresh = [&] {
    int32_t p;
    do p = static_cast<int32_t>(gen() % 1000000); while (!used.insert(p).second);
    return p;
  };
  std::ostringstream ops, got;
  int nextId = 0;
  for (int step = 0; step < 20000; ++step) {
    const uint32_t r = gen() % 10;
    // Enqueueing is forced while nothing is live, so change and remove always have a target.
    if (r < 4 || live.empty()) {
      const int32_t p = fresh();
      const ObjectHandle k = key(p, 0, true);  // shared: the queue holds this very object
      // enqueue answers an entry handle, which must be nonzero.
      const int32_t h = on(q, "int:enqueue(class)", {static_cast<int32_t>(k)});
      ASSERT_NE(h, 0);
      // The test drops its reference, and the key stays reachable through live for later priority
      // changes.
      rt.objects->release(k);
      live[nextId] = {h, k};
      ops << "x " << nextId++ << ' ' << p << '\n';
    } else if (r < 7) {
      auto it = std::next(live.begin(), static_cast<long>(gen() % live.size()));
      const int32_t p = fresh();
      // The new priority is written into the key object's data in place; changepriority then tells
      // the queue.
      rt.arena.storeI32(rt.objects->data(it->second.second), p);
      on(q, ":changepriority(int)", {it->second.first});
      ops << "c " << it->first << ' ' << p << '\n';
    } else if (r < 8) {
      auto it = std::next(live.begin(), static_cast<long>(gen() % live.size()));
      on(q, ":remove(int)", {it->second.first});
      ops << "r " << it->first << '\n';
      live.erase(it);
    } else {
      // dequeue hands back the key object; its entry leaves live by matching the object handle.
      const auto o = static_cast<ObjectHandle>(on(q, "class:dequeue()"));
      got << keyOf(static_cast<int32_t>(o)) << ' ';
      for (auto it = live.begin(); it != live.end(); ++it)
        if (it->second.second == o) {
          live.erase(it);
          break;
        }
      rt.objects->release(o);  // ownership came with the dequeue
      ops << "d\n";
    }
    ASSERT_EQ(rt.error.code, 0) << "step " << step;
  }
  // A final count checks that the queue and the model hold the same number of entries.
  ops << "n\n";
  got << on(q, "int:getcount()");
  EXPECT_EQ(got.str() + '\n', runPython(kHeapModel, ops.str()));
}

// Entry handles are counted as resources; before is taken after both queues exist, so it counts
// entries only.
TEST_F(PriorityQueueTest, EntryHandlesDieWithTheirEntries) {
  const ObjectHandle q = make("priorityqueueex", kTypeInt);
  const ObjectHandle other = make("priorityqueueex", kTypeInt);
  const uint32_t before = rt.resources.liveCount();
  const int32_t a = on(q, "int:enqueue(class)", {5});
  const int32_t b = on(q, "int:enqueue(class)", {7});
  const int32_t c = on(q, "int:enqueue(class)", {6});
  const int32_t foreign = on(other, "int:enqueue(class)", {1});
  EXPECT_NE(a, b);

  on(q, ":changepriority(int)", {foreign});
  EXPECT_EQ(rt.error.code, kErrBadHandle) << "a handle of another queue";
  on(q, ":changepriority(int)", {0});
  EXPECT_EQ(rt.error.code, kErrBadHandle);

  // Removing c (priority 6) leaves b (7) on top, which the dequeue takes.
  on(q, ":remove(int)", {c});
  EXPECT_EQ(on(q, "class:dequeue()"), 7);
  on(q, ":remove(int)", {c});
  EXPECT_EQ(rt.error.code, kErrBadHandle) << "removed entry";
  on(q, ":changepriority(int)", {b});
  EXPECT_EQ(rt.error.code, kErrBadHandle) << "dequeued entry";
  EXPECT_EQ(on(q, "int:getcount()"), 1);

  on(q, ":clear()");
  on(q, ":remove(int)", {a});
  EXPECT_EQ(rt.error.code, kErrBadHandle) << "cleared entry";
  // a went with clear, so only the other queue's entry is still counted.
  EXPECT_EQ(rt.resources.liveCount(), before + 1) << "only the other queue's entry is left";
  call("priorityqueueex", ":free()", other);
  EXPECT_EQ(rt.resources.liveCount(), before);
}

TEST_F(PriorityQueueTest, ObjectElementsAreReleasedByRemoveClearAndFree) {
  const ObjectHandle q = make("priorityqueueex", sharedKeyClass);
  std::vector<ObjectHandle> keys;
  std::vector<int32_t> handles;
  for (int32_t k : {4, 8, 2}) {
    keys.push_back(key(k, 0, true));
    handles.push_back(on(q, "int:enqueue(class)", {static_cast<int32_t>(keys.back())}));
    // refs counts references beyond the test's own, so the queue holds exactly one.
    EXPECT_EQ(refs(keys.back()), 1) << "one extra reference: the queue's";
  }
  on(q, ":remove(int)", {handles[0]});
  EXPECT_EQ(refs(keys[0]), 0);
  // The extra reference keeps keys[1] alive after dequeue hands the queue's reference over,
  // leaving two.
  const ObjectHandle top = rt.objects->addRef(keys[1]);
  EXPECT_EQ(on(q, "class:dequeue()"), static_cast<int32_t>(top));
  EXPECT_EQ(refs(keys[1]), 2) << "dequeue hands the queue's reference over";
  call("priorityqueueex", ":free()", q);
  // Freeing the queue releases its reference to keys[2], the only key still queued.
  EXPECT_EQ(refs(keys[2]), 0);
}

}  // namespace
}  // namespace vespra::test
