// Calls: script methods, native and latent routines, call-mode runs, nesting, the time slice.
#include <gtest/gtest.h>

#include <string>

#include "core/class_table.h"
#include "core/interpreter.h"
#include "core/native.h"
#include "core/object_store.h"
#include "platform/clock.h"
#include "program_harness.h"

namespace vespra::testing {
namespace {

// A script class `probe` whose method 4 the tests bind to a native routine of their own:
//   4 ":hook()"   native (bound by the test)
//   5 "int:m()"   script code at label m
//   6 ":none()"   an entry of no kind
// The code starts with `jmp main`, so the label `method` (any test's call-mode entry) is codeBase + 8.
std::string program(std::string_view methodBody, std::string_view mainBody) {
  return std::string(
             ".name test\n.source main.vss\n.globals 64\n"
             ".class probe object 8\n.inherit\n"
             ".method \":hook()\" native\n"
             ".method \"int:m()\" m\n"
             ".method \":none()\" words 3 0 0 0 0 0\n"
             ".endclass\n"
             ".code\n jmp main\nmethod:\n") +
         std::string(methodBody) +
         "\nm: field 0\n lda\n ret\n"
         "main:\n" +
         std::string(mainBody);
}

constexpr int kHook = 4;

void bindHook(ProgramHarness& h, NativeHandler routine, bool latent = false) {
  ClassRecord* c = h.rt().classes->get(h.rt().classes->findByName("probe"));
  ASSERT_NE(c, nullptr);
  MethodEntry& e = c->methods[kHook];
  e.kind = kHandlerNative;
  e.handler = NativeRoutineTable::instance().indexOf(routine);
  e.latent = latent ? 1 : 0;
}

VmAddr methodAddress(ProgramHarness& h) { return h.rt().task.codeBase + 8; }

struct Counts {
  int calls = 0;
  int callbacks = 0;
  int depth = 0;
  int deepest = 0;
};
Counts counts;

TEST(Calls, NativeWithoutResultLeavesTheReceiverInIA) {
  ProgramHarness h;
  ASSERT_TRUE(h.load(program(" ret", " new probe\n glob 0\n sta\n ncall 4\n glob 4\n sta\n end\n")))
      << h.error();
  bindHook(h, [](NativeCall&) { return 0; });
  h.run();
  EXPECT_NE(h.global(0), 0);
  EXPECT_EQ(h.global(4), h.global(0));
}

TEST(Calls, NativeSeesArgumentsFromTheTopAndItsErrorsAreRaised) {
  ProgramHarness h;
  ASSERT_TRUE(h.load(program(" ret",
                             " line 0 3 1\n lia 20\n pusha\n lia 10\n pusha\n new probe\n ncall 4\n"
                             " glob 0\n sta\n end\n")))
      << h.error();
  bindHook(h, [](NativeCall& c) {
    // argument 1 is the top of the stack: the last pushed
    c.returnInt(c.intArg(1) - c.intArg(2));
    c.raise(kErrBadSubscript);
    return 0;
  });
  h.run();
  ASSERT_EQ(h.boxes().size(), 1u);
  EXPECT_EQ(h.boxes()[0], "Vespra Player: Error 104 in file main.vss at line 3: Bad subscript error");
  EXPECT_EQ(h.global(0), 0);  // the program ended at the call
}

TEST(Calls, ScriptMethodsThroughEveryCallForm) {
  // m() answers the first field of its SELF; callx with class 0 gives no SELFDATA, so it reads address 0.
  ProgramHarness h;
  ASSERT_TRUE(h.load(program(" ret",
                             " new probe\n glob 0\n sta\n"
                             " glob 0\n ref 0\n lia 9\n sta\n"  // field 0 of the probe = 9
                             " glob 0\n lda\n dcall 5\n glob 4\n sta\n"
                             " glob 0\n lda\n scall probe 5\n glob 8\n sta\n"
                             " glob 0\n lda\n call m\n glob 12\n sta\n"
                             " glob 0\n lda\n callx probe m\n glob 16\n sta\n"
                             " glob 0\n lda\n callx 0 m\n glob 20\n sta\n"
                             " lia 3\n glob 0\n lda\n dcall 6\n glob 24\n sta\n"  // no kind: no call
                             " end\n")))
      << h.error();
  h.run();
  EXPECT_TRUE(h.boxes().empty()) << h.boxes().front();
  EXPECT_EQ(h.global(4), 9);
  EXPECT_EQ(h.global(8), 9);
  EXPECT_EQ(h.global(12), 9);
  EXPECT_EQ(h.global(16), 9);
  EXPECT_EQ(h.global(20), 0);
  EXPECT_EQ(h.global(24), h.global(0));  // IA still the receiver
}

TEST(Objects, AdoptTakesSelfAndReparentTakesSelfsParent) {
  // main: P = new probe, adopted by the program; then P's method makes Q and moves it under P's parent.
  ProgramHarness h;
  ASSERT_TRUE(h.load(program(" new probe\n glob 4\n sta\n reparent\n ret",
                             " new probe\n adopt\n glob 0\n sta\n glob 0\n lda\n call method\n end\n")))
      << h.error();
  h.run();
  const ObjectStore& objects = *h.rt().objects;
  EXPECT_EQ(objects.parent(static_cast<ObjectHandle>(h.global(0))), h.program());
  EXPECT_EQ(objects.parent(static_cast<ObjectHandle>(h.global(4))), h.program());
}

int32_t latentRoutine(NativeCall& c) {
  if (++counts.calls < 3) return kLatentWaiting;
  c.returnInt(77);
  return 0;
}

void countingCallback(Runtime&, ObjectHandle) { ++counts.callbacks; }

TEST(Calls, LatentCallRepeatsWithTheFrameStepBetween) {
  for (const char* call : {" lcall 4\n", " dcall 4\n", " slcall probe 4\n"}) {
    SCOPED_TRACE(call);
    ProgramHarness h;
    ASSERT_TRUE(h.load(program(" ret", std::string(" new probe\n") + call + " glob 0\n sta\n end\n")))
        << h.error();
    bindHook(h, latentRoutine, /*latent=*/true);
    h.rt().task.callback = countingCallback;
    counts = {};
    h.run();
    EXPECT_EQ(counts.calls, 3);
    EXPECT_EQ(counts.callbacks, 2);
    EXPECT_EQ(h.global(0), 77);
    EXPECT_EQ(h.rt().task.flags & kTaskLatentWaiting, 0u);
  }
}

TEST(Calls, StopFlagDuringALatentWaitLeavesIPOnTheCall) {
  ProgramHarness h;
  ASSERT_TRUE(h.load(program(" ret", " new probe\n lcall 4\n glob 0\n sta\n end\n"))) << h.error();
  bindHook(h, [](NativeCall&) { return kLatentWaiting; });
  h.rt().task.callback = [](Runtime& rt, ObjectHandle) { rt.stopFlag = true; };
  h.run();
  EXPECT_FALSE(h.ended());
  EXPECT_EQ(h.rt().arena.loadI32(h.rt().task.ip), 155);  // still on the latent call
  EXPECT_NE(h.rt().task.flags & kTaskLatentWaiting, 0u);
}

TEST(Calls, LatentCallInCallModeIsAnError) {
  ProgramHarness h;
  ASSERT_TRUE(h.load(program(" line 0 4 1\n new probe\n lcall 4\n lia 6\n ret", " end\n"))) << h.error();
  bindHook(h, latentRoutine, true);
  counts = {};
  EXPECT_NE(run(h.rt(), h.program(), methodAddress(h), 0, 0), 6);  // the run ended at the call
  EXPECT_EQ(counts.calls, 0);
  ASSERT_EQ(h.boxes().size(), 1u);
  EXPECT_EQ(h.boxes()[0], "Vespra Player: Error 304 in file main.vss at line 4: Latent function error");
}

TEST(Calls, CallModeReturnsIAAndAnErrorOnlyEndsThatRun) {
  ProgramHarness h;
  ASSERT_TRUE(h.load(program(" lia 41\n inca\n ret", " lia 1\n glob 0\n sta\n end\n"))) << h.error();
  EXPECT_EQ(run(h.rt(), h.program(), methodAddress(h), 0, 0), 42);

  // With the caller's stack: arguments at slots 1.., the first nearest the header (FP - 4).
  ProgramHarness h2;
  ASSERT_TRUE(h2.load(program(" local -4\n lda\n local -5\n ldb\n sub\n ret", " end\n"))) << h2.error();
  const VmAddr stack2 = h2.rt().arena.allocate(4 * kStackSlots);
  h2.rt().arena.storeI32(stack2 + 4, 30);  // second argument
  h2.rt().arena.storeI32(stack2 + 8, 12);  // first argument
  EXPECT_EQ(run(h2.rt(), h2.program(), h2.rt().task.codeBase + 8, stack2, 2), 12 - 30);

  // An untrapped error in a call-mode run reports and returns; the main code still runs after it.
  ProgramHarness h3;
  ASSERT_TRUE(h3.load(program(" lia 1\n lib 0\n div\n ret", " lia 1\n glob 0\n sta\n end\n"))) << h3.error();
  run(h3.rt(), h3.program(), h3.rt().task.codeBase + 8, 0, 0);
  EXPECT_EQ(h3.boxes().size(), 1u);
  h3.run();
  EXPECT_EQ(h3.global(0), 1);
  EXPECT_FALSE(h3.trap().present);  // the call-mode exception was released, not trapped
}

int32_t reenterRoutine(NativeCall& c) {
  ++counts.depth;
  counts.deepest = std::max(counts.deepest, counts.depth);
  run(c.rt, c.self, c.rt.task.codeBase + 8, 0, 0);
  --counts.depth;
  return 0;
}

TEST(Calls, NestedCallModeRunsAreBounded) {
  // method: calls the native hook on a probe, which runs method again, and so on.
  ProgramHarness h;
  ASSERT_TRUE(h.load(program(" new probe\n ncall 4\n ret", " new probe\n ncall 4\n lia 1\n glob 0\n sta\n end\n")))
      << h.error();
  bindHook(h, reenterRoutine);
  counts = {};
  h.run();
  EXPECT_EQ(counts.deepest, kMaxNestedRuns);
  ASSERT_EQ(h.boxes().size(), 1u);
  EXPECT_NE(h.boxes()[0].find("Error 300"), std::string::npos);
  EXPECT_NE(h.boxes()[0].find("Stack overflow error"), std::string::npos);
  EXPECT_EQ(h.global(0), 1);  // the main task went on
}

// As reenterRoutine, with a native frame deep enough that the C stack runs short long before the
// count does.
int32_t deepFrameRoutine(NativeCall& c) {
  volatile char frame[128 << 10];
  frame[0] = 1;
  frame[sizeof frame - 1] = 1;
  ++counts.depth;
  counts.deepest = std::max(counts.deepest, counts.depth);
  run(c.rt, c.self, c.rt.task.codeBase + 8, 0, 0);
  --counts.depth;
  return frame[0] + frame[sizeof frame - 1] - 2;
}

TEST(Calls, NestedRunsStopWhileTheCStackHasRoomLeft) {
  ProgramHarness h;
  ASSERT_TRUE(h.load(program(" new probe\n ncall 4\n ret", " new probe\n ncall 4\n lia 1\n glob 0\n sta\n end\n")))
      << h.error();
  bindHook(h, deepFrameRoutine);
  counts = {};
  h.run();
  EXPECT_GT(counts.deepest, 4);
  EXPECT_LT(counts.deepest, kMaxNestedRuns);  // the stack room, not the count, ended it
  ASSERT_EQ(h.boxes().size(), 1u);
  EXPECT_NE(h.boxes()[0].find("Error 300"), std::string::npos);
  EXPECT_EQ(h.global(0), 1);
}

// A counter that moves 0.5 ms every time it is read.
struct SteppingCounter : platform::Counter {
  uint64_t now = 0;
  uint64_t ticks() override { return now += 5000; }
  uint64_t frequency() override { return 10000000; }
};

TEST(TimeSlice, TightLoopStillRunsTheFrameStepAndStopsAtAMarker) {
  SteppingCounter clock;
  platform::setCounter(&clock);
  ProgramHarness h;
  ASSERT_TRUE(h.load(program(" ret", "loop: line 0 2 1\n lia 1\n glob 0\n ldb\n add\n sta\n yield\n jmp loop\n")))
      << h.error();
  h.rt().task.callback = [](Runtime& rt, ObjectHandle) {
    if (++counts.callbacks == 3) rt.stopFlag = true;
  };
  counts = {};
  h.run();
  platform::setCounter(nullptr);
  EXPECT_EQ(counts.callbacks, 3);
  EXPECT_FALSE(h.ended());
  EXPECT_EQ(h.rt().arena.loadI32(h.rt().task.ip), 1);  // held on the line marker
  EXPECT_GT(h.global(0), 3);
}

TEST(TimeSlice, YieldInCallModeDoesNothing) {
  SteppingCounter clock;
  platform::setCounter(&clock);
  ProgramHarness h;
  ASSERT_TRUE(h.load(program(" lia 100000\nl: yield\n deca\n jnz l\n lia 5\n ret", " end\n"))) << h.error();
  h.rt().task.callback = countingCallback;
  counts = {};
  EXPECT_EQ(run(h.rt(), h.program(), methodAddress(h), 0, 0), 5);
  platform::setCounter(nullptr);
  EXPECT_EQ(counts.callbacks, 0);
}

TEST(Calls, InstructionBudgetStopsARunawayLoop) {
  // A jump to itself, and a string literal whose padded count (-12) steps back onto itself.
  for (const char* loop : {"l: jmp l\n", " .word 134 0 -12\n"}) {
    SCOPED_TRACE(loop);
    ProgramHarness h;
    ASSERT_TRUE(h.load(program(" ret", loop))) << h.error();
    setInstructionBudget(10000);
    h.run();
    setInstructionBudget(UINT64_MAX);
    EXPECT_TRUE(h.rt().stopFlag);
    EXPECT_FALSE(h.ended());
  }
}

}  // namespace
}  // namespace vespra::testing
