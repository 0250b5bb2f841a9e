// stack, queue and deque: empty take-outs, growth of wrapped rings, and random operation sequences
// against a plain model.
#include <deque>
#include <random>

#include "containers_fixture.h"

namespace vespra::test {
namespace {

class RingTest : public ContainerFixture {};

// Each case builds a fresh, empty container of strings, so no earlier take-out can leave state
// behind. Taking from an empty stack, queue or deque must answer 0 and leave the error code at 0
// rather than raising an error.
TEST_F(RingTest, EmptyTakeOutsAnswerTheZeroWordWithoutError) {
  const struct { const char* cls; const char* take; } cases[] = {
      {"stack", "class:pop()"},      {"stack", "class:peek()"},      {"queue", "class:dequeue()"},
      {"queue", "class:peek()"},     {"deque", "class:popback()"},   {"deque", "class:popfront()"},
      {"deque", "class:peekback()"}, {"deque", "class:peekfront()"},
  };
  for (const auto& c : cases) {
    const ObjectHandle h = make(c.cls, kTypeString);
    EXPECT_EQ(on(h, c.take), 0) << c.cls << " " << c.take;
    EXPECT_EQ(rt.error.code, 0);
  }
}

TEST_F(RingTest, AWrappedQueueGrowsInOrder) {
  const ObjectHandle q = make("queue", kTypeInt);
  // next is the value the next enqueue adds and expected is the value the next dequeue must
  // return, so first-in-first-out order is checked across the wrap and the growth.
  int32_t next = 0, expected = 0;
  for (int i = 0; i < 16; ++i) on(q, ":enqueue(class)", {next++});
  for (int i = 0; i < 10; ++i) EXPECT_EQ(on(q, "class:dequeue()"), expected++);
  for (int i = 0; i < 10; ++i) on(q, ":enqueue(class)", {next++});  // wraps, fills, grows
  // 16 enqueued, minus 10 dequeued, plus 10 more enqueued gives 16.
  EXPECT_EQ(on(q, "int:getcount()"), 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(on(q, "class:dequeue()"), expected++);
  EXPECT_TRUE(on(q, "boolean:isempty()"));
}

TEST_F(RingTest, ADequeFilledAtTheFrontGrowsAndKeepsOrder) {
  const ObjectHandle d = make("deque", kTypeInt);
  // Pushing 0..39 at the front leaves 39 at the front and 0 at the back, so popping from the back
  // returns the values in the order they were pushed.
  for (int32_t i = 0; i < 40; ++i) on(d, ":pushfront(class)", {i});
  for (int32_t i = 0; i < 40; ++i) EXPECT_EQ(on(d, "class:popback()"), i);
}

TEST_F(RingTest, StringElementsAreCopiedInAndHandedOut) {
  const ObjectHandle s = make("stack", kTypeString);
  const uint32_t before = rt.strings.liveCount();
  on(s, ":push(class)", {text("a")});
  on(s, ":push(class)", {text("b")});
  EXPECT_EQ(takeText(on(s, "class:peek()")), "b");
  EXPECT_EQ(takeText(on(s, "class:pop()")), "b");
  // The peeked and popped copies of "b" are no longer counted once takeText has taken them.
  EXPECT_EQ(rt.strings.liveCount(), before + 3);  // two arguments and the stacked "a"
  on(s, ":clear()");
  // clear released the stored copy of "a", which leaves only the two argument strings.
  EXPECT_EQ(rt.strings.liveCount(), before + 2);
  const ObjectHandle q = make("queue", kTypeString);
  on(q, ":enqueue(class)", {text("q")});
  call("queue", ":free()", q);
  // The "q" argument adds one string; freeing the queue released its stored copy, so the count is
  // before + 2 + 1.
  EXPECT_EQ(rt.strings.liveCount(), before + 3);
  on(q, "int:getcount()");
  EXPECT_EQ(rt.error.code, kErrBadHandle) << "a freed container refuses further calls";
}

// Random pushes and pops at both ends of a deque and a queue, and on a stack, against std::deque.
TEST_F(RingTest, RandomSequencesMatchAModel) {
  // The fixed seed makes every run replay the same operation sequence.
  std::mt19937 gen(2024);
  const ObjectHandle d = make("deque", kTypeInt), q = make("queue", kTypeInt), s = make("stack", kTypeInt);
  std::deque<int32_t> md, mq, ms;
  for (int step = 0; step < 20000; ++step) {
    const int32_t v = static_cast<int32_t>(gen() % 1000);
    // Phases that mostly grow, then mostly shrink, so the rings wrap and grow many times.
    const bool grow = (step / 2500) % 2 == 0 ? gen() % 4 != 0 : gen() % 4 == 0;
    // gen() % 3 picks the container: 0 is the deque, 1 the queue, and anything else the stack.
    switch (gen() % 3) {
      case 0:
        if (grow) {
          if (gen() % 2) on(d, ":pushfront(class)", {v}), md.push_front(v);
          else on(d, ":pushback(class)", {v}), md.push_back(v);
        } else if (gen() % 2) {
          // On an empty deque, pop must answer 0 and the model stays untouched.
          ASSERT_EQ(on(d, "class:popfront()"), md.empty() ? 0 : md.front());
          if (!md.empty()) md.pop_front();
        } else {
          ASSERT_EQ(on(d, "class:popback()"), md.empty() ? 0 : md.back());
          if (!md.empty()) md.pop_back();
        }
        // Both ends and the count are compared after every operation, so a misplaced head or tail
        // after a wrap shows up at once.
        ASSERT_EQ(on(d, "class:peekfront()"), md.empty() ? 0 : md.front());
        ASSERT_EQ(on(d, "class:peekback()"), md.empty() ? 0 : md.back());
        ASSERT_EQ(on(d, "int:getcount()"), static_cast<int32_t>(md.size()));
        break;
      case 1:
        if (grow) {
          on(q, ":enqueue(class)", {v});
          mq.push_back(v);
        } else {
          ASSERT_EQ(on(q, "class:dequeue()"), mq.empty() ? 0 : mq.front());
          if (!mq.empty()) mq.pop_front();
        }
        ASSERT_EQ(on(q, "class:peek()"), mq.empty() ? 0 : mq.front());
        ASSERT_EQ(on(q, "int:getcount()"), static_cast<int32_t>(mq.size()));
        break;
      default:
        if (grow) {
          on(s, ":push(class)", {v});
          ms.push_back(v);
        } else {
          ASSERT_EQ(on(s, "class:pop()"), ms.empty() ? 0 : ms.back());
          if (!ms.empty()) ms.pop_back();
        }
        ASSERT_EQ(on(s, "class:peek()"), ms.empty() ? 0 : ms.back());
        ASSERT_EQ(on(s, "int:getcount()"), static_cast<int32_t>(ms.size()));
        break;
    }
    // The clears come at steps 4999, 9999, 14999 and 19999. Only the deque and the queue are
    // cleared; the stack keeps its contents throughout.
    if (step % 5000 == 4999) {  // clear now and then: the rings restart at index 0
      on(d, ":clear()"), md.clear();
      on(q, ":clear()"), mq.clear();
    }
    // Even pops on empty containers must leave the error code at 0.
    ASSERT_EQ(rt.error.code, 0);
  }
}

}  // namespace
}  // namespace vespra::test
