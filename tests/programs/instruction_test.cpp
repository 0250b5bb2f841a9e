// Instruction-level behaviour through whole programs: each case is a small program run by the harness.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "program_harness.h"

namespace vespra::testing {
namespace {

// A console program with 64 bytes of globals and one source file, "main.vss".
std::string program(std::string_view code) {
  // Every case builds on this prefix. The .source name is what error reports show once a line
  // marker has run, as the Errors tests check.
  return std::string(".name test\n.source main.vss\n.globals 64\n.code\n") + std::string(code);
}

// One program fragment and the 32-bit value it must leave in IA. The loop appends a store of IA to
// global 0 and an end.
struct IntCase {
  const char* name;
  const char* code;  // leaves the value in IA
  int32_t expected;
};

TEST(Instructions, IntegerResults) {
  // Worked numbers: a shift count of 33 keeps its low 5 bits, 1, so 1 shl 33 gives 2; 32 keeps 0,
  // so the value is unchanged. 65536 times 65536 is 2^32, whose low 32 bits are 0. log of -1 gives
  // NaN, and f2ia turns it into 0 even though 9 is already in IA, so the 0 can only come from
  // f2ia.
  const IntCase cases[] = {
      {"div truncates", "lia 7\n lib -2\n div", -3},
      {"mod has the sign of the dividend", "lia 7\n lib -2\n mod", 1},
      {"negative mod", "lia -7\n lib 2\n mod", -1},
      {"smallest div -1 wraps", "lia -2147483648\n lib -1\n div", INT32_MIN},
      {"smallest mod -1", "lia -2147483648\n lib -1\n mod", 0},
      {"add wraps", "lia 2147483647\n lib 1\n add", INT32_MIN},
      {"mul wraps", "lia 65536\n lib 65536\n mul", 0},
      {"shift count uses 5 bits", "lia 1\n lib 33\n shl", 2},
      {"arithmetic shift right", "lia -8\n lib 1\n shr", -4},
      {"immediate shift", "lia -8\n shri 33", -4},
      {"shift by 0", "lia 5\n lib 32\n shl", 5},
      {"power", "lia 2\n lib 10\n pow", 1024},
      {"negative base power", "lia -2\n lib 3\n pow", -8},
      {"abs of smallest", "lia -2147483648\n absa", INT32_MIN},
      {"sgn", "lia -5\n sgna", -1},
      {"float to int ties to even (2.5)", "lfa 2.5\n f2ia", 2},
      {"float to int ties to even (3.5)", "lfa 3.5\n f2ia", 4},
      {"float to int ties to even (-2.5)", "lfa -2.5\n f2ia", -2},
      {"float to int keeps low 32 bits", "lfa 4294967296.0\n lia 7\n f2ia", 0},
      {"float NaN to int", "lfa -1\n log\n lia 9\n f2ia", 0},
      {"logical xor is inequality", "lia 1\n lib 2\n lxor", 1},
      {"logical and", "lia 3\n lib 0\n land", 0},
      {"bool of -3", "lia -3\n boola", 1},
      {"signed compare", "lia -1\n lib 1\n lt", 1},
      {"float compare", "lfa 1.5\n lfb 1.5\n fge", 1},
      {"string compare less", "stra \"a\"\n strb \"b\"\n slt", 1},
      {"string compare greater", "stra \"b\"\n strb \"a\"\n sgt", 1},
      {"empty string equals handle 0", "stra \"\"\n lib 0\n seq", 1},
      {"different texts", "stra \"ab\"\n strb \"abc\"\n sne", 1},
      {"pop from an empty stack", "lia 5\n popa", 0},
      {"drop beyond the stack empties it", "lia 1\n pusha\n drop 5\n lia 3\n pusha\n stk 0\n lda", 3},
      {"local subroutine", "gosub sub\n jmp done\nsub: lia 42\n retsub\ndone: nop", 42},
      {"jz taken on zero", "lia 0\n jz t\n lia 1\n jmp e\nt: lia 2\ne: nop", 2},
      {"jnz not taken on zero", "lia 0\n jnz t\n lia 1\n jmp e\nt: lia 2\ne: nop", 1},
      {"loads through null AR give 0", "lia 0\n popar\n lia 9\n lda", 0},
  };
  // Each case gets a fresh harness so no state carries between cases, and SCOPED_TRACE names the
  // failing case in the gtest output.
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness h;
    ASSERT_TRUE(h.load(program(std::string(c.code) + "\n glob 0\n sta\n end\n"))) << h.error();
    h.run();
    // An empty box list means the fragment raised no error; if it had, a box would report the
    // error in place of the value.
    EXPECT_TRUE(h.boxes().empty()) << h.boxes().front();
    EXPECT_EQ(h.global(0), c.expected);
  }
}

// Like IntCase, but the value is left in FA and the loop stores it as a float with stfa.
struct FloatCase {
  const char* name;
  const char* code;  // leaves the value in FA
  float expected;
};

TEST(Instructions, FloatResults) {
  // frac and fix keep the sign of -1.25, while floor moves toward minus infinity. fpow with a
  // negative base rounds the exponent, so -2 to the 2.4 is computed as -2 squared, 4. sqr of a
  // negative number leaves FA as it was.
  const FloatCase cases[] = {
      {"round ties to even (2.5)", "lfa 2.5\n round", 2.0f},
      {"round ties to even (3.5)", "lfa 3.5\n round", 4.0f},
      {"frac keeps the sign", "lfa -1.25\n frac", -0.25f},
      {"floor", "lfa -1.25\n floor", -2.0f},
      {"fix", "lfa -1.25\n fix", -1.0f},
      {"ceil", "lfa -1.25\n ceil", -1.0f},
      {"fmod", "lfa 5.5\n lfb 2\n fmod", 1.5f},
      {"fmod by 0 is 0", "lfa 5.5\n lfb 0\n fmod", 0.0f},
      {"sqr of a negative leaves it", "lfa -4\n sqr", -4.0f},
      {"sqr", "lfa 2.25\n sqr", 1.5f},
      {"negative base power rounds the exponent", "lfa -2\n lfb 2.4\n fpow", 4.0f},
      {"power", "lfa 2\n lfb 0.5\n fpow", std::sqrt(2.0f)},
      {"int to float", "lia -3\n i2fa", -3.0f},
      {"int at AR to float", "lia 7\n glob 4\n sta\n ldifa", 7.0f},
      {"text to number (hex)", "stra \"&HFF\"\n val", 255.0f},
      {"text to number (exponent)", "stra \"  1.5E2xyz\"\n val", 150.0f},
      {"fsgn", "lfa -0.5\n fsgn", -1.0f},
      {"exp10", "lfa 2\n exp10", 100.0f},
      {"log2", "lfa 8\n log2", 3.0f},
      {"push and pop through a single", "lfa 0.1\n pushfa\n lfa 0\n popfa", 0.1f},
  };
  for (const FloatCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness h;
    ASSERT_TRUE(h.load(program(std::string(c.code) + "\n glob 0\n stfa\n end\n"))) << h.error();
    h.run();
    EXPECT_TRUE(h.boxes().empty());
    // EXPECT_FLOAT_EQ allows a few units in the last place, so the sqrt(2) case need not match bit
    // for bit.
    EXPECT_FLOAT_EQ(h.globalFloat(0), c.expected);
  }
}

TEST(Instructions, FloatsNarrowToSingleThroughTheStack) {
  // 0.1 as a double differs from 0.1 pushed as a single and read back.
  ProgramHarness h;
  // Both halves narrow 0.1 to a single by pushing it. The first compares it with val's double 0.1
  // and gets 0. The second compares it with the literal loaded by lfa and gets 1.
  ASSERT_TRUE(h.load(program(
      "lfa 0.1\n pushfa\n popfb\n stra \"0.1\"\n val\n feq\n glob 0\n sta\n"  // val gives the double 0.1
      "lfa 0.1\n pushfa\n popfa\n fa2fb\n lfa 0.1\n feq\n glob 4\n sta\n end\n")))
      << h.error();
  h.run();
  EXPECT_EQ(h.global(0), 0);  // the single 0.1 widened is 0.100000001490116..., not 0.1
  EXPECT_EQ(h.global(4), 1);
}

struct TextCase {
  const char* name;
  const char* code;  // leaves a string handle in IA
  const char* expected;
};

TEST(Instructions, StringResults) {
  // Handle 0 acts as the empty text on either side of cat. ftos drops the leading zero of .5 and
  // switches to exponent form for 12345678, keeping seven significant digits.
  const TextCase cases[] = {
      {"smallest int as text", "lia -2147483648\n itos", "-2147483648"},
      {"half as text", "lfa 0.5\n ftos", ".5"},
      {"large float as text", "lfa 12345678\n ftos", "1.234568E+7"},
      {"single 0.1 as text", "lfa 0.1\n ftos", ".1"},
      {"concatenation", "stra \"ab\"\n strb \"cd\"\n cat", "abcd"},
      {"concatenation onto 0", "lia 0\n strb \"xy\"\n cat", "xy"},
      {"concatenating 0 leaves IA", "stra \"ab\"\n lib 0\n cat", "ab"},
      {"concatenating a string to itself", "stra \"ab\"\n atob\n cat", "abab"},
      {"literal padding is skipped", "stra \"abcde\"\n strb \"fg\"\n cat", "abcdefg"},
      {"copy", "stra \"q\"\n copya", "q"},
      // A literal whose padded count (8) exceeds its byte count (2): the text is 2 bytes, IP skips 8.
      {"padded count steers IP", ".word 134 2 8\n .byte \"hi\" 0 0 0 0 0 0\n lib 0\n cat", "hi"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness h;
    ASSERT_TRUE(h.load(program(std::string(c.code) + "\n glob 0\n sta\n end\n"))) << h.error();
    h.run();
    EXPECT_TRUE(h.boxes().empty());
    EXPECT_EQ(h.globalText(0), c.expected);
  }
}

TEST(Instructions, StringStoreFreesTheOldTextOnlyWhenItChanges) {
  ProgramHarness h;
  ASSERT_TRUE(h.load(program(
      "stra \"one\"\n glob 0\n sstore\n"
      "glob 0\n lda\n glob 0\n sstore\n"   // the same handle again: nothing is freed
      "glob 0\n lda\n glob 4\n sta\n"      // keep the first handle to look at
      "stra \"two\"\n glob 0\n sstore\n"   // a new text: the first is freed
      "stra \"gone\"\n peekar\n sstore\n glob 8\n sta\n"  // AR = 0 (empty stack): IA is freed
      "end\n")))
      << h.error();
  // Taken after load and before run, so the final count reflects only what the program leaves
  // alive: "two" in global 0, with "one" and "gone" freed.
  const uint32_t before = h.rt().strings.liveCount();
  h.run();
  EXPECT_EQ(h.globalText(0), "two");
  // Global 4 kept the first handle, and storing "two" over it freed that text.
  EXPECT_FALSE(h.rt().strings.valid(static_cast<StringHandle>(h.global(4))));
  // With AR 0, sstore freed the text in IA and left IA 0, and that 0 was then stored in global 8.
  EXPECT_EQ(h.global(8), 0);
  EXPECT_EQ(h.rt().strings.liveCount(), before + 1);
}

// Trapping on: trap(true) on the program object (method 6 of %task).
constexpr const char* kTrapOn = " lia 1\n pusha\n prog\n ncall 6\n drop 1\n";
// checktrap (method 4) into the global word at `offset`.
std::string checkTrapInto(int offset) {
  // The result in IA is an object handle; the tests cast the stored word back to ObjectHandle to
  // inspect the exception.
  return " prog\n ncall 4\n glob " + std::to_string(offset) + "\n sta\n";
}

TEST(Errors, UntrappedErrorShowsTheBoxAndEndsTheProgram) {
  ProgramHarness h;
  ASSERT_TRUE(h.load(program(
      " line 0 12 1\n lia 1\n lib 0\n div\n lia 5\n glob 0\n sta\n end\n")))
      << h.error();
  h.run();
  ASSERT_EQ(h.boxes().size(), 1u);
  EXPECT_EQ(h.boxes()[0], "Vespra Player: Error 302 in file main.vss at line 12: Division by zero error");
  EXPECT_EQ(h.boxStyles()[0], 16);
  EXPECT_TRUE(h.ended());
  EXPECT_EQ(h.global(0), 0);  // nothing after the error ran
  // The trap slot records the error code even though trapping was never turned on.
  EXPECT_EQ(h.trap().code, 302);
}

TEST(Errors, TrappedErrorsContinueWithTheNextInstruction) {
  struct Case {
    const char* name;
    const char* failing;
    int32_t code;
    const char* data;
  };
  // raise takes its text from the handle in IA, so handle 0 gives empty data. A method index of
  // 99999 and a gcall to a non-native function both report internal error 1.
  const Case cases[] = {
      {"integer division", " lia 1\n lib 0\n div\n", 302, "Division by zero error"},
      {"modulo", " lia 1\n lib 0\n mod\n", 302, "Division by zero error"},
      {"float division", " lfa 1\n lfb 0\n fdiv\n", 302, "Division by zero error"},
      {"raise with a text", " stra \"my own text\"\n raise\n", 2, "my own text"},
      {"raise without a text", " lia 0\n raise\n", 2, ""},
      {"call on null", " lia 0\n ncall 0\n", 303, "Null object error"},
      {"reserve past the stack", " reserve 1024\n", 300, "Stack overflow error"},
      {"method index beyond the table", " prog\n sncall 5 99999\n", 1, "Internal error"},
      {"global function that is not native", " gcall 0\n", 1, "Internal error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness h;
    ASSERT_TRUE(h.load(program(std::string(kTrapOn) + " line 0 7 1\n" + c.failing +
                               " lia 5\n glob 0\n sta\n" + checkTrapInto(4) + " end\n")))
        << h.error();
    h.run();
    EXPECT_TRUE(h.boxes().empty()) << h.boxes().front();
    EXPECT_EQ(h.global(0), 5);
    // ExceptionView reads the code, text, line and file from the handle that checktrap stored.
    const ExceptionView ex = h.exception(static_cast<ObjectHandle>(h.global(4)));
    ASSERT_TRUE(ex.present);
    EXPECT_EQ(ex.code, c.code);
    EXPECT_EQ(ex.data, c.data);
    EXPECT_EQ(ex.line, 7);
    EXPECT_EQ(ex.file, "main.vss");
    EXPECT_EQ(h.trap().code, c.code);  // the slot still holds it after the program ended
  }
}

TEST(Errors, SecondTrappedErrorReplacesTheFirst) {
  ProgramHarness h;
  // Two different errors are trapped in turn, and checktrap is read after each one, into globals 0
  // and 4.
  ASSERT_TRUE(h.load(program(std::string(kTrapOn) + " lia 1\n lib 0\n div\n" + checkTrapInto(0) +
                             " lia 0\n ncall 0\n" + checkTrapInto(4) + " end\n")))
      << h.error();
  h.run();
  const auto first = static_cast<ObjectHandle>(h.global(0));
  EXPECT_EQ(h.exception(first).code, 302);  // still alive: checktrap gave us a reference
  EXPECT_EQ(h.exception(static_cast<ObjectHandle>(h.global(4))).code, 303);
  // The second error gets its own exception object rather than reusing the first.
  EXPECT_NE(h.global(0), h.global(4));
}

TEST(Errors, ErrorBeforeTheFirstLineMarkerHasNoFileName) {
  ProgramHarness h;
  ASSERT_TRUE(h.load(program(" stra \"boom\"\n raise\n end\n"))) << h.error();
  h.run();
  ASSERT_EQ(h.boxes().size(), 1u);
  // With no line marker run yet, the file name is empty, which leaves two spaces after "file", and
  // the line is 0.
  EXPECT_EQ(h.boxes()[0], "Vespra Player: Error 2 in file  at line 0: boom");
}

TEST(Errors, RecursionPastTheStackRaises300AtTheCall) {
  // A method that calls itself for ever; with trapping on, the main code continues after the call.
  ProgramHarness h;
  // rec counts its entries in global 8 before calling itself again, so the count shows how many
  // frames fit before error 300.
  ASSERT_TRUE(h.load(program(std::string(kTrapOn) +
                             " self\n call rec\n lia 5\n glob 0\n sta\n" + checkTrapInto(4) +
                             " end\n"
                             "rec: lia 1\n glob 8\n ldb\n add\n sta\n self\n call rec\n ret\n")))
      << h.error();
  h.run();
  EXPECT_TRUE(h.boxes().empty());
  EXPECT_EQ(h.exception(static_cast<ObjectHandle>(h.global(4))).code, 300);
  // The first call from the main code starts at SP 0: 255 frames of 4 slots fit below 1024.
  EXPECT_EQ(h.global(8), 255);
  // Each level after the failing call returns: the main code's call returned too.
  EXPECT_EQ(h.global(0), 5);
}

TEST(Errors, UnknownOpcodeStopsTheProgram) {
  // Each word sits where an instruction should be decoded and is not an opcode the interpreter
  // accepts.
  for (const char* bad : {" .word 164\n", " .word -1\n", " .word 167\n"}) {
    SCOPED_TRACE(bad);
    ProgramHarness h;
    ASSERT_TRUE(h.load(program(std::string(kTrapOn) + bad + " lia 5\n glob 0\n sta\n end\n"))) << h.error();
    h.run();
    ASSERT_EQ(h.boxes().size(), 1u);  // the stop flag makes even a trapped error a report
    EXPECT_EQ(h.boxes()[0], "Vespra Player: Error 1 in file  at line 0: Internal error");
    // The stop flag stays set after the run, and global 0 stays 0 because nothing after the bad
    // word ran.
    EXPECT_TRUE(h.rt().stopFlag);
    EXPECT_TRUE(h.ended());
    EXPECT_EQ(h.global(0), 0);
  }
}

TEST(Errors, InstructionPointerOutsideTheCodeStops) {
  // The first jumps far past the end, the second makes retsub return to address 4 popped from the
  // stack, and the third jumps before the start.
  for (const char* away : {" jmp 1000000\n", " lia 4\n pusha\n retsub\n", " jmp -100\n"}) {
    SCOPED_TRACE(away);
    ProgramHarness h;
    ASSERT_TRUE(h.load(program(std::string(away) + " end\n"))) << h.error();
    h.run();
    ASSERT_EQ(h.boxes().size(), 1u);
    EXPECT_NE(h.boxes()[0].find("Internal error"), std::string::npos);
    EXPECT_TRUE(h.ended());
  }
}

TEST(StopFlag, EndSetsTheStopFlagAndLineMarkersThenHoldTheRun) {
  ProgramHarness h;
  ASSERT_TRUE(h.load(program(" line 0 1 1\n lia 1\n glob 0\n sta\n end\n"))) << h.error();
  // Setting the flag before the first run makes the first line marker hold IP in place instead of
  // running the line.
  h.rt().stopFlag = true;
  const VmAddr start = h.rt().task.ip;
  h.run();
  EXPECT_EQ(h.rt().task.ip, start);  // held on the marker, not advanced
  EXPECT_EQ(h.global(0), 0);
  h.run();  // a later run resumes on the same marker and holds again
  EXPECT_EQ(h.rt().task.ip, start);

  ProgramHarness ending;
  ASSERT_TRUE(ending.load(program(" lia 3\n end\n"))) << ending.error();
  // run returns the value left in IA when end is reached, here 3, and end sets the stop flag.
  EXPECT_EQ(ending.run(), 3);
  EXPECT_TRUE(ending.ended());
  EXPECT_TRUE(ending.rt().stopFlag);
}

}  // namespace
}  // namespace vespra::testing
