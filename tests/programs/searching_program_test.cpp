// Hash-table values through the element-address instruction with a string subscript, and a skip list
// walked by its cursor, from an assembled program.
#include <gtest/gtest.h>

#include <string>

#include "program_harness.h"

namespace {

using vespra::testing::ProgramHarness;

TEST(SearchingPrograms, HashTableSubscriptsAndASkipListCursor) {
  std::string text =
      ".source main.vss\n.globals 40\n.code\n"
      " line 0, 1, 1\n"
      " new hashtable\n glob 16\n ostore\n"
      " lia -5\n pusha\n glob 16\n lda\n ncall 9\n drop 1\n"          // constructor: int values
      " stra \"apple\"\n glob 20\n sstore\n"
      " lia 5\n pusha\n glob 20\n lda\n pusha\n glob 16\n lda\n ncall 8\n drop 2\n"  // insert("apple", 5)
      " glob 20\n lda\n pusha\n glob 16\n lda\n elem\n drop 1\n lda\n glob 0\n sta\n"  // t["apple"]
      " glob 20\n lda\n pusha\n glob 16\n lda\n elem\n drop 1\n lia 42\n sta\n"     // t["apple"] = 42
      " glob 20\n lda\n pusha\n glob 16\n lda\n ncall 6\n drop 1\n glob 4\n sta\n"  // find("apple")
      " new skiplist\n glob 24\n ostore\n"
      " lia -5\n pusha\n glob 24\n lda\n ncall 18\n drop 1\n";
  for (int v : {30, 10, 20}) text += " lia " + std::to_string(v) + "\n pusha\n glob 24\n lda\n ncall 4\n drop 1\n";
  text +=
      " glob 24\n lda\n ncall 13\n"                        // movebeforefirst
      " glob 24\n lda\n ncall 14\n"                        // movenext
      " glob 24\n lda\n ncall 14\n"
      " glob 24\n lda\n ncall 16\n glob 8\n sta\n"         // peek: the second element
      " line 0, 2, 1\n"
      " stra \"pear\"\n glob 28\n sstore\n"
      " glob 28\n lda\n pusha\n glob 16\n lda\n elem\n drop 1\n"  // t["pear"]: absent
      " end\n";
  ProgramHarness h;
  ASSERT_TRUE(h.load(text)) << h.error();
  h.run();
  EXPECT_EQ(h.global(0), 5);
  EXPECT_EQ(h.global(4), 42) << "the value written through the subscript";
  EXPECT_EQ(h.global(8), 20);
  ASSERT_EQ(h.boxes().size(), 1u);
  EXPECT_NE(h.boxes()[0].find("Error 104"), std::string::npos) << h.boxes()[0];
  EXPECT_NE(h.boxes()[0].find("line 2"), std::string::npos) << h.boxes()[0];
}

}  // namespace
