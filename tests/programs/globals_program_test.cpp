// Global functions called from an assembled program through the global-function instruction.
#include <gtest/gtest.h>

#include "program_harness.h"

namespace {

using vespra::testing::ProgramHarness;

TEST(GlobalFunctionCalls, FieldListsAndErrorsThroughTheInstruction) {
  ProgramHarness h;
  // The program reads the delimiter into global 8 before changing it, then sets a new one from the
  // pushed int. It stores the field count of the string into global 0 and the field at index -2
  // into global 4. Each drop removes the arguments pushed for the gcall before it.
  ASSERT_TRUE(h.load(".globals 12\n"
                     ".code\n"
                     " line 0, 1, 1\n"
                     " gcall getdelimiter()\n glob 8\n sta\n"         // 0 in a freshly loaded program
                     " lia 124\n pusha\n gcall setdelimiter(int)\n drop 1\n"
                     " stra \"a|b|c|\"\n pusha\n gcall getfieldcount(string)\n drop 1\n glob 0\n sta\n"
                     " lia -2\n pusha\n stra \"a|b|c|\"\n pusha\n gcall getfield(string,int)\n drop 2\n"
                     " glob 4\n sta\n"
                     " line 0, 2, 1\n"
                     " lia 300\n pusha\n gcall chr(int)\n drop 1\n"
                     " end\n"))
      << h.error();
  h.run();
  EXPECT_EQ(h.global(8), 0);
  EXPECT_EQ(h.global(0), 3);
  EXPECT_EQ(h.globalText(4), "c");
  // chr(300) is not trapped, so exactly one box is expected, carrying error 102 and the line set
  // by the second line marker.
  ASSERT_EQ(h.boxes().size(), 1u);
  EXPECT_NE(h.boxes()[0].find("Error 102"), std::string::npos) << h.boxes()[0];
  EXPECT_NE(h.boxes()[0].find("line 2"), std::string::npos) << h.boxes()[0];
}

}  // namespace
