#include <gtest/gtest.h>

#include "text_normalise.h"

namespace vespra::editor {
namespace {

using namespace std::string_literals;

TEST(NormaliseText, EveryKindOfLineEndBecomesOneCrLf) {
  struct Case { std::string raw, file, pasted; };
  const Case cases[] = {
      {"a\nb", "a\r\nb", "a\r\nb"},
      {"a\rb", "a\r\nb", "a\r\nb"},
      {"a\r\nb\r\n", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"a\n\rb", "a\r\n\r\nb", "a\r\n\r\nb"},
      {"a\r\r\nb", "a\r\n\r\nb", "a\r\nb"},  // a pasted CR CR LF is one break
      // A lone CR or LF beside a CR CR LF is still a break of its own.
      {"x\r\r\ny\rz\nw", "x\r\n\r\ny\r\nz\r\nw", "x\r\ny\r\nz\r\nw"},
      {"\r", "\r\n", "\r\n"},
      {"a\tb", "a    b", "a    b"},
      // Files drop NUL pairs to blanks and lone NULs before the line ends are read.
      {"a\0\0b\0c\r\0\n"s, "a  bc\r\n", "a  b c\r\n \r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normaliseText(c.raw, {.tabWidth = 4, .nuls = NulHandling::PairsToBlanks}), c.file) << c.raw;
    EXPECT_EQ(normaliseText(c.raw, {.tabWidth = 4, .nuls = NulHandling::EachToBlank, .collapseCrCrLf = true}),
              c.pasted)
        << c.raw;
  }
}

TEST(NormaliseText, TabsBecomeAFixedNumberOfBlanks) {
  EXPECT_EQ(normaliseText("\tab\tc", {.tabWidth = 2}), "  ab  c");
  EXPECT_EQ(normaliseText("\tab\tc", {.tabWidth = 0}), "abc");
}

TEST(NormaliseText, RefusesAResultLongerThanTheLimit) {
  // Six bytes grow to eight: two LFs become CR LF.
  EXPECT_EQ(normaliseText("ab\ncd\n", {.maxLength = 8}), "ab\r\ncd\r\n");
  EXPECT_EQ(normaliseText("ab\ncd\n", {.maxLength = 7}), std::nullopt);
  EXPECT_EQ(normaliseText("a\tb", {.tabWidth = 8, .maxLength = 9}), std::nullopt);
}

}  // namespace
}  // namespace vespra::editor
