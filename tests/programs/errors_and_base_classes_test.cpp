// Run-time errors in whole programs: trapped and untrapped, in the main code and in a message
// handler; the trap methods, raise, the arguments, getclass and the program's own update.
#include <gtest/gtest.h>

#include <string>

#include "core/class_table.h"
#include "core/interpreter.h"
#include "core/messages.h"
#include "core/object_store.h"
#include "core/program_free.h"
#include "program_harness.h"

namespace vespra {
namespace {

using testing::ProgramHarness;

// Method positions: object 0-3, %task 4-8 (checktrap, emptytrap, trap, update, free), %process from 9
// (arg, argcount, ...), exception from 4 (getdata, geterror, getfilename, getlinenumber).
constexpr const char* kHeader = ".source \"main\"\n.globals 32\n";

// trap(on) on the program object.
std::string trap(int on) {
  return " lia " + std::to_string(on) + "\n pusha\n prog\n ncall 6\n drop 1\n";
}

TEST(ProgramErrors, TrappedInMainCodeGoesOnWithTheNextInstruction) {
  ProgramHarness h;
  ASSERT_TRUE(h.load(std::string(kHeader) + ".code\n" + trap(1) +
                     " line 0 6 1\n lia 7\n lib 0\n div\n"
                     " lia 99\n glob 0\n sta\n"          // runs after the error
                     " prog\n ncall 4\n glob 4\n sta\n"  // checktrap
                     " end\n"))
      << h.error();
  h.run();
  EXPECT_TRUE(h.boxes().empty());
  EXPECT_EQ(h.global(0), 99);
  const testing::ExceptionView e = h.exception(static_cast<ObjectHandle>(h.global(4)));
  ASSERT_TRUE(e.present);
  EXPECT_EQ(e.code, 302);
  EXPECT_EQ(e.data, "Division by zero error");
  EXPECT_EQ(e.file, "main");
  EXPECT_EQ(e.line, 6);
}

TEST(ProgramErrors, UntrappedInMainCodeIsReportedAndEndsTheProgram) {
  ProgramHarness h;
  ASSERT_TRUE(h.load(std::string(kHeader) + ".code\n line 0 12 1\n lia 7\n lib 0\n div\n"
                     " lia 99\n glob 0\n sta\n end\n"))
      << h.error();
  h.run();
  EXPECT_TRUE(h.ended());
  EXPECT_EQ(h.global(0), 0);
  ASSERT_EQ(h.boxes().size(), 1u);
  EXPECT_EQ(h.boxes()[0], "Vespra Player: Error 302 in file main at line 12: Division by zero error");
  EXPECT_EQ(h.boxStyles()[0], 16);
}

TEST(ProgramErrors, InsideAMessageHandler) {
  // The handler divides by zero, then marks global 8 and reports the message handled.
  const std::string program = std::string(kHeader) +
                              ".class handler object 0\n.inherit\n"
                              ".method \":behavior(message)\" onmessage\n.endclass\n"
                              ".code\n"
                              " new handler\n glob 0\n sta\n"
                              " lia 0\n glob 4\n lda\n jz done\n" +
                              trap(1) +
                              "done:\n ret\n"  // ends the main code without setting the stop flag
                              "onmessage:\n line 0 20 1\n lia 1\n lib 0\n div\n"
                              " lia 77\n glob 8\n sta\n lia 1\n ret\n";
  for (bool trapped : {false, true}) {
    SCOPED_TRACE(trapped ? "trapped" : "untrapped");
    ProgramHarness h;
    ASSERT_TRUE(h.load(program)) << h.error();
    h.rt().arena.storeI32(h.rt().task.globals + 4, trapped ? 1 : 0);
    h.run();
    ASSERT_TRUE(h.boxes().empty());
    const ObjectHandle target = static_cast<ObjectHandle>(h.global(0));
    const ObjectHandle m = newMessage(h.rt(), 0, target, 42, "");
    dispatch(h.rt(), m);
    h.rt().objects->release(m);
    if (trapped) {
      EXPECT_TRUE(h.boxes().empty());
      EXPECT_EQ(h.global(8), 77);  // the handler went on
      EXPECT_EQ(h.trap().code, 302);
      EXPECT_EQ(h.trap().line, 20);
    } else {
      ASSERT_EQ(h.boxes().size(), 1u);
      EXPECT_EQ(h.boxes()[0], "Vespra Player: Error 302 in file main at line 20: Division by zero error");
      EXPECT_EQ(h.global(8), 0);  // the handler was left, the program lives on
      EXPECT_FALSE(h.trap().present);
      EXPECT_TRUE(h.rt().objects->valid(target));
    }
  }
}

TEST(ProgramErrors, TwoTrappedRaisesKeepOnlyTheSecond) {
  ProgramHarness h;
  ASSERT_TRUE(h.load(std::string(kHeader) + ".code\n" + trap(1) +
                     " line 0 3 1\n stra \"first words\"\n raise\n"
                     " prog\n ncall 4\n glob 0\n sta\n"   // checktrap: the first (kept by global 0)
                     " line 0 4 1\n stra \"second words\"\n raise\n"
                     " prog\n ncall 4\n glob 4\n sta\n"   // checktrap: the second
                     " prog\n ncall 4\n glob 8\n sta\n"   // checktrap again: the same
                     " prog\n ncall 5\n glob 12\n sta\n"  // emptytrap: the same, slot emptied
                     " prog\n ncall 4\n glob 16\n sta\n"  // checktrap: nothing
                     " end\n"))
      << h.error();
  h.run();
  const auto first = static_cast<ObjectHandle>(h.global(0));
  const auto second = static_cast<ObjectHandle>(h.global(4));
  EXPECT_EQ(h.exception(first).data, "first words");
  EXPECT_EQ(h.exception(first).code, 2);
  EXPECT_EQ(h.rt().objects->find(first)->references, 0);  // only global 0 holds it now
  EXPECT_EQ(h.exception(second).data, "second words");
  EXPECT_EQ(h.exception(second).line, 4);
  EXPECT_EQ(h.global(8), h.global(4));
  EXPECT_EQ(h.global(12), h.global(4));
  EXPECT_EQ(h.global(16), 0);
  EXPECT_EQ(h.rt().objects->find(second)->references, 2);  // globals 4, 8 and 12
}

TEST(ProgramErrors, TrapFlagOffAgainReportsTheNextError) {
  ProgramHarness h;
  ASSERT_TRUE(h.load(std::string(kHeader) + ".code\n" + trap(1) + trap(0) +
                     " line 0 9 1\n stra \"stop here\"\n raise\n lia 5\n glob 0\n sta\n end\n"))
      << h.error();
  h.run();
  ASSERT_EQ(h.boxes().size(), 1u);
  EXPECT_EQ(h.boxes()[0], "Vespra Player: Error 2 in file main at line 9: stop here");
  EXPECT_EQ(h.global(0), 0);
}

TEST(ProgramBaseClasses, ArgumentsAndClassNames) {
  ProgramHarness h;
  ASSERT_TRUE(h.load(std::string(kHeader) + ".class mything object 0\n.inherit\n.endclass\n.code\n"
                     " prog\n ncall 10\n glob 0\n sta\n"               // argcount
                     " lia 2\n pusha\n prog\n ncall 9\n drop 1\n glob 4\n sta\n"  // arg(2)
                     " new mything\n ncall 0\n glob 8\n sta\n"        // getclass
                     " new %process\n ncall 0\n glob 12\n sta\n"
                     " prog\n ncall 0\n glob 16\n sta\n"
                     " lia 4\n pusha\n prog\n ncall 9\n drop 1\n"   // arg(4): error 102, untrapped
                     " end\n",
                     "alpha \"two words\" gamma"))
      << h.error();
  h.run();
  EXPECT_EQ(h.global(0), 3);
  EXPECT_EQ(h.globalText(4), "two words");
  EXPECT_EQ(h.globalText(8), "mything");
  EXPECT_EQ(h.globalText(12), "process");
  EXPECT_EQ(h.globalText(16), "console");
  ASSERT_EQ(h.boxes().size(), 1u);
  EXPECT_NE(h.boxes()[0].find("Illegal quantity error"), std::string::npos);
}

TEST(ProgramBaseClasses, UpdateRunsTheProgramOnceAndItsOwnUpdateCallChangesNothing) {
  ProgramHarness h;
  ASSERT_TRUE(h.load(std::string(".kind app\n") + kHeader + ".code\n"
                     " glob 0\n lda\n inca\n glob 0\n sta\n"  // counts the starts of the main code
                     " prog\n ncall 7\n"                      // update() from inside the main code
                     " lia 5\n glob 4\n sta\n end\n"))
      << h.error();
  bool found = false;
  callSpecial(h.rt(), h.program(), kRoleUpdate, nullptr, 0, &found);
  ASSERT_TRUE(found);
  EXPECT_EQ(h.global(0), 1);
  EXPECT_EQ(h.global(4), 5);
  EXPECT_TRUE(h.ended());
  EXPECT_TRUE(h.rt().task.events.quitPosted);
  EXPECT_EQ(h.rt().exitCode, 0);
  // Once ended, another update runs nothing.
  callSpecial(h.rt(), h.program(), kRoleUpdate, nullptr, 0);
  EXPECT_EQ(h.global(0), 1);
}

TEST(ProgramBaseClasses, AProgramFreeingItselfQuitsAndIsFreedOnceItsCodeHasStopped) {
  // The main code frees its own program object through %task's and through %process's free; the
  // code after the free must not run from the freed code block.
  struct Case {
    const char *kind, *freeCall;
  } cases[] = {{"console", " sncall %task, free()\n"},
               {"console", " sncall %process, free()\n"},
               {"app", " sncall %app, free()\n"}};
  for (const Case& c : cases) {
    const char* freeCall = c.freeCall;
    SCOPED_TRACE(freeCall);
    ProgramHarness h;
    ASSERT_TRUE(h.load(std::string(".kind ") + c.kind + "\n" + kHeader + ".code\n line 0 1 1\n stra \"kept\"\n glob 0\n sstore\n prog\n" +
                       freeCall + " line 0 2 1\n stra \"after\"\n glob 8\n sstore\n lia 7\n glob 4\n sta\n end\n"))
        << h.error();
    Runtime& rt = h.rt();
    h.run();
    EXPECT_TRUE(h.boxes().empty()) << h.boxes().front();
    EXPECT_TRUE(rt.stopFlag);
    EXPECT_TRUE(rt.task.events.quitPosted);
    EXPECT_FALSE(h.ended());  // stopped at the line marker after the free
    EXPECT_EQ(h.global(4), 0);
    EXPECT_EQ(h.globalText(0), "kept");  // nothing was freed under the running code
    ASSERT_NE(rt.task.codeBase, 0u);

    // Freed again after its code has stopped (as its destruction at the end does): now it all goes.
    freeProcessBelongings(rt, h.program());
    EXPECT_EQ(rt.task.codeBase, 0u);
    EXPECT_EQ(rt.task.globals, 0u);
  }
}

}  // namespace
}  // namespace vespra
