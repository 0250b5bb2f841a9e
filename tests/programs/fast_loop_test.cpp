// The decoded fast loop against the plain loop: the same program run both ways must leave exactly the
// same state behind (globals, saved IP, stack, boxes, trap), including when a script rewrites its own
// code while the fast loop is running it.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "core/interpreter.h"
#include "core/native.h"
#include "core/object_store.h"
#include "core/opcodes.h"
#include "core/runtime.h"
#include "program_harness.h"

namespace vespra::testing {
namespace {

// The portable build (switch dispatch) has no fast loop: it runs the plain loop only.
#if defined(__GNUC__) && !defined(VESPRA_SWITCH_DISPATCH)
constexpr bool kFastLoopBuilt = true;
#else
constexpr bool kFastLoopBuilt = false;
#endif

std::string program(std::string_view code) {
  return std::string(".name test\n.source main.vss\n.globals 64\n.code\n") + std::string(code);
}

struct Outcome {
  std::vector<int32_t> globals;
  std::vector<std::string> boxes;
  std::vector<int32_t> stack;  // the first slots of the value stack, above SP included
  uint32_t ip = 0;  // saved IP as an offset into the code (0 once ended)
  int32_t sp = 0, ia = 0, ib = 0;
  uint32_t fa = 0, fb = 0;  // as single-precision bits (a NaN equals itself)
  uint32_t ar = 0;
  int32_t trapCode = 0, trapLine = 0;
  bool stopped = false;
  uint64_t stretches = 0;  // straight stretches decoded into the register form
  bool decoded = false;     // whether this build has the fast loop at all (not with switch dispatch)
};

void expectSame(const Outcome& fast, const Outcome& plain) {
  EXPECT_EQ(fast.globals, plain.globals);
  EXPECT_EQ(fast.boxes, plain.boxes);
  EXPECT_EQ(fast.stack, plain.stack);
  EXPECT_EQ(fast.ip, plain.ip);
  EXPECT_EQ(fast.sp, plain.sp);
  EXPECT_EQ(fast.ia, plain.ia);
  EXPECT_EQ(fast.ib, plain.ib);
  EXPECT_EQ(fast.fa, plain.fa);
  EXPECT_EQ(fast.fb, plain.fb);
  EXPECT_EQ(fast.ar, plain.ar);
  EXPECT_EQ(fast.trapCode, plain.trapCode);
  EXPECT_EQ(fast.trapLine, plain.trapLine);
  EXPECT_EQ(fast.stopped, plain.stopped);
}

class FastLoopSetting {
 public:
  explicit FastLoopSetting(bool on) { setFastLoop(on); }
  ~FastLoopSetting() { setFastLoop(true); }
};

// Runs the program in a fresh run time with the fast loop on or off; `prepare` may bind natives.
template <typename Prepare>
Outcome runWith(bool fast, const std::string& text, uint64_t budget, Prepare prepare) {
  const FastLoopSetting setting(fast);
  ProgramHarness h;
  Outcome o;
  if (!h.load(text)) {
    ADD_FAILURE() << h.error();
    return o;
  }
  prepare(h);
  setInstructionBudget(budget);
  h.run();
  setInstructionBudget(UINT64_MAX);
  for (uint32_t offset = 0; offset < 64; offset += 4) o.globals.push_back(h.global(offset));
  o.boxes = h.boxes();
  const TaskState& t = h.rt().task;
  for (uint32_t slot = 0; slot < 64; ++slot) o.stack.push_back(h.rt().arena.loadI32(t.stack + 4 * slot));
  o.ip = t.ip ? t.ip - t.codeBase : 0;
  o.sp = t.sp;
  o.ia = t.ia;
  o.ib = t.ib;
  o.fa = std::bit_cast<uint32_t>(static_cast<float>(t.fa));
  o.fb = std::bit_cast<uint32_t>(static_cast<float>(t.fb));
  o.ar = t.ar;
  o.trapCode = h.trap().code;
  o.trapLine = h.trap().line;
  o.stopped = h.rt().stopFlag;
  o.stretches = h.rt().fast.registerStretches();
  o.decoded = h.rt().fast.hasHandlers();
  return o;
}

// A script class `probe` whose method 4 runs a native routine of the test.
std::string withProbeClass(std::string text) {
  text.insert(text.find(".code"), ".class probe object 8\n.inherit\n.method \":hook()\" native\n.endclass\n");
  return text;
}

void bindProbe(ProgramHarness& h, NativeHandler routine) {
  ClassRecord* c = h.rt().classes->get(h.rt().classes->findByName("probe"));
  ASSERT_NE(c, nullptr);
  c->methods[4].kind = kHandlerNative;
  c->methods[4].handler = NativeRoutineTable::instance().indexOf(routine);
}

class RegisterFormSetting {
 public:
  explicit RegisterFormSetting(RegisterForm form) { FastCode::setRegisterForm(form); }
  ~RegisterFormSetting() { FastCode::setRegisterForm(RegisterForm::kWhereCheaper); }
};

// Runs both ways (the fast loop with straight stretches in the register form where cheaper, always
// and never), expects the same outcome and answers it.
template <typename Prepare>
Outcome runBothWays(const std::string& text, uint64_t budget, Prepare prepare) {
  const Outcome plain = runWith(false, text, budget, prepare);
  Outcome first;
  for (const RegisterForm form : {RegisterForm::kWhereCheaper, RegisterForm::kAlways, RegisterForm::kNever}) {
    SCOPED_TRACE(form == RegisterForm::kAlways ? "register form always" : form == RegisterForm::kNever ? "never" : "");
    const RegisterFormSetting setting(form);
    const Outcome fast = runWith(true, text, budget, prepare);
    expectSame(fast, plain);
    if (form == RegisterForm::kWhereCheaper) first = fast;
  }
  return first;
}

Outcome runBothWays(const std::string& text, uint64_t budget = UINT64_MAX) {
  return runBothWays(text, budget, [](ProgramHarness&) {});
}

// A loop over i from -7 to 24 through every integer family the decoder fuses: a constant operand
// (lib + op), a popped operand (popb + op), compare and branch, push/load/pop, increments of a
// local, the yield and jump at the end. The accumulator lands in global 0.
std::string integerLoop(const std::string& op) {
  return program(
      " line 0 1 1\n reserve 2\n lia -7\n local 1\n sta\n lia 0\n local 2\n sta\n"
      "loop:\n line 0 2 1\n local 1\n lda\n lib 25\n lt\n jz done\n"
      " line 0 3 1\n local 1\n lda\n lib 3\n " + op + "\n pusha\n local 2\n lda\n popb\n add\n local 2\n sta\n"
      " line 0 4 1\n local 1\n lda\n pusha\n lia 11\n popb\n " + op +
      "\n pusha\n local 2\n lda\n popb\n xor\n local 2\n sta\n"
      " line 0 5 1\n local 1\n lda\n lib 4\n " + op + "\n jnz skip\n local 2\n lda\n deca\n local 2\n sta\n"
      "skip:\n line 0 6 1\n local 1\n lda\n inca\n local 1\n sta\n yield\n jmp loop\n"
      "done:\n line 0 7 1\n local 2\n lda\n glob 0\n sta\n drop 2\n end\n");
}

TEST(FastLoop, IntegerFamiliesMatchThePlainLoop) {
  for (const char* op : {"add", "sub", "mul", "shl", "shr", "and", "or", "xor", "eq", "ne", "lt", "le", "gt",
                         "ge", "mod", "div"}) {
    SCOPED_TRACE(op);
    const Outcome o = runBothWays(integerLoop(op));
    if (std::string(op) == "mod" || std::string(op) == "div") {
      // 11 mod i fails when i reaches 0, on line 4.
      ASSERT_EQ(o.boxes.size(), 1u);
      EXPECT_EQ(o.boxes[0], "Vespra Player: Error 302 in file main.vss at line 4: Division by zero error");
    } else {
      EXPECT_TRUE(o.boxes.empty());
    }
  }
  // One worked value: acc = sum((i+3) ^ ...) is easier to state for add with the xor left out, so
  // check the loop count instead: i ran from -7 to 25.
  const std::string counting = program(
      " reserve 1\n lia -7\n local 1\n sta\nloop:\n local 1\n lda\n lib 25\n lt\n jz done\n"
      " lia 1\n glob 0\n ldb\n add\n sta\n local 1\n lda\n inca\n local 1\n sta\n yield\n jmp loop\n"
      "done:\n local 1\n lda\n glob 4\n sta\n end\n");
  const Outcome o = runBothWays(counting);
  EXPECT_EQ(o.globals[0], 32);
  EXPECT_EQ(o.globals[1], 25);
}

TEST(FastLoop, FloatFamiliesMatchThePlainLoop) {
  for (const char* op : {"fadd", "fsub", "fmul", "fdiv", "feq", "fne", "flt", "fle", "fgt", "fge"}) {
    SCOPED_TRACE(op);
    const Outcome o = runBothWays(program(
        " line 0 1 1\n reserve 2\n lfa 0.0\n local 1\n stfa\n lia 0\n local 2\n sta\n"
        "loop:\n line 0 2 1\n local 2\n lda\n lib 30\n lt\n jz done\n"
        " line 0 3 1\n local 2\n ldifa\n lfb 0.75\n " + std::string(op) +
        "\n pushfa\n local 1\n ldfa\n popfb\n fadd\n local 1\n stfa\n"
        " line 0 4 1\n local 1\n ldfa\n lfb 5.0\n flt\n jnz skip\n local 1\n ldfa\n lfb 0.5\n fmul\n local 1\n stfa\n"
        "skip:\n local 1\n ldfa\n finca\n pushfa\n lfa 2.0\n popfb\n " + std::string(op) + "\n glob 8\n stfa\n"
        " local 2\n lda\n inca\n local 2\n sta\n yield\n jmp loop\n"
        "done:\n local 1\n ldfa\n glob 0\n stfa\n drop 2\n end\n"));
    EXPECT_TRUE(o.boxes.empty());
    EXPECT_NE(o.globals[0], 0);
  }
}

// The address of the instruction after `gosub here` ends up in global 8; the loop then adds the
// constant of `lib 1` (at here + 68, its operand at + 72) to global 0 ten times, and after the
// fifth time `patch` rewrites that operand to 100.
std::string selfPatchingLoop(const std::string& patch) {
  return program(
      " gosub here\n"
      "here:\n popa\n glob 8\n sta\n"                 // +0 .. +16
      " lia 0\n glob 0\n sta\n lia 0\n glob 4\n sta\n"  // +16 .. +56
      "loop:\n glob 0\n lda\n lib 1\n add\n glob 0\n sta\n"  // lib 1 at +68
      " glob 4\n lda\n inca\n glob 4\n sta\n"
      " lib 5\n ne\n jnz skip\n" + patch +
      "skip:\n glob 4\n lda\n lib 10\n lt\n jnz loop\n end\n");
}

TEST(FastLoop, CodeWrittenByTheScriptRunsAtOnce) {
  // Through sta, inside the loop the fast loop runs.
  const Outcome o = runBothWays(selfPatchingLoop(" glob 8\n lda\n lib 72\n add\n pusha\n popar\n lia 100\n sta\n"));
  EXPECT_TRUE(o.boxes.empty());
  EXPECT_EQ(o.globals[0], 5 * 1 + 5 * 100);
}

TEST(FastLoop, CodeRewrittenOnEveryPassReusesTheDecodedStorage) {
  // The loop body writes the operand of `lib 1` on each of 5000 passes (the value it already holds):
  // every pass drops the decoded records, and decoding again must not cost fresh storage each time.
  const std::string text =
      program(" gosub here\nhere:\n popa\n glob 8\n sta\n lia 0\n glob 0\n sta\n lia 0\n glob 4\n sta\n"
              "loop:\n glob 0\n lda\n lib 1\n add\n glob 0\n sta\n"
              " glob 8\n lda\n lib 72\n add\n pusha\n popar\n lia 1\n sta\n"
              " glob 4\n lda\n inca\n glob 4\n sta\n lib 5000\n lt\n jnz loop\n end\n");
  const FastLoopSetting setting(true);
  ProgramHarness h;
  ASSERT_TRUE(h.load(text)) << h.error();
  h.run();
  EXPECT_TRUE(h.boxes().empty());
  EXPECT_EQ(h.global(0), 5000);
  EXPECT_LE(h.rt().fast.chunkAllocations(), 2u);
}

int32_t patchRoutine(NativeCall& c) {
  // Receives the address of `here` and writes the operand through the arena, as natives do.
  c.rt.arena.storeI32(static_cast<VmAddr>(c.intArg(1)) + 72, 100);
  return 0;
}

TEST(FastLoop, CodeWrittenByANativeRoutineRunsAtOnce) {
  // The probe object is in global 12.
  std::string withObject =
      withProbeClass(selfPatchingLoop(" glob 8\n lda\n pusha\n glob 12\n lda\n ncall 4\n drop 1\n"));
  withObject.insert(withObject.find(" gosub here"), " new probe\n glob 12\n sta\n");
  const auto bind = [](ProgramHarness& h) { bindProbe(h, patchRoutine); };
  const Outcome fast = runBothWays(withObject, UINT64_MAX, bind);
  EXPECT_TRUE(fast.boxes.empty());
  EXPECT_EQ(fast.globals[0], 5 * 1 + 5 * 100);
}

int failingCalls = 0;
int32_t failEveryThirdCall(NativeCall& c) {
  if (++failingCalls % 3 == 0) c.rt.error.raise(302);
  else c.returnInt(failingCalls);
  return 0;
}

TEST(FastLoop, NativeErrorsInsideTheLoopAreRaisedAfterTheCall) {
  // A native method called in a loop fails on every third call: untrapped the program ends on that
  // line; trapped each failure replaces the trap and the loop goes on with the next instruction.
  const std::string body =
      " new probe\n glob 12\n sta\n reserve 1\nloop:\n line 0 5 1\n glob 12\n lda\n ncall 4\n"
      " glob 0\n ldb\n add\n sta\n local 1\n lda\n inca\n local 1\n sta\n lib 10\n lt\n jnz loop\n end\n";
  for (bool trapped : {false, true}) {
    SCOPED_TRACE(trapped ? "trapped" : "untrapped");
    const std::string text =
        withProbeClass(program(std::string(trapped ? " lia 1\n pusha\n prog\n ncall 6\n drop 1\n" : "") + body));
    const auto bind = [](ProgramHarness& h) {
      failingCalls = 0;
      bindProbe(h, failEveryThirdCall);
    };
    const Outcome fast = runBothWays(text, UINT64_MAX, bind);
    EXPECT_EQ(fast.trapCode, 302);
    EXPECT_EQ(fast.trapLine, 5);
    EXPECT_EQ(fast.boxes.size(), trapped ? 0u : 1u);
  }
}

// The integer loop again, shaped as another compiler emits it: operands pushed around the right one
// ([left,] pusha, right, atob, popa, op), from constants, locals and globals, with compares feeding
// branches, and one right operand read through the very slot the push wrote (local 3 is slot SP + 1).
std::string pushedIntegerLoop(const std::string& op) {
  return program(
      " line 0 1 1\n reserve 2\n lia -7\n local 1\n sta\n lia 0\n local 2\n sta\n lia 5\n glob 4\n sta\n"
      "loop:\n line 0 2 1\n local 1\n lda\n pusha\n lia 25\n atob\n popa\n lt\n jz done\n"
      " line 0 3 1\n local 2\n lda\n pusha\n local 1\n lda\n pusha\n lia 3\n atob\n popa\n " + op +
      "\n atob\n popa\n add\n local 2\n sta\n"
      " line 0 4 1\n lia 11\n pusha\n glob 4\n lda\n atob\n popa\n " + op +
      "\n pusha\n local 2\n lda\n atob\n popa\n xor\n local 2\n sta\n"
      " line 0 5 1\n glob 4\n lda\n pusha\n local 3\n lda\n atob\n popa\n " + op + "\n glob 8\n sta\n"
      " line 0 6 1\n local 1\n lda\n pusha\n lia 4\n atob\n popa\n " + op + "\n jnz skip\n"
      " local 2\n lda\n pusha\n lia 1\n atob\n popa\n sub\n local 2\n sta\n"
      "skip:\n line 0 7 1\n local 1\n lda\n glob 4\n sta\n"
      " line 0 8 1\n yield\n local 1\n lda\n pusha\n lia 1\n atob\n popa\n add\n local 1\n sta\n jmp loop\n"
      "done:\n line 0 9 1\n local 2\n lda\n glob 0\n sta\n drop 2\n end\n");
}

TEST(FastLoop, PushedOperandShapesMatchThePlainLoop) {
  for (const char* op : {"add", "sub", "mul", "shl", "shr", "and", "or", "xor", "eq", "ne", "lt", "le", "gt",
                         "ge", "mod", "div"}) {
    SCOPED_TRACE(op);
    const Outcome o = runBothWays(pushedIntegerLoop(op));
    if (std::string(op) == "mod" || std::string(op) == "div") {
      // 11 mod i fails when i (in global 4) reaches 0, on line 4.
      ASSERT_EQ(o.boxes.size(), 1u);
      EXPECT_EQ(o.boxes[0], "Vespra Player: Error 302 in file main.vss at line 4: Division by zero error");
    } else {
      EXPECT_TRUE(o.boxes.empty());
    }
    for (uint64_t budget : {5u, 77u, 1001u}) runBothWays(pushedIntegerLoop(op), budget);
  }
  for (const char* op : {"fadd", "fsub", "fmul", "fdiv", "feq", "fne", "flt", "fle", "fgt", "fge"}) {
    SCOPED_TRACE(op);
    const Outcome o = runBothWays(program(
        " line 0 1 1\n reserve 2\n lfa 0.0\n local 1\n stfa\n lia 0\n local 2\n sta\n lfa 1.5\n glob 12\n stfa\n lia 1\n glob 16\n sta\n"
        "loop:\n line 0 2 1\n local 2\n lda\n pusha\n lia 30\n atob\n popa\n lt\n jz done\n"
        " line 0 3 1\n local 1\n ldfa\n pushfa\n lfa 0.999\n fa2fb\n popfa\n " + std::string(op) +
        "\n pushfa\n local 2\n ldifa\n pushfa\n lfa 0.5\n fa2fb\n popfa\n fmul\n fa2fb\n popfa\n fadd\n local 1\n stfa\n"
        " line 0 4 1\n glob 12\n ldfa\n pushfa\n glob 16\n ldifa\n fa2fb\n popfa\n " + std::string(op) +
        "\n glob 8\n stfa\n local 2\n ldifa\n glob 16\n lda\n inca\n sta\n"
        " line 0 5 1\n yield\n local 2\n lda\n pusha\n lia 1\n atob\n popa\n add\n local 2\n sta\n jmp loop\n"
        "done:\n line 0 6 1\n local 1\n ldfa\n glob 0\n stfa\n drop 2\n end\n"));
    EXPECT_TRUE(o.boxes.empty());
    EXPECT_NE(o.globals[0], 0);
  }
}

TEST(FastLoop, StringCallOutsInsideTheLoop) {
  // Literals, copies, concatenation, conversions, compares and stores of strings, all inside a loop
  // the fast loop runs; the handle numbers and the compares' counts must come out the same.
  const Outcome o = runBothWays(program(
      " reserve 3\n lia 0\n local 2\n sta\nloop:\n line 0 2 1\n"
      " local 1\n lda\n copya\n strb \"ab\"\n cat\n sfreeb\n local 1\n sstore\n"
      " local 2\n lda\n itos\n atob\n local 1\n lda\n copya\n cat\n sfreeb\n local 1\n sstore\n"
      " lfa 2.5\n ftos\n val\n glob 8\n stfa\n sfreea\n"
      " local 1\n lda\n strb \"ab0\"\n seq\n sfreeb\n glob 12\n ldb\n add\n sta\n"
      " local 1\n lda\n strb \"b\"\n slt\n sfreeb\n glob 16\n ldb\n add\n sta\n"
      " local 1\n lda\n strb \"a\"\n sgt\n sfreeb\n glob 20\n ldb\n add\n sta\n"
      " local 1\n lda\n strb \"x\"\n sne\n sfreeb\n glob 24\n ldb\n add\n sta\n"
      " local 2\n lda\n inca\n local 2\n sta\n lib 40\n lt\n yield\n jnz loop\n"
      " local 1\n lda\n glob 0\n sstore\n drop 3\n end\n"));
  EXPECT_TRUE(o.boxes.empty());
  EXPECT_NE(o.globals[0], 0);
  EXPECT_EQ(o.globals[3], 1);  // the text is "ab0" after the first pass only
  EXPECT_EQ(o.globals[4], 40);
  EXPECT_EQ(o.globals[5], 40);
  EXPECT_EQ(o.globals[6], 40);
}

TEST(FastLoop, AppendingToALocalString) {
  // s = s + "ab" in both orders a compiler may emit, 50 times, then once more with a stale number in
  // the local that the new literal's slot reuses (the text must then be copied, not taken over).
  // Global 4 gets the length, global 0 the text's handle.
  for (const char* append : {" strb \"ab\"\n local 1\n lda\n copya\n cat\n sfreeb\n local 1\n sstore\n",
                             " local 1\n lda\n copya\n strb \"ab\"\n cat\n sfreeb\n local 1\n sstore\n"}) {
    SCOPED_TRACE(append);
    const std::string length = " local 1\n lda\n pusha\n gcall 69\n drop 1\n glob 4\n sta\n";
    const Outcome o = runBothWays(program(
        " reserve 2\nloop:\n line 0 2 1\n" + std::string(append) + " local 2\n lda\n inca\n local 2\n sta\n"
        " lib 50\n lt\n yield\n jnz loop\n" + length + " local 1\n lda\n glob 0\n sta\n"
        " stra \"zz\"\n local 1\n sstore\n local 1\n lda\n sfreea\n lia 0\n local 2\n sta\n"
        "again:\n" + append + " local 2\n lda\n inca\n local 2\n sta\n lib 1\n lt\n jnz again\n" +
        " local 1\n lda\n pusha\n gcall 69\n drop 1\n glob 8\n sta\n drop 2\n end\n"));
    EXPECT_TRUE(o.boxes.empty());
    EXPECT_EQ(o.globals[1], 100);
    EXPECT_EQ(o.globals[2], std::string(append).starts_with(" strb") ? 4 : 2);
  }
}

TEST(FastLoop, ElementAccessInsideTheLoop) {
  // A vector filled and read through elem, then read past its end: untrapped the program ends on
  // that line with 104; trapped the loop goes on with AR null. The vector is in global 12.
  const std::string body =
      " new vector\n glob 12\n ostore\n lia -5\n pusha\n glob 12\n lda\n ncall 21\n drop 1\n"
      " reserve 1\nfill:\n local 1\n lda\n pusha\n glob 12\n lda\n ncall 4\n drop 1\n"
      " local 1\n lda\n inca\n local 1\n sta\n lib 8\n lt\n jnz fill\n"
      " lia 0\n local 1\n sta\nloop:\n line 0 7 1\n local 1\n lda\n pusha\n glob 12\n lda\n elem\n drop 1\n"
      " lda\n glob 0\n ldb\n add\n sta\n ar2a\n glob 4\n sta\n"
      " local 1\n lda\n inca\n local 1\n sta\n lib 12\n lt\n yield\n jnz loop\n"
      " line 0 9 1\n glob 12\n lda\n rela\n drop 1\n end\n";
  for (bool trapped : {false, true}) {
    SCOPED_TRACE(trapped ? "trapped" : "untrapped");
    const Outcome o =
        runBothWays(program(std::string(trapped ? " lia 1\n pusha\n prog\n ncall 6\n drop 1\n" : "") + body));
    EXPECT_EQ(o.globals[0], 28);  // 0 + 1 + ... + 7
    EXPECT_EQ(o.trapCode, 104);
    EXPECT_EQ(o.trapLine, 7);
    EXPECT_EQ(o.boxes.size(), trapped ? 0u : 1u);
  }
}

TEST(FastLoop, OneElemSiteOverSeveralClasses) {
  // The same elem and dcall sites meet an array, a vector and a script class derived from vector
  // (which inherits the element access), turn by turn: what a site remembers of one class must not
  // answer for another. Then an index past the array's end fails.
  std::string text = program(
      " new array\n glob 12\n ostore\n lia -5\n pusha\n glob 12\n lda\n ncall 20\n drop 1\n"
      " lia 3\n pusha\n glob 12\n lda\n ncall 7\n drop 1\n"
      " new vector\n glob 16\n ostore\n lia -5\n pusha\n glob 16\n lda\n ncall 21\n drop 1\n"
      " new myvec\n glob 20\n ostore\n lia -5\n pusha\n glob 20\n lda\n ncall 21\n drop 1\n"
      " lia 5\n pusha\n glob 16\n lda\n ncall 4\n drop 1\n lia 6\n pusha\n glob 16\n lda\n ncall 4\n drop 1\n"
      " lia 7\n pusha\n glob 20\n lda\n ncall 4\n drop 1\n"
      " reserve 1\nloop:\n local 1\n lda\n lib 3\n mod\n lib 2\n shl\n pusha\n glob 12\n ar2a\n popb\n add\n"
      " pusha\n popar\n lda\n glob 32\n sta\n"       // the container of this pass
      " lia 0\n pusha\n glob 32\n lda\n elem\n drop 1\n lda\n glob 0\n ldb\n add\n sta\n"
      " glob 32\n lda\n dcall 0\n glob 8\n sstore\n"  // getclass(), the same index in all three
      " local 1\n lda\n inca\n local 1\n sta\n lib 9\n lt\n jnz loop\n"
      " line 0 8 1\n lia 9\n pusha\n glob 12\n lda\n elem\n drop 1\n end\n");
  text.insert(text.find(".code"), ".class myvec vector 12\n.inherit\n.endclass\n");
  const Outcome o = runBothWays(text);
  EXPECT_EQ(o.globals[0], 3 * (0 + 5 + 7));
  EXPECT_EQ(o.trapCode, 104);
  EXPECT_EQ(o.trapLine, 8);
}

// Element access in the shapes compilers emit ([index,] pusha, container, elem, drop 1 [, lda], and elem
// alone) over an array, a vector and a script class derived from vector, for indexes -2 .. 10 with
// errors trapped. Each pass writes a[i] = i + 100, reads an element back into global 0 and adds the
// count method's answer (ubound, getcount; through ncall and dcall) to global 8. Indexes outside give
// 104: AR null, the read 0. Local 2 and global 12 hold the container, global 4 the index.
TEST(FastLoop, ElementRecordsInEveryShape) {
  struct Container {
    const char* make;
    int countMethod;
    int count;
  };
  std::string vectorFill;
  for (int k = 0; k < 8; ++k) vectorFill += " lia 0\n pusha\n glob 12\n lda\n ncall 4\n drop 1\n";
  const std::string newVector = " glob 12\n ostore\n lia -5\n pusha\n glob 12\n lda\n ncall 21\n drop 1\n" + vectorFill;
  const Container containers[] = {
      {" new array\n glob 12\n ostore\n lia -5\n pusha\n glob 12\n lda\n ncall 20\n drop 1\n"
       " lia 7\n pusha\n glob 12\n lda\n ncall 7\n drop 1\n", 18, 7},
      {" new vector\n", 12, 8},
      {" new myvec\n", 12, 8}};
  struct Read {
    const char* code;
    int32_t sum;
  };
  const Read reads[] = {
      {" local 1\n lda\n pusha\n glob 12\n lda\n elem\n drop 1\n lda\n", 828},
      {" local 1\n lda\n pusha\n local 2\n lda\n elem\n drop 1\n lda\n", 828},
      {" glob 4\n lda\n pusha\n local 2\n lda\n elem\n drop 1\n lda\n", 828},
      {" local 1\n lda\n inca\n deca\n pusha\n glob 12\n lda\n elem\n drop 1\n lda\n", 828},
      {" lia 3\n pusha\n glob 12\n lda\n elem\n drop 1\n lda\n", 8 * 103},  // 103 from pass 3 on
      {" local 1\n lda\n pusha\n glob 12\n lda\n elem\n drop 1\n ldb\n btoa\n", 828},
      {" local 1\n lda\n pusha\n glob 12\n lda\n elem\n ldb\n drop 1\n btoa\n", 828}};  // elem alone
  for (const Container& c : containers) {
    for (const Read& read : reads) {
      SCOPED_TRACE(std::string(c.make) + read.code);
      const std::string make = std::string(c.make) + (c.countMethod == 12 ? newVector : "");
      const std::string count = " glob 12\n lda\n ncall " + std::to_string(c.countMethod) +
                                "\n glob 8\n ldb\n add\n sta\n glob 12\n lda\n dcall " +
                                std::to_string(c.countMethod) + "\n glob 8\n ldb\n add\n sta\n";
      std::string text = program(
          " lia 1\n pusha\n prog\n ncall 6\n drop 1\n reserve 2\n" + make +
          " glob 12\n lda\n local 2\n sta\n lia -2\n local 1\n sta\n"
          "loop:\n line 0 2 1\n local 1\n lda\n glob 4\n sta\n"
          " local 1\n lda\n lib 100\n add\n pusha\n local 1\n lda\n pusha\n glob 12\n lda\n elem\n drop 1\n popa\n sta\n"
          " line 0 3 1\n" + read.code + " glob 0\n ldb\n add\n sta\n line 0 4 1\n" + count +
          " local 1\n lda\n inca\n local 1\n sta\n lib 11\n lt\n yield\n jnz loop\n drop 2\n end\n");
      text.insert(text.find(".code"), ".class myvec vector 12\n.inherit\n.endclass\n");
      const Outcome o = runBothWays(text);
      EXPECT_TRUE(o.boxes.empty());
      EXPECT_EQ(o.globals[0], read.sum);
      EXPECT_EQ(o.globals[2], 13 * 2 * c.count);
      EXPECT_EQ(o.trapCode, 104);
    }
  }
}

// An array object given a vector's state by static calls of vector's methods: its class's accessor
// (the array's) finds no array there and fails with 400, though the state publishes vector elements.
// The same site sees a real vector turn by turn.
TEST(FastLoop, ElementsOfAStateUnderAnotherClass) {
  const Outcome o = runBothWays(program(
      " lia 1\n pusha\n prog\n ncall 6\n drop 1\n"
      " new vector\n glob 12\n ostore\n lia -5\n pusha\n glob 12\n lda\n ncall 21\n drop 1\n"
      " lia 5\n pusha\n glob 12\n lda\n ncall 4\n drop 1\n"
      " new array\n glob 16\n ostore\n lia -5\n pusha\n glob 16\n lda\n sncall vector 21\n drop 1\n"
      " lia 6\n pusha\n glob 16\n lda\n sncall vector 4\n drop 1\n"
      " reserve 1\nloop:\n line 0 3 1\n local 1\n lda\n lib 1\n and\n lib 2\n shl\n pusha\n glob 12\n ar2a\n popb\n add\n"
      " pusha\n popar\n lda\n glob 32\n sta\n"  // the container of this pass
      " lia 0\n pusha\n glob 32\n lda\n elem\n drop 1\n lda\n glob 0\n ldb\n add\n sta\n"
      " local 1\n lda\n inca\n local 1\n sta\n lib 10\n lt\n yield\n jnz loop\n drop 1\n end\n"));
  EXPECT_TRUE(o.boxes.empty());
  EXPECT_EQ(o.globals[0], 5 * 5);
  EXPECT_EQ(o.trapCode, 400);
  EXPECT_EQ(o.trapLine, 3);
}

// A native routine that ends the frame as far as objects go: released objects are destroyed, and
// their handles are free for the next new.
int32_t destroyReleased(NativeCall& c) {
  c.rt.objects->destroyDeferred();
  return 0;
}

// One element site and one count site while the container under them changes: released (still
// there until destroyed), replaced by a new vector under the same handle (the released one destroyed
// first), freed by free() (its elements gone: 400), replaced by an array under the same handle, the
// array shrunk. Global 0 sums a[pass % 4].
TEST(FastLoop, ElementSitesSeeFreedAndReplacedContainers) {
  const auto newVector = [](int first) {
    std::string code = " lia 0\n glob 12\n sta\n glob 16\n lda\n dcall 4\n"  // the old one destroyed
                       " new vector\n glob 12\n ostore\n lia -5\n pusha\n glob 12\n lda\n ncall 21\n drop 1\n";
    for (int k = 0; k < 4; ++k)
      code += " lia " + std::to_string(first + k) + "\n pusha\n glob 12\n lda\n ncall 4\n drop 1\n";
    return code;
  };
  const std::string text = withProbeClass(program(
      " lia 1\n pusha\n prog\n ncall 6\n drop 1\n reserve 1\n new probe\n glob 16\n sta\n" + newVector(10) +
      " glob 12\n lda\n glob 24\n sta\n"
      "loop:\n line 0 2 1\n"
      " local 1\n lda\n lib 2\n eq\n jz s1\n glob 12\n lda\n rela\n"  // released
      "s1:\n local 1\n lda\n lib 3\n eq\n jz s2\n" + newVector(20) + " glob 12\n lda\n glob 20\n sta\n"
      "s2:\n local 1\n lda\n lib 5\n eq\n jz s3\n glob 12\n lda\n ncall 22\n"  // free()
      "s3:\n local 1\n lda\n lib 8\n eq\n jz s4\n glob 12\n lda\n rela\n lia 0\n glob 12\n sta\n"
      " glob 16\n lda\n dcall 4\n new array\n glob 12\n ostore\n lia -5\n pusha\n glob 12\n lda\n ncall 20\n drop 1\n"
      " lia 3\n pusha\n glob 12\n lda\n ncall 7\n drop 1\n lia 30\n pusha\n glob 12\n lda\n ncall 9\n drop 1\n"
      " glob 12\n lda\n glob 28\n sta\n"
      "s4:\n local 1\n lda\n lib 10\n eq\n jz s5\n lia 1\n pusha\n glob 12\n lda\n ncall 14\n drop 1\n"  // 2 left
      "s5:\n line 0 3 1\n local 1\n lda\n lib 4\n mod\n pusha\n glob 12\n lda\n elem\n drop 1\n lda\n"
      " glob 0\n ldb\n add\n sta\n"
      " line 0 4 1\n glob 12\n lda\n ncall 12\n glob 8\n ldb\n add\n sta\n"
      " local 1\n lda\n inca\n local 1\n sta\n lib 13\n lt\n yield\n jnz loop\n drop 1\n end\n"));
  const auto bind = [](ProgramHarness& h) { bindProbe(h, destroyReleased); };
  const Outcome o = runBothWays(text, UINT64_MAX, bind);
  EXPECT_TRUE(o.boxes.empty());
  // 10 + 11 + 12 (the first vector, released at the last), 23 + 20 (the second), nothing while freed,
  // 30 + 30 (the array), nothing past the shrunk array's end, 30.
  EXPECT_EQ(o.globals[0], 33 + 43 + 90);
  EXPECT_EQ(o.globals[5], o.globals[6]) << "the second vector took the first one's handle";
  EXPECT_EQ(o.globals[7], o.globals[6]) << "so did the array";
  EXPECT_EQ(o.trapCode, 104);
  EXPECT_EQ(o.trapLine, 3);
}

// An element read inside a script compare method of the vector's elements: run directly while the
// vector is idle it answers (which also warms the site), run by the vector's sort it is refused (101).
// Global 24 counts the reads that answered.
TEST(FastLoop, ElementAccessFromAnElementHookIsRefused) {
  std::string text =
      ".name test\n.source main.vss\n.globals 64\n"
      ".class item object 8\n.inherit\n.method \"int:compare(object)\" cmp\n.endclass\n"
      ".code\n jmp main\n"
      "cmp:\n line 0 5 1\n lia 0\n pusha\n glob 0\n lda\n elem\n drop 1\n lda\n jz none\n"
      " glob 24\n lda\n inca\n sta\n"
      "none:\n local -5\n ref 0\n ldb\n field 0\n lda\n sub\n ret\n"
      "main:\n lia 1\n pusha\n prog\n ncall 6\n drop 1\n"
      " new vector\n glob 0\n sta\n lia 59\n pusha\n glob 0\n lda\n ncall 21\n drop 1\n";
  for (int key : {9, 3, 7, 1, 5}) {
    text += " new item\n glob 8\n sta\n glob 8\n ref 0\n lia " + std::to_string(key) + "\n sta\n";
    text += " glob 8\n lda\n pusha\n glob 0\n lda\n ncall 4\n drop 1\n glob 8\n lda\n rela\n";
  }
  const std::string direct = " glob 8\n lda\n pusha\n glob 8\n lda\n dcall 4\n drop 1\n";
  text += direct + direct + " glob 0\n lda\n ncall 20\n" + direct + " end\n";
  const Outcome o = runBothWays(text);
  EXPECT_TRUE(o.boxes.empty());
  EXPECT_EQ(o.globals[6], 3);
  EXPECT_EQ(o.trapCode, 101);
  EXPECT_EQ(o.trapLine, 5);
}

// An object whose destructor rewrites the code: released in a loop (ostore, rela), it changes the
// constant the loop adds. `here` is at code offset 0 (the gosub's return address lands in global 8).
TEST(FastLoop, DestructorsThatRewriteTheCode) {
  for (const char* release : {" new victim\n glob 16\n ostore\n lia 0\n glob 16\n ostore\n",
                              " new victim\n rela\n",
                              " new victim\n glob 16\n ostore\n glob 16\n lda\n atob\n relb\n glob 16\n lia 0\n sta\n"}) {
    SCOPED_TRACE(release);
    std::string text = selfPatchingLoop(release);
    text.insert(text.find(".code"),
                ".class victim object 4\n.inherit\n.method \":destructor()\" patch\n.endclass\n");
    text += "patch:\n glob 8\n lda\n lib 72\n add\n pusha\n popar\n lia 100\n sta\n ret\n";
    const Outcome o = runBothWays(text);
    EXPECT_TRUE(o.boxes.empty());
    EXPECT_EQ(o.globals[0], 5 * 1 + 5 * 100);
  }
}

TEST(FastLoop, StringStoreIntoTheCode) {
  // sstore through an address in the code: the handle number becomes an operand at once.
  const Outcome o = runBothWays(selfPatchingLoop(" glob 8\n lda\n lib 72\n add\n pusha\n popar\n stra \"x\"\n sstore\n"));
  EXPECT_TRUE(o.boxes.empty());
}

int32_t countCalls(NativeCall& c) {
  c.returnInt(++failingCalls);
  return 0;
}

TEST(FastLoop, DynamicCallsOfNativeMethods) {
  // dcall of a native method (a plain one and one that fails every third call), trapped.
  for (NativeHandler routine : {countCalls, failEveryThirdCall}) {
    const std::string text = withProbeClass(program(
        " lia 1\n pusha\n prog\n ncall 6\n drop 1\n new probe\n glob 12\n sta\n reserve 1\n"
        "loop:\n line 0 5 1\n glob 12\n lda\n dcall 4\n glob 0\n ldb\n add\n sta\n"
        " local 1\n lda\n inca\n local 1\n sta\n lib 10\n lt\n jnz loop\n end\n"));
    const auto bind = [routine](ProgramHarness& h) {
      failingCalls = 0;
      bindProbe(h, routine);
    };
    const Outcome fast = runBothWays(text, UINT64_MAX, bind);
    EXPECT_NE(fast.globals[0], 0);
  }
}

TEST(FastLoop, RewrittenOpcodeTakesEffect) {
  // The `add` at here + 76 becomes a `sub` after the fifth pass.
  const Outcome o = runBothWays(selfPatchingLoop(" glob 8\n lda\n lib 76\n add\n pusha\n popar\n lia " +
                                                 std::to_string(kOpSub) + "\n sta\n"));
  EXPECT_EQ(o.globals[0], 5 - 5);
}

TEST(FastLoop, BudgetStopsAtTheSameInstruction) {
  // Every kind of taken transfer the fast loop makes, stopped part way through at several budgets.
  const std::string text = program(
      " reserve 2\nloop:\n line 0 2 1\n local 1\n lda\n inca\n local 1\n sta\n"
      " lib 3\n mod\n lib 1\n eq\n jnz odd\n lia 0\n jz tail\n"
      "odd:\n local 2\n lda\n lib 2\n add\n local 2\n sta\n"
      "tail:\n local 1\n lda\n glob 0\n sta\n local 2\n lda\n glob 4\n sta\n yield\n jmp loop\n");
  for (uint64_t budget : {1u, 2u, 3u, 77u, 1000u, 4099u}) {
    SCOPED_TRACE(budget);
    const Outcome o = runBothWays(text, budget);
    EXPECT_TRUE(o.stopped);
    EXPECT_NE(o.ip, 0u);
  }
}

TEST(FastLoop, StackOverflowInsideFusedRecords) {
  // lia + pusha, and push + load local + pop, run until the stack is full: trapped and untrapped.
  const char* trapOn = " lia 1\n pusha\n prog\n ncall 6\n drop 1\n";
  for (const char* body : {" line 0 3 1\n lia 7\n pusha\n", " line 0 3 1\n lia 7\n pusha\n local 1\n lda\n popb\n pusha\n",
                           " line 0 3 1\n lia 7\n pusha\n local 1\n lda\n pusha\n lia 2\n atob\n popa\n add\n",
                           " line 0 3 1\n lfa 7\n pushfa\n local 1\n ldfa\n pushfa\n lfa 2\n fa2fb\n popfa\n fadd\n",
                           " line 0 3 1\n lia 7\n pusha\n local 1\n lda\n pusha\n glob 12\n lda\n elem\n drop 1\n lda\n",
                           " line 0 3 1\n local 1\n lda\n pusha\n lia 2\n local 1\n sta\n",
                           // a nested float expression needs two slots: the stack fills before or inside it
                           " line 0 3 1\n lfa 7\n pushfa\n lfa 1\n pushfa\n local 1\n ldfa\n pushfa\n lfa 2\n fa2fb\n"
                           " popfa\n fmul\n fa2fb\n popfa\n fadd\n"}) {
    for (bool trapped : {false, true}) {
      SCOPED_TRACE(std::string(body) + (trapped ? " trapped" : ""));
      const Outcome o = runBothWays(program(std::string(trapped ? trapOn : "") + " reserve 1\nloop:\n" + body +
                                            " glob 0\n lda\n inca\n glob 0\n sta\n lib 2000\n lt\n jnz loop\n end\n"));
      EXPECT_EQ(o.trapCode, 300);
      EXPECT_EQ(o.trapLine, 3);
    }
  }
}

TEST(FastLoop, JumpsIntoTheMiddleOfAFusedSequence) {
  // `mid` is the load of `local 1 / lda`, `pop` the pop of `pusha / local / lda / popb`, `cmp` the
  // compare of `lib / lt / jz`: each is entered both in sequence and by a jump.
  const Outcome o = runBothWays(program(
      " reserve 2\n lia 3\n local 1\n sta\n local 1\n jmp mid\n"
      "top:\n local 1\nmid:\n lda\n inca\n local 1\n sta\n lib 9\n lt\n jz out\n"
      " lia 5\n pusha\n local 1\n lda\n jmp pop\n"
      "pop:\n popb\n add\n glob 0\n ldb\n add\n sta\n"
      " local 1\n lda\n lib 7\n jmp cmp\ncmp:\n lt\n jz top\n jmp top\n"
      "out:\n drop 2\n end\n"));
  EXPECT_TRUE(o.boxes.empty());
  EXPECT_NE(o.globals[0], 0);
}

TEST(FastLoop, LoopBodiesLongerThanOneDecodedRun) {
  // 300 increments per pass (1500 records) are decoded as several runs that continue into each
  // other; stopped by the budget part way and run to the end.
  std::string body;
  for (int i = 0; i < 300; ++i) body += " glob 0\n lda\n inca\n glob 0\n sta\n";
  const std::string text = program(" reserve 1\nloop:\n" + body +
                                   " local 1\n lda\n inca\n local 1\n sta\n lib 3\n lt\n jnz loop\n end\n");
  EXPECT_EQ(runBothWays(text).globals[0], 900);
  runBothWays(text, 2);
}

TEST(FastLoop, UnusualTargetsGoThroughThePlainLoop) {
  // A jump to an odd address inside the code (it runs whatever the bytes there say) and one past
  // its end: both loops fail the same way.
  for (const char* away : {" lia 0\nl: jz 2\n .word 0 0 0\n end\n", " lia 1\nl: jnz 4000\n end\n",
                           " lia 0\n jz -2\n end\n"}) {
    SCOPED_TRACE(away);
    runBothWays(program(away));
  }
}


// Straight stretches as compilers emit them: pushes and pops around operands, register moves, a
// variable read and stored before the value is used, overlapping globals, float values rounded by a
// push and pop, constant divisors, shifts and unary operations on both registers. Each body runs 40 times inside a loop with line markers and a yield; the stack
// slots the pushes leave above SP must come out the same too.
TEST(FastLoop, StraightStretchesMatchThePlainLoop) {
  const char* bodies[] = {
      // s = (s + (i mod 7) * 3) and 1048575, as another compiler emits it
      " local 2\n lda\n pusha\n local 1\n lda\n pusha\n lia 7\n atob\n popa\n mod\n pusha\n lia 3\n atob\n"
      " popa\n mul\n atob\n popa\n add\n pusha\n lia 1048575\n atob\n popa\n and\n local 2\n sta\n",
      // the old value of a local pushed, the local overwritten, the pushed value popped and used
      " local 2\n lda\n pusha\n lia 5\n local 2\n sta\n local 1\n lda\n atob\n popa\n sub\n local 2\n sta\n",
      // a value loaded from a local and stored back into it, then into a second local
      " local 2\n lda\n local 2\n sta\n local 1\n sta\n local 2\n lda\n inca\n local 2\n sta\n",
      // globals 0 and 2 overlap: the load of global 0 must see the bytes before the store to 2
      " glob 0\n lda\n pusha\n local 1\n lda\n glob 2\n sta\n popa\n glob 4\n sta\n",
      // A and B exchanged through moves and swaps; unary operations on B; shifts by constants
      " local 1\n lda\n lib 3\n swap\n negb\n incb\n atob\n btoa\n notb\n decb\n shli 3\n shri 1\n"
      " pushb\n pusha\n popb\n popa\n sub\n glob 8\n sta\n",
      // division and remainder by constants, -1 included
      " local 1\n lda\n lib -1\n div\n pusha\n lib 5\n mod\n atob\n popa\n lib 3\n div\n add\n glob 12\n sta\n",
      // floats: a sum that is not single precision pushed, popped and stored; int to float and back
      " local 1\n ldifa\n lfb 0.1\n fmul\n pushfa\n lfa 1e-8\n fa2fb\n popfa\n fadd\n pushfa\n local 3\n"
      " ldfa\n fa2fb\n popfa\n fadd\n local 3\n stfa\n f2ia\n glob 16\n sta\n local 1\n lda\n i2fa\n"
      " fsgn\n fnega\n fabs\n fdeca\n fincb\n fswap\n fb2fa\n lfb 4.0\n fdiv\n glob 20\n stfa\n",
      // pushed floats that single precision cannot hold: an int variable past 2^24, a sum in FA
      " lia 16777217\n glob 40\n sta\n glob 40\n ldifa\n pushfa\n lfa 0.5\n fa2fb\n popfa\n fadd\n glob 44\n stfa\n"
      " local 1\n lda\n lib 33554433\n add\n local 4\n sta\n local 4\n ldifa\n pushfa\n local 4\n ldifa\n fa2fb\n"
      " popfa\n fne\n glob 48\n ldb\n add\n sta\n local 4\n ldifa\n lfb 0.25\n fadd\n pushfa\n lfa 0.25\n fa2fb\n popfa\n"
      " fadd\n glob 52\n stfa\n local 4\n ldifa\n pushfa\n lfa 3.0\n fa2fb\n popfa\n fmul\n f2ia\n glob 56\n ldb\n add\n"
      " sta\n glob 60\n ldfa\n pushfa\n local 4\n ldifa\n pushfa\n lfa 3.0\n fa2fb\n popfa\n fmul\n fa2fb\n popfa\n fadd\n"
      " glob 60\n stfa\n",
      // nested float expressions x op2 (y op1 z) with A, locals, int locals and constants inside, the
      // result stored into a local or left in FA; then into the slot the push wrote (local 5 is SP + 1)
      " local 3\n ldfa\n pushfa\n local 1\n ldifa\n pushfa\n local 3\n ldfa\n fa2fb\n popfa\n fsub\n fa2fb\n"
      " popfa\n fmul\n local 3\n stfa\n lfa 0.3\n pushfa\n pushfa\n lfa 1e-9\n fa2fb\n popfa\n fadd\n fa2fb\n"
      " popfa\n fsub\n glob 36\n stfa\n local 3\n ldfa\n pushfa\n lfa 3.0\n pushfa\n local 1\n ldifa\n fa2fb\n"
      " popfa\n fadd\n fa2fb\n popfa\n fadd\n local 5\n stfa\n glob 56\n ldfa\n pushfa\n local 5\n ldfa\n"
      " pushfa\n lfa 0.5\n fa2fb\n popfa\n fmul\n fa2fb\n popfa\n fsub\n glob 56\n stfa\n",
      // a signalling NaN in a float local, pushed as a left operand and inside a nested expression:
      // the load into FA quiets it, so the pushed slots hold the quiet NaN
      " lia 2139095041\n local 3\n sta\n local 3\n ldfa\n pushfa\n lfa 1.0\n fa2fb\n popfa\n fmul\n glob 60\n stfa\n"
      " lfa 2.0\n pushfa\n local 3\n ldfa\n pushfa\n lfa 2.0\n fa2fb\n popfa\n fmul\n fa2fb\n popfa\n fadd\n glob 56\n"
      " stfa\n lfa 0.5\n local 3\n stfa\n",
      // integer results stored into a local by the same record: into the slot the push wrote, into
      // another frame's slot, and a remainder by a constant
      " local 2\n lda\n pusha\n local 1\n lda\n atob\n popa\n sub\n local 5\n sta\n local 1\n lda\n pusha\n"
      " lia 3\n atob\n popa\n mod\n local -2\n sta\n local 5\n lda\n pusha\n local -2\n lda\n atob\n popa\n"
      " xor\n local 2\n sta\n",
      // an int local rounded for a product, then overwritten before the product is taken
      " local 1\n lda\n local 4\n sta\n local 4\n ldifa\n pushfa\n lfa 0.5\n pushfa\n popfb\n popfa\n lia 7\n"
      " local 4\n sta\n fmul\n pushfa\n lfa 2.0\n pushfa\n popfb\n popfa\n fadd\n glob 36\n stfa\n",
      // float compares and logical operations into globals
      " local 3\n ldfa\n pushfa\n lfa 2.5\n fa2fb\n popfa\n flt\n pusha\n local 1\n lda\n lib 20\n gt\n"
      " atob\n popa\n lor\n lnot\n boola\n glob 24\n sta\n",
  };
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    const std::string text = program(
        " line 0 1 1\n reserve 4\n lia 0\n local 1\n sta\n lia 9\n local 2\n sta\n lfa 0.5\n local 3\n stfa\n"
        "loop:\n line 0 2 1\n local 1\n lda\n pusha\n lia 40\n atob\n popa\n lt\n jz done\n line 0 3 1\n" +
        std::string(body) +
        " line 0 4 1\n yield\n local 1\n lda\n pusha\n lia 1\n atob\n popa\n add\n local 1\n sta\n jmp loop\n"
        "done:\n line 0 5 1\n local 2\n lda\n glob 28\n sta\n local 3\n ldfa\n glob 32\n stfa\n end\n");
    const Outcome o = runBothWays(text);
    EXPECT_TRUE(o.boxes.empty());
    for (uint64_t budget : {3u, 61u, 400u}) runBothWays(text, budget);
    // The bodies are straight stretches: they did run in the register form.
    const RegisterFormSetting always(RegisterForm::kAlways);
    const Outcome stretched = runWith(true, text, UINT64_MAX, [](ProgramHarness&) {});
    EXPECT_EQ(stretched.decoded, kFastLoopBuilt);
    if (kFastLoopBuilt) {
      EXPECT_GT(stretched.stretches, 0u);
    }
  }
}

// Conditional jumps inside straight stretches: taken, the exit leaves the state at the jump (the
// slots pushed so far, SP raised by pushes still pending, the registers, AR, the line marker and
// the yields up to the jump); not taken, the stretch goes on. The exits lead out of the loop, back
// to the stretch's start (a loop that ends with its test) and into the middle of the stretch (an
// if without else); some conditions are constants. Loops that the jump at their end takes back to
// their start run pass after pass in the register form. Each also runs with budgets that run out
// part way and with a slice of no time.
TEST(FastLoop, JumpsInsideStraightStretches) {
  const char* programs[] = {
      // the loop's test after two pushes still pending and register values of every kind
      " reserve 3\nloop:\n line 0 2 1\n local 1\n lda\n pusha\n lfa 2.5\n pushfa\n lib 9\n local 2\n ldifa\n"
      " local 1\n lda\n pusha\n lia 40\n pusha\n popb\n popa\n ge\n jnz out\n line 0 3 1\n popfa\n popa\n inca\n"
      " local 1\n sta\n local 2\n lda\n pusha\n lia 3\n pusha\n popb\n popa\n add\n local 2\n sta\n yield\n"
      " jmp loop\nout:\n line 0 5 1\n drop 2\n local 2\n lda\n glob 0\n sta\n fa2fb\n glob 4\n stfb\n end\n",
      // a loop that ends with its test: the exit back to the start is taken on every pass; the yield
      // before it and the yield and line marker after it
      " reserve 2\nloop:\n yield\n local 1\n lda\n pusha\n lia 1\n pusha\n popb\n popa\n add\n local 1\n sta\n"
      " local 1\n lda\n pusha\n lia 500\n pusha\n popb\n popa\n lt\n jnz loop\n line 0 4 1\n yield\n local 1\n"
      " lda\n glob 0\n sta\n end\n",
      // an if without else: the exit leads to a later instruction of the same stretch
      " reserve 2\nloop:\n line 0 2 1\n local 1\n lda\n lib 1\n and\n jz skip\n local 2\n lda\n pusha\n local 1\n"
      " lda\n pusha\n lia 2\n pusha\n popb\n popa\n mul\n pusha\n popb\n popa\n add\n local 2\n sta\nskip:\n"
      " line 0 4 1\n local 1\n lda\n pusha\n lia 1\n pusha\n popb\n popa\n add\n local 1\n sta\n local 1\n lda\n"
      " lib 60\n lt\n jnz loop\n local 2\n lda\n glob 0\n sta\n end\n",
      // constant conditions: one exit never taken, one always (to a yield and a jump back)
      " reserve 2\nloop:\n line 0 2 1\n lia 1\n jz never\n local 1\n lda\n pusha\n lia 1\n pusha\n popb\n popa\n"
      " add\n local 1\n sta\n pusha\n lia 0\n jz always\n lia 77\n glob 8\n sta\nnever:\n lia 99\n glob 8\n sta\n"
      " end\nalways:\n popa\n lib 70\n lt\n jnz loop\n local 1\n lda\n glob 0\n sta\n end\n",
      // a value made before the exit and pushed only after it: at the exit its slots still hold
      // what the last pass left there
      " reserve 1\nloop:\n line 0 2 1\n local 1\n lda\n lib 2\n mul\n i2fa\n local 1\n lda\n lib 30\n ge\n"
      " jnz out\n pushfa\n pushfa\n pushfa\n drop 3\n local 1\n lda\n inca\n local 1\n sta\n jmp loop\nout:\n"
      " local 1\n lda\n glob 0\n sta\n end\n",
      // a float loop as a stack machine emits it: its variable carried from pass to pass
      " reserve 2\n lfa 0.0\n local 1\n stfa\nloop:\n line 0 2 1\n local 2\n lda\n pusha\n lia 300\n pusha\n"
      " popb\n popa\n lt\n jz done\n line 0 3 1\n local 1\n ldfa\n pushfa\n lfa 0.999\n pushfa\n popfb\n popfa\n"
      " fmul\n pushfa\n local 2\n ldifa\n pushfa\n lfa 0.5\n pushfa\n popfb\n popfa\n fmul\n pushfa\n popfb\n"
      " popfa\n fadd\n local 1\n stfa\n line 0 4 1\n local 2\n lda\n pusha\n lia 1\n pusha\n popb\n popa\n add\n"
      " local 2\n sta\n yield\n jmp loop\ndone:\n line 0 6 1\n local 1\n ldfa\n glob 0\n stfa\n end\n",
  };
  for (const char* code : programs) {
    SCOPED_TRACE(code);
    const std::string text = program(code);
    const Outcome o = runBothWays(text);
    EXPECT_NE(o.globals[0], 0);
    for (uint64_t budget : {3u, 61u, 400u, 1001u}) runBothWays(text, budget);
    const RegisterFormSetting always(RegisterForm::kAlways);
    const Outcome stretched = runWith(true, text, UINT64_MAX, [](ProgramHarness&) {});
    EXPECT_EQ(stretched.decoded, kFastLoopBuilt);
    if (kFastLoopBuilt) {
      EXPECT_GT(stretched.stretches, 0u);
    }
    for (bool fastLoop : {false, true}) {
      const Outcome sliced = runWith(fastLoop, text, UINT64_MAX, [](ProgramHarness& h) { h.rt().task.slice = 0; });
      expectSame(sliced, o);
    }
  }
}

// A loop body as a plain stack machine emits it (both operands pushed, then popb, popa, op) is
// worth the register form by cost; the shape the decoder fuses is not.
TEST(FastLoop, TheRegisterFormIsChosenWhereItCostsLess) {
  const std::string stackMachine = program(
      " reserve 2\nloop:\n line 0 2 1\n local 2\n lda\n pusha\n local 1\n lda\n pusha\n lia 7\n pusha\n popb\n"
      " popa\n mod\n pusha\n lia 3\n pusha\n popb\n popa\n mul\n pusha\n popb\n popa\n add\n local 2\n sta\n"
      " line 0 3 1\n local 1\n lda\n pusha\n lia 1\n pusha\n popb\n popa\n add\n local 1\n sta\n yield\n"
      " local 1\n lda\n lib 500\n lt\n jnz loop\n local 2\n lda\n glob 0\n sta\n end\n");
  const Outcome o = runBothWays(stackMachine);
  EXPECT_EQ(o.decoded, kFastLoopBuilt);
  if (kFastLoopBuilt) {
    EXPECT_GT(o.stretches, 0u);
  }
  int sum = 0;
  for (int i = 0; i < 500; ++i) sum += (i % 7) * 3;
  EXPECT_EQ(o.globals[0], sum);
  const std::string fused = program(
      " reserve 2\nloop:\n line 0 2 1\n local 1\n lda\n lib 7\n mod\n pusha\n local 2\n lda\n popb\n add\n"
      " local 2\n sta\n line 0 3 1\n local 1\n lda\n inca\n local 1\n sta\n lib 500\n lt\n jnz loop\n end\n");
  EXPECT_EQ(runBothWays(fused).stretches, 0u);
}

int32_t setStopFlag(NativeCall& c) {
  c.rt.stopFlag = true;
  return 0;
}

// Locals outside the frame's reserved slots, a global past the globals, and the stop flag set by a
// native routine before a line marker.
TEST(FastLoop, UnusualOperandsAndTheStopFlag) {
  for (const char* body : {" local 3\n lda\n pusha\n lia 2\n atob\n popa\n add\n local 3\n sta\n",
                           " local -1\n lda\n pusha\n lia 2\n atob\n popa\n mul\n local 1\n sta\n",
                           " glob 60\n lda\n pusha\n lia 3\n atob\n popa\n add\n glob 64\n sta\n"}) {
    SCOPED_TRACE(body);
    const Outcome o = runBothWays(program(
        " reserve 2\nloop:\n line 0 2 1\n" + std::string(body) +
        " local 2\n lda\n pusha\n lia 1\n atob\n popa\n add\n local 2\n sta\n pusha\n lia 30\n atob\n popa\n lt\n"
        " jnz loop\n local 2\n lda\n glob 0\n sta\n end\n"));
    EXPECT_EQ(o.globals[0], 30);
  }
  std::string stopping = withProbeClass(program(
      " new probe\n glob 12\n sta\n reserve 1\n glob 12\n lda\n ncall 4\n"
      " line 0 7 1\n local 1\n lda\n pusha\n lia 2\n atob\n popa\n add\n local 1\n sta\n"
      " line 0 8 1\n lia 5\n glob 0\n sta\n end\n"));
  const auto bind = [](ProgramHarness& h) { bindProbe(h, setStopFlag); };
  const Outcome fast = runBothWays(stopping, UINT64_MAX, bind);
  EXPECT_TRUE(fast.stopped);
  EXPECT_EQ(fast.globals[0], 0);
  EXPECT_NE(fast.ip, 0u);
}


int frameSteps = 0;
void countFrameSteps(Runtime&, ObjectHandle) { ++frameSteps; }

// A line marker with the yield after it, over enough passes for the time slice's countdown to run out
// several times, stopped part way by the budget, and with the stop flag set by a native routine just
// before them.
TEST(FastLoop, LineMarkersWithTheYieldAfterThem) {
  const std::string loop =
      "loop:\n line 0 2 1\n yield\n local 1\n lda\n pusha\n lia 1\n atob\n popa\n add\n local 1\n sta\n"
      " line 0 3 1\n yield\n jmp test\n"  // yield, jmp: the jump's own record, not this one
      "test:\n local 1\n lda\n pusha\n lia 2000\n atob\n popa\n lt\n jnz loop\n";
  const std::string text = program(" reserve 1\n" + loop + " local 1\n lda\n glob 0\n sta\n end\n");
  EXPECT_EQ(runBothWays(text).globals[0], 2000);
  for (uint64_t budget : {5u, 333u, 1999u}) EXPECT_TRUE(runBothWays(text, budget).stopped);
  // With a slice of no time every countdown that runs out ends the slice: the frame step runs.
  const std::string only = program(
      " reserve 1\nloop:\n line 0 2 1\n yield\n local 1\n lda\n inca\n local 1\n sta\n lib 2000\n lt\n"
      " jnz loop\n end\n");
  for (bool fastLoop : {false, true}) {
    frameSteps = 0;
    runWith(fastLoop, only, UINT64_MAX, [](ProgramHarness& h) {
      h.rt().task.slice = 0;
      h.rt().task.callback = countFrameSteps;
    });
    EXPECT_GT(frameSteps, 0) << (fastLoop ? "fast" : "plain");
  }
  const std::string stopping = withProbeClass(program(
      " new probe\n glob 12\n sta\n reserve 1\n glob 12\n lda\n ncall 4\n line 0 7 1\n yield\n"
      " lia 5\n glob 0\n sta\n end\n"));
  const auto bind = [](ProgramHarness& h) { bindProbe(h, setStopFlag); };
  const Outcome fast = runBothWays(stopping, UINT64_MAX, bind);
  EXPECT_TRUE(fast.stopped);
  EXPECT_EQ(fast.globals[0], 0);
}

TEST(FastLoop, ComparesWithALiteral) {
  // strb, compare, sfreeb against a live text, the empty text (0) and a number that names no text
  // any more: the literal made by the plain loop takes that number, so the compare sees the literal.
  const Outcome o = runBothWays(program(
      " reserve 1\n stra \"fox\"\n local 1\n sstore\n"
      " local 1\n lda\n strb \"fox\"\n seq\n sfreeb\n glob 0\n sta\n"
      " local 1\n lda\n strb \"m\"\n slt\n sfreeb\n glob 4\n sta\n"
      " lia 0\n strb \"a\"\n sne\n sfreeb\n glob 8\n sta\n"
      " stra \"x\"\n atob\n sfreeb\n strb \"x\"\n seq\n sfreeb\n glob 12\n sta\n"
      " stra \"y\"\n atob\n sfreeb\n strb \"z\"\n sgt\n sfreeb\n glob 16\n sta\n"
      // the literal made in A with the left text pushed around it, as other compilers emit it
      " local 1\n lda\n pusha\n stra \"fox\"\n atob\n popa\n sne\n sfreeb\n glob 20\n sta\n"
      " local 1\n lda\n pusha\n stra \"foz\"\n atob\n popa\n slt\n sfreeb\n glob 24\n sta\n"
      " stra \"q\"\n atob\n sfreeb\n pusha\n stra \"q\"\n atob\n popa\n seq\n sfreeb\n glob 28\n sta\n end\n"));
  EXPECT_EQ(o.globals[0], 1);
  EXPECT_EQ(o.globals[1], 1);
  EXPECT_EQ(o.globals[2], 1);
  EXPECT_EQ(o.globals[3], 1);
  EXPECT_EQ(o.globals[4], 0);
  EXPECT_EQ(o.globals[5], 0);
  EXPECT_EQ(o.globals[6], 1);
  EXPECT_EQ(o.globals[7], 1);
}

}  // namespace
}  // namespace vespra::testing
