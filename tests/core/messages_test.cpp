/*
 * Tests message objects, dispatch up the parent chain, the message queue, pulse and delay timers,
 * and the per-frame update walk, all on top of EventFixture. In these tests, journal.answer sets
 * what an object's behavior returns, journal.failing makes it raise an error, and journal.during
 * runs code inside it. Deliveries are recorded as lines, and take drains them. Without a program,
 * a send is dispatched at once; with one, messages wait for runFrameServices. Time moves only
 * through advanceMs and clock.set.
 */
#include "core/messages.h"

#include <algorithm>

#include "event_fixture.h"

using namespace vespra;
using namespace vespra::testing;

namespace {

class MessagesTest : public EventFixture {
 protected:
  // Deliveries of one frame.
  Lines frame() {
    runFrameServices(rt);
    return take();
  }
  // The line the journal records when a behavior receives a message.
  std::string delivered(ObjectHandle to, int id, const std::string& body) {
    return "behavior " + at(to) + " " + std::to_string(id) + " " + body;
  }
};

TEST_F(MessagesTest, NewMessageHoldsItsFieldsAndHangsUnderTheReceiver) {
  const ObjectHandle to = make();
  const ObjectHandle m = newMessage(rt, 5, to, 42, "hello");
  MessageFields f;
  ASSERT_TRUE(readMessage(rt, m, &f));
  EXPECT_EQ(f.timestamp, 1000u);
  EXPECT_EQ(f.sender, 5u);
  EXPECT_EQ(f.receiver, to);
  EXPECT_EQ(f.id, 42);
  EXPECT_EQ(rt.strings.get(f.body), "hello");
  // A message is created as a child of its receiver.
  EXPECT_EQ(rt.objects->parent(m), to);
  EXPECT_FALSE(readMessage(rt, to, &f));  // not a message
}

TEST_F(MessagesTest, DispatchClimbsTheParentChain) {
  const ObjectHandle top = make();
  // The chain runs leaf, disabled, middle, top. The disabled object is skipped just like middle,
  // which has no behavior.
  const ObjectHandle middle = make(top, plain);  // no behavior: passed over
  const ObjectHandle disabled = make(middle);
  const ObjectHandle leaf = make(disabled);
  rt.objects->disable(disabled);

  struct Case {
    int32_t leafAnswer;
    bool leafFails;
    Lines expected;
  };
  const Case cases[] = {
      {0, false, {delivered(leaf, 7, "x"), delivered(top, 7, "x")}},  // 0 lets the parents see it
      {1, false, {delivered(leaf, 7, "x")}},                           // non-zero: handled
      {0, true, {delivered(leaf, 7, "x")}},                            // an error stops the climb
  };
  for (const Case& c : cases) {
    journal.answer[leaf] = c.leafAnswer;
    journal.failing.clear();
    if (c.leafFails) journal.failing.insert(leaf);
    EXPECT_EQ(send(rt, 0, leaf, 7, "x"), 0u);  // without a program: dispatched at once
    EXPECT_EQ(take(), c.expected);
    // Clearing the error keeps the failure case from affecting later cases.
    rt.error.clear();
  }
  // A receiver of 0 delivers nothing.
  EXPECT_EQ(send(rt, 0, 0, 7, "x"), 0u);
  EXPECT_TRUE(take().empty());
}

TEST_F(MessagesTest, QueuedMessagesAreDispatchedOldestFirstWithThosePostedMeanwhile) {
  const ObjectHandle program = makeProgram();
  const ObjectHandle a = make(program), b = make(program);
  // A non-zero answer from the program stops each climb there, giving two lines per message.
  journal.answer[program] = 1;
  // With a program, send queues the message and returns its handle; nothing is delivered until a
  // frame runs.
  const ObjectHandle m = send(rt, 0, a, 1, "first");
  EXPECT_NE(m, 0u);
  send(rt, 0, b, 2, "second");
  journal.during[a] = [&] { send(rt, 0, b, 3, "posted while dispatching"); };
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(frame(), (Lines{delivered(a, 1, "first"), delivered(program, 1, "first"), delivered(b, 2, "second"),
                            delivered(program, 2, "second"), delivered(b, 3, "posted while dispatching"),
                            delivered(program, 3, "posted while dispatching")}));
  EXPECT_TRUE(rt.task.events.messageQueue->empty());
  // The program, a and b remain.
  EXPECT_EQ(rt.objects->liveCount(), 3u);  // every message was released and destroyed
}

TEST_F(MessagesTest, PostAddsAReferenceTheCallerKeeps) {
  const ObjectHandle program = makeProgram();
  journal.answer[program] = 1;
  const ObjectHandle m = newMessage(rt, 0, program, 9, "again");
  // Each post adds a reference, so two posts deliver twice and the caller's own reference keeps m
  // valid afterwards.
  post(rt, m);
  post(rt, m);
  EXPECT_EQ(frame(), (Lines{delivered(program, 9, "again"), delivered(program, 9, "again")}));
  EXPECT_TRUE(rt.objects->valid(m));
  rt.objects->release(m);
  // Once the caller's reference is released, the next frame destroys the message.
  frame();
  EXPECT_FALSE(rt.objects->valid(m));
}

TEST_F(MessagesTest, PulsesDelaysAndEndlessTimers) {
  const ObjectHandle program = makeProgram();
  journal.answer[program] = 1;
  pulse(rt, 0, program, 3, "pulse", 200, 3);
  delay(rt, 0, program, 1, "delay", 200);
  const ObjectHandle endless = pulse(rt, 0, program, 0, "endless", 200, 0);
  std::map<std::string, int> counts;
  // Twenty 100 ms steps cover 2000 ms. The endless pulse falls due ten times, at 200 through 2000.
  for (int step = 0; step < 20; ++step) {
    advanceMs(100);
    for (const std::string& line : frame()) ++counts[line.substr(line.rfind(' ') + 1)];
  }
  EXPECT_EQ(counts["pulse"], 3);
  EXPECT_EQ(counts["delay"], 1);
  EXPECT_EQ(counts["endless"], 9);  // the tenth, posted in the last frame, waits in the queue
  EXPECT_EQ(rt.objects->timers().count(), 1u);
  cancel(rt, endless);
  // The second cancel does not queue the final message again.
  cancel(rt, endless);  // queued once only
  advanceMs(1000);
  // The message already queued still arrives after cancel, and then nothing follows.
  EXPECT_EQ(frame(), Lines{delivered(program, 0, "endless")});
  EXPECT_TRUE(frame().empty());
  EXPECT_EQ(rt.objects->timers().count(), 0u);
  EXPECT_EQ(rt.objects->liveCount(), 1u);  // the timers' messages are gone too
}

TEST_F(MessagesTest, ATimerThatFallsBehindIsDeliveredOncePerFrameUntilItCatchesUp) {
  const ObjectHandle program = makeProgram();
  journal.answer[program] = 1;
  pulse(rt, 0, program, 4, "tick", 100, 0);  // due at 1100, 1200, ...
  advanceMs(350);                            // now 1350: three due times have passed
  std::vector<size_t> perFrame;
  for (int i = 0; i < 5; ++i) perFrame.push_back(frame().size());
  // Due times 1100, 1200 and 1300 have all passed. Frame 1 only posts, frames 2 to 4 each deliver
  // one message while posting the next, and frame 5 has nothing left.
  EXPECT_EQ(perFrame, (std::vector<size_t>{0, 1, 1, 1, 0}));  // posted in frame n, delivered in n + 1
}

TEST_F(MessagesTest, IntervalsAreClampedAndNegativeCountsScheduleNothing) {
  const ObjectHandle program = makeProgram();
  journal.answer[program] = 1;
  // A negative count returns 0 and creates no timer.
  EXPECT_EQ(pulse(rt, 0, program, 1, "never", 200, -1), 0u);
  EXPECT_EQ(rt.objects->timers().count(), 0u);
  delay(rt, 0, program, 2, "soon", 5);  // 5 ms counts as 100
  advanceMs(99);
  EXPECT_TRUE(frame().empty());
  advanceMs(1);
  // The first frame at 100 ms posts the message, and the second delivers it.
  frame();
  EXPECT_EQ(frame(), Lines{delivered(program, 2, "soon")});
}

TEST_F(MessagesTest, TimersKeepDueOrderAcrossTheClockWrap) {
  const ObjectHandle program = makeProgram();
  journal.answer[program] = 1;
  clock.set((uint64_t{0xFFFFFFFF} - 150) * 10000);  // 150 ms before the millisecond clock wraps
  // "late" falls due after the wrap and "early" before it. "early" must still come first, after
  // 200 ms, and "late" after 500.
  delay(rt, 0, program, 1, "late", 400);
  delay(rt, 0, program, 2, "early", 100);
  advanceMs(200);
  frame();
  EXPECT_EQ(frame(), Lines{delivered(program, 2, "early")});
  advanceMs(300);
  frame();
  EXPECT_EQ(frame(), Lines{delivered(program, 1, "late")});
}

TEST_F(MessagesTest, UpdatesRunDepthFirstAndSurviveChangesDuringTheWalk) {
  const ObjectHandle program = makeProgram();
  const ObjectHandle a = make(program), b = make(program), c = make(program);
  const ObjectHandle a1 = make(a), a2 = make(a);
  for (ObjectHandle h : {a, b, c, a1, a2}) rt.objects->start(h);
  // Discards the lines that start produced.
  take();
  // The walk is depth first: a, then its children a1 and a2, then b and c.
  EXPECT_EQ(frame(), (Lines{"update " + at(a), "update " + at(a1), "update " + at(a2), "update " + at(b),
                            "update " + at(c)}));

  // a1 stops its sibling a2, b releases itself and re-parents c under itself: a2 and c do not run
  // this frame; the freed b is gone by the next one.
  journal.during[a1] = [&] { rt.objects->stop(a2); };
  journal.during[b] = [&] {
    rt.objects->moveToParent(c, a);
    rt.objects->release(b);
  };
  Lines expected{"update " + at(a), "update " + at(a1), "update " + at(b)};
  Lines got = frame();
  // Only update lines are compared; other journal lines from this frame are dropped.
  got.erase(std::remove_if(got.begin(), got.end(), [](const std::string& l) { return l.rfind("update", 0) != 0; }),
            got.end());
  EXPECT_EQ(got, expected);
  // c now runs as a's child after a1, a2 stays stopped, and the released b no longer appears.
  EXPECT_EQ(frame(), (Lines{"update " + at(a), "update " + at(a1), "update " + at(c)}));

  // An update that raises an error skips its children; a loop of running children ends.
  journal.failing.insert(a);
  EXPECT_EQ(frame(), (Lines{"update " + at(a)}));
  journal.failing.clear();
  rt.error.clear();
  // Makes a a child of its own child a1, so a and a1 form a loop. runUpdate still ends after a, a1
  // and c without visiting a again.
  rt.objects->setParent(a, a1);
  rt.objects->find(a1)->entity.running().addTail(a);
  runUpdate(rt, a);
  EXPECT_EQ(take(), (Lines{"update " + at(a), "update " + at(a1), "update " + at(c)}));
}

}  // namespace
