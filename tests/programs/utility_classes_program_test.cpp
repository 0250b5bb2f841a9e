// Matrices, priority queues and the generator used from an assembled program: matrix elements through
// the element-address instruction, method calls by position, and an untrapped subscript error.
#include <gtest/gtest.h>

#include <string>

#include "program_harness.h"

namespace {

using vespra::testing::ProgramHarness;

// m[i, j] = value: the subscripts go on the stack as arguments do (the first on top).
std::string store(int i, int j, const char* value) {
  return std::string(" lfa ") + value + "\n lia " + std::to_string(j) + "\n pusha\n lia " + std::to_string(i) +
         "\n pusha\n glob 16\n lda\n elem\n stfa\n drop 2\n";
}

TEST(UtilityClassPrograms, MatrixQueueAndGeneratorFromAScript) {
  std::string text =
      ".source main.vss\n.globals 32\n.code\n"
      " line 0, 1, 1\n"
      " new matrix\n glob 16\n ostore\n"
      " lia -7\n pusha\n glob 16\n lda\n ncall 20\n drop 1\n"  // constructor: float elements
      " lia 1\n pusha\n pusha\n glob 16\n lda\n ncall 6\n drop 2\n";  // dim(1, 1)
  text += store(0, 0, "1.0") + store(0, 1, "2.0") + store(1, 0, "3.0") + store(1, 1, "4.0");
  text +=
      " glob 16\n lda\n pusha\n pusha\n ncall 13\n drop 2\n"  // m.multiply(m, m)
      " lia 0\n pusha\n lia 1\n pusha\n glob 16\n lda\n elem\n drop 2\n ldfa\n glob 0\n stfa\n"  // m[1, 0]
      " new priorityqueue\n glob 20\n ostore\n"
      " lia -5\n pusha\n glob 20\n lda\n ncall 10\n drop 1\n";
  for (int v : {3, 9, 1}) text += " lia " + std::to_string(v) + "\n pusha\n glob 20\n lda\n ncall 6\n drop 1\n";
  text +=
      " glob 20\n lda\n ncall 5\n glob 4\n sta\n"  // dequeue
      " new rng\n glob 24\n ostore\n"
      " lia 1\n pusha\n glob 24\n lda\n ncall 9\n drop 1\n"  // constructor(1)
      " glob 24\n lda\n ncall 7\n"                          // rnd()
      " glob 24\n lda\n ncall 4\n glob 8\n sta\n"           // getseed()
      " line 0, 2, 1\n"
      " lia 5\n pusha\n pusha\n glob 16\n lda\n elem\n drop 2\n"  // m[5, 5]
      " lia 1\n glob 12\n sta\n"
      " end\n";
  ProgramHarness h;
  ASSERT_TRUE(h.load(text)) << h.error();
  h.run();
  EXPECT_EQ(h.globalFloat(0), 15.0f) << "row 1 of [[1, 2], [3, 4]] squared is [15, 22]";
  EXPECT_EQ(h.global(4), 9);
  EXPECT_EQ(h.global(8), 16807);
  ASSERT_EQ(h.boxes().size(), 1u);
  EXPECT_NE(h.boxes()[0].find("Error 104"), std::string::npos) << h.boxes()[0];
  EXPECT_NE(h.boxes()[0].find("line 2"), std::string::npos) << h.boxes()[0];
}

}  // namespace
