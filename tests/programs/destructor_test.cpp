// Destructors run from releases inside destructors: chains of them nest call-mode runs, and a
// destructor may release its own object.
#include <gtest/gtest.h>

#include <string>

#include "core/interpreter.h"
#include "core/object_store.h"
#include "program_harness.h"

namespace vespra::testing {
namespace {

// `node` holds the next node in field 0; its destructor counts itself in global 8 and releases the
// next node, so releasing the head of a chain of n nodes nests n destructor runs. `selfish` releases
// its own object from its destructor, counting in global 16.
// The main code builds a chain of global 4 nodes (head in global 0), releases the head, then sets
// global 12 to 1.
std::string chainProgram(int nodes, const char* selfishBody = "") {
  return ".name test\n.source main.vss\n.globals 64\n"
         ".class node object 8\n.inherit\n.method \":destructor()\" dtor\n.endclass\n"
         ".class selfish object 8\n.inherit\n.method \":destructor()\" selfdtor\n.endclass\n"
         ".code\n jmp main\n"
         "link:\n local -4\n lda\n field 0\n ostore\n ret\n"
         "dtor:\n line 0 9 1\n glob 8\n lda\n inca\n sta\n lia 0\n field 0\n ostore\n ret\n"
         "selfdtor:\n glob 16\n lda\n inca\n sta\n self\n addref\n rela\n self\n rela\n ret\n"
         "main:\n line 0 1 1\n lia " +
         std::to_string(nodes) +
         "\n glob 4\n sta\n"
         "loop:\n new node\n pusha\n glob 0\n lda\n pusha\n stk -1\n lda\n call link\n drop 1\n popa\n"
         " glob 0\n sta\n glob 4\n lda\n deca\n sta\n jnz loop\n"
         " line 0 2 1\n lia 0\n glob 0\n ostore\n" +
         selfishBody + " lia 1\n glob 12\n sta\n end\n";
}

TEST(Destructors, AChainOfReleasesNestsAsDeepAsTheCountInEveryBuild) {
  for (const bool fast : {true, false}) {
    SCOPED_TRACE(fast ? "fast loop" : "plain loop");
    setFastLoop(fast);
    // The main task's run is the first level, so kMaxNestedRuns - 1 destructors can nest.
    ProgramHarness fits;
    ASSERT_TRUE(fits.load(chainProgram(kMaxNestedRuns - 1))) << fits.error();
    fits.run();
    EXPECT_EQ(fits.global(8), kMaxNestedRuns - 1);
    EXPECT_EQ(fits.global(12), 1);
    EXPECT_TRUE(fits.boxes().empty()) << fits.boxes().front();
    fits.rt().objects->destroyDeferred();
    EXPECT_EQ(fits.rt().objects->liveCount(), 1u);  // the program object only

    // One node more: the deepest release cannot run its destructor. It raises 300 in the
    // destructor that asked, which fails (untrapped) and so stays alive; every other node goes.
    ProgramHarness past;
    ASSERT_TRUE(past.load(chainProgram(kMaxNestedRuns + 50))) << past.error();
    past.run();
    EXPECT_EQ(past.global(8), kMaxNestedRuns - 1);
    EXPECT_EQ(past.global(12), 1);  // the main code went on
    ASSERT_EQ(past.boxes().size(), 1u);
    EXPECT_EQ(past.boxes()[0], "Vespra Player: Error 300 in file main.vss at line 9: Stack overflow error");
  }
  setFastLoop(true);
}

TEST(Destructors, ADestructorReleasingItsOwnObjectRunsOnce) {
  // The destructor adds a reference to its own object and gives up two: neither runs it again.
  ProgramHarness h;
  ASSERT_TRUE(h.load(chainProgram(1, " new selfish\n rela\n"))) << h.error();
  h.run();
  EXPECT_EQ(h.global(16), 1);
  EXPECT_TRUE(h.boxes().empty()) << h.boxes().front();
  ObjectStore& objects = *h.rt().objects;
  EXPECT_EQ(objects.deferredCount(), 2u);  // the node and the selfish object, each queued once
  objects.destroyDeferred();
  EXPECT_EQ(objects.liveCount(), 1u);
}

}  // namespace
}  // namespace vespra::testing
