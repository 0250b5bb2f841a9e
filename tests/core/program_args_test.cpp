// The argument parser and the stored argument list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/chain.h"
#include "core/program_args.h"

namespace vespra {
namespace {

using Words = std::vector<std::string>;

TEST(ProgramArguments, Split) {
  struct Case {
    std::string text;
    Words words;
  } cases[] = {
      {"", {}},
      {" \t  ", {}},
      {"alpha", {"alpha"}},
      {"alpha \"two words\" gamma", {"alpha", "two words", "gamma"}},
      {"  lead\t\ttabs  ", {"lead", "tabs"}},
      {"a \"unterminated rest of it", {"a", "unterminated rest of it"}},
      {"\"\"", {""}},
      {"\"x\"y", {"x", "y"}},                        // the closing quote ends the argument
      {"say\"hi there\"", {"say\"hi", "there\""}},  // quotes inside a bare word belong to it
      {"\x01\x1f" "a\x01" "b", {"a\x01" "b"}},        // control characters separate, inside they stay
      {"caf\xc3\xa9 \xc3\xa9t\xc3\xa9", {"caf\xc3\xa9", "\xc3\xa9t\xc3\xa9"}},  // non-ASCII words kept
      {std::string("a\0b \"c\0d\"", 10), {"ab", "cd"}},  // NUL is carried by neither list nor argv
  };
  for (const Case& c : cases) EXPECT_EQ(parseArguments(c.text), c.words) << c.text;
}

TEST(ProgramArguments, StoredList) {
  const std::string list = argumentList("alpha \"two words\" gamma");
  EXPECT_EQ(list, std::string("alpha\0two words\0gamma\0", 22));
  EXPECT_EQ(argumentCount(list), 3);
  EXPECT_EQ(argumentAt(list, 2), "two words");
  EXPECT_EQ(argumentAt(list, 3), "gamma");
  for (int32_t n : {0, -1, 4, INT32_MIN, INT32_MAX}) EXPECT_FALSE(argumentAt(list, n)) << n;

  EXPECT_EQ(argumentCount(argumentList("")), 0);
  EXPECT_FALSE(argumentAt("", 1));
  // A list damaged by a script: text after the last NUL is no argument.
  EXPECT_EQ(argumentCount(std::string("one\0tw", 6)), 1);
  EXPECT_FALSE(argumentAt(std::string("one\0tw", 6), 2));
}

TEST(Chain, ArgumentVectorReadsBackAsTheSameWords) {
  EXPECT_EQ(chainArgumentVector("/opt/v/VespraPlayer", "game.vsx \"level two\" fast"),
            (Words{"/opt/v/VespraPlayer", "game.vsx", "level two", "fast"}));
  EXPECT_EQ(chainArgumentVector("/p", ""), Words{"/p"});
  // Words reach the OS as they are: no shell ever sees them.
  EXPECT_EQ(chainArgumentVector("/p", "x.vsx ;rm -rf $HOME `id`"),
            (Words{"/p", "x.vsx", ";rm", "-rf", "$HOME", "`id`"}));
}

TEST(Chain, TargetIsTheFirstWord) {
  EXPECT_EQ(chainTarget("game.vsx arg"), "game.vsx");
  EXPECT_EQ(chainTarget("\"my games\\space.vsx\" arg"), "my games/space.vsx");
  EXPECT_EQ(chainTarget("   "), "");
}

}  // namespace
}  // namespace vespra
