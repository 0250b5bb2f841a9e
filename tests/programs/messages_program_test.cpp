// Script behavior and update methods reached through the message queue and the frame services.
#include <gtest/gtest.h>

#include <string>

#include "core/class_table.h"
#include "core/messages.h"
#include "core/object_store.h"
#include "program_harness.h"

namespace vespra::testing {
namespace {

// `leaf` answers 0 from behavior (the message climbs on) and counts its updates; `holder` answers 1.
// Globals: 0 leaf behaviors, 4 holder behaviors, 8 leaf updates, 12 the EventId the leaf last saw.
constexpr const char* kProgram =
    ".name test\n.source main.vss\n.globals 64\n"
    ".class leaf object 8\n.inherit\n"
    ".method \"int:behavior(message)\" leafbehavior\n"
    ".method \":update()\" leafupdate\n"
    ".endclass\n"
    ".class broken object 8\n.inherit\n"
    ".method \"int:behavior(message)\" fails\n"
    ".method \":destructor()\" fails\n"
    ".endclass\n"
    ".class holder object 8\n.inherit\n"
    ".method \"int:behavior(message)\" holderbehavior\n"
    ".endclass\n"
    ".code\n end\n"
    "leafbehavior:\n glob 0\n lda\n lib 1\n add\n glob 0\n sta\n lia 0\n ret\n"
    "holderbehavior:\n glob 4\n lda\n lib 1\n add\n glob 4\n sta\n lia 1\n ret\n"
    "fails:\n line 1, 9, 1\n lia 0\n lib 0\n div\n ret\n"
    "leafupdate:\n glob 8\n lda\n lib 1\n add\n glob 8\n sta\n ret\n";

class ScriptMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    // The main code is not run: its end would raise the stop flag, after which no frame runs.
    ASSERT_TRUE(h.load(kProgram)) << h.error();
    Runtime& rt = h.rt();
    ASSERT_NE(rt.program, 0u);
    rt.task.events.startHook = startHookRunLists;
    rt.task.events.stopHook = stopHookRunLists;
    leafClass = rt.classes->findByName("leaf");
    holderClass = rt.classes->findByName("holder");
    brokenClass = rt.classes->findByName("broken");
    ASSERT_NE(brokenClass, 0);
    ASSERT_NE(leafClass, 0);
    ASSERT_NE(holderClass, 0);
  }
  ObjectHandle make(ClassId cls, ObjectHandle parent) {
    const ObjectHandle o = h.rt().objects->create(cls);
    h.rt().objects->setParent(o, parent);
    return o;
  }

  ProgramHarness h;
  ClassId leafClass = 0, holderClass = 0, brokenClass = 0;
};

TEST_F(ScriptMessages, BehaviorsAnswerAndDisabledReceiversPassToTheirParent) {
  Runtime& rt = h.rt();
  const ObjectHandle top = make(holderClass, rt.program);
  const ObjectHandle leaf = make(leafClass, top);
  ASSERT_NE(send(rt, 0, leaf, 5, "x"), 0u);  // queued: a program runs
  EXPECT_EQ(h.global(0), 0);
  dispatchMessageQueue(rt);
  EXPECT_EQ(h.global(0), 1);  // the leaf answered 0,
  EXPECT_EQ(h.global(4), 1);  // so its parent saw the message too
  rt.objects->disable(leaf);
  send(rt, 0, leaf, 5, "x");
  dispatchMessageQueue(rt);
  EXPECT_EQ(h.global(0), 1);
  EXPECT_EQ(h.global(4), 2);
  EXPECT_TRUE(h.boxes().empty()) << h.boxes().front();
}

TEST_F(ScriptMessages, RunningObjectsAreUpdatedEachFrameUntilStopped) {
  Runtime& rt = h.rt();
  const ObjectHandle a = make(leafClass, rt.program);
  const ObjectHandle child = make(leafClass, a);
  rt.objects->start(a);
  rt.objects->start(child);
  runFrameServices(rt);
  runFrameServices(rt);
  EXPECT_EQ(h.global(8), 4);
  rt.objects->stop(child);
  runFrameServices(rt);
  EXPECT_EQ(h.global(8), 5);
  rt.objects->release(a);  // stops it: no more updates, and it is gone after the frame
  runFrameServices(rt);
  EXPECT_EQ(h.global(8), 5);
  EXPECT_FALSE(rt.objects->valid(a));
  EXPECT_TRUE(h.boxes().empty()) << h.boxes().front();
}

// A script method that fails untrapped is reported once and counts as failed for its native caller.
TEST_F(ScriptMessages, FailingScriptBehaviorStopsClimbingAndFailingDestructorKeepsTheObject) {
  Runtime& rt = h.rt();
  const ObjectHandle top = make(holderClass, rt.program);
  const ObjectHandle broken = make(brokenClass, top);
  send(rt, 0, broken, 5, "x");
  dispatchMessageQueue(rt);
  EXPECT_EQ(h.global(4), 0);  // the holder never saw it
  ASSERT_EQ(h.boxes().size(), 1u);
  EXPECT_EQ(h.boxes()[0], "Vespra Player: Error 302 in file main.vss at line 9: Division by zero error");
  rt.objects->release(broken);
  rt.objects->destroyDeferred();
  EXPECT_TRUE(rt.objects->valid(broken));  // its destructor failed: it stays
  EXPECT_EQ(h.boxes().size(), 2u);
}

}  // namespace
}  // namespace vespra::testing
