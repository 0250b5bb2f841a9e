// Class xml in a whole program written in assembly: a refused document yields null and its error is
// trapped; a document made afterwards works.
#include <gtest/gtest.h>

#include <string>

#include "program_harness.h"

namespace vespra::testing {
namespace {

// Method positions of xml: gettag(int) 16, getchildtagdata(int,string) 15, constructor(string) 23.
// Globals: 0 the refused object, 4 its constructor's result, 8 the good object, 12 its constructor's
// result, 16 the root's tag, 20 the text of <i>.
constexpr const char* kProgram =
    ".name test\n.source main.vss\n.globals 64\n.code\n"
    " lia 1\n pusha\n prog\n ncall 6\n drop 1\n"  // trap(true)
    " line 0 3 1\n"
    " new xml\n glob 0\n sta\n"
    " stra \"<a></b>\"\n pusha\n glob 0\n lda\n ncall 23\n drop 1\n glob 4\n sta\n"
    " new xml\n glob 8\n sta\n"
    " stra \"<r><i>hi</i></r>\"\n pusha\n glob 8\n lda\n ncall 23\n drop 1\n glob 12\n sta\n"
    " lia 0\n pusha\n glob 8\n lda\n ncall 16\n drop 1\n glob 16\n sta\n"
    " stra \"i\"\n pusha\n lia 0\n pusha\n glob 8\n lda\n ncall 15\n drop 2\n glob 20\n sta\n"
    " end\n";

TEST(XmlProgram, ARefusedDocumentYieldsNullAndANewOneWorks) {
  ProgramHarness h;
  ASSERT_TRUE(h.load(kProgram)) << h.error();
  h.run();
  EXPECT_TRUE(h.boxes().empty()) << h.boxes().front();
  const ExceptionView e = h.trap();
  EXPECT_EQ(e.code, 1000);
  EXPECT_EQ(e.data, "XML error: (1:6) Nesting error. Expecing end tag=a, but found b");
  EXPECT_EQ(e.line, 3);
  EXPECT_EQ(h.global(4), 0);
  EXPECT_NE(h.global(12), 0);
  EXPECT_EQ(h.global(12), h.global(8));
  EXPECT_EQ(h.globalText(16), "r");
  EXPECT_EQ(h.globalText(20), "hi");
}

}  // namespace
}  // namespace vespra::testing
