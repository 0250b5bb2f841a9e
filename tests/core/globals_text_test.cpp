// The text functions through their native handlers, and the pure rules beneath them.
#include <gtest/gtest.h>

#include "core/interpreter.h"
#include "core/pattern_match.h"
#include "core/text_rules.h"
#include "native_call_fixture.h"

using namespace vespra;

namespace {

// Fixture for the text handlers; textResult turns the returned text handle into a string.
class GlobalText : public test::NativeCallFixture {
 protected:
  // Calls a text function whose arguments are texts and ints, in order; answers the result text.
  std::string textResult(std::string_view signature, std::initializer_list<int32_t> args) {
    return takeText(global(signature, args));
  }
};

// Positions are 1-based, and negative positions count from the end. In mid(s, n), -1 gives the
// last character and -3 the whole of "abc", while -4 lies before the start and 0 or 4 give empty.
// In mid(s, start, len), a negative length is added to the remaining count plus one: from 2 in
// "abcdef" five characters remain, so -2 keeps 5 - 2 + 1 = 4, giving "bcde". left and right with a
// negative count drop that many characters from the other end. INT32 extremes are clipped rather
// than overflowing.
TEST_F(GlobalText, PositionsAndLengths) {
  struct Row {
    const char* signature;
    const char* a;
    int32_t b, c;
    const char* expected;
  } rows[] = {
      {"string:mid(string,int)", "abc", 0, 0, ""},
      {"string:mid(string,int)", "abc", -1, 0, "c"},
      {"string:mid(string,int)", "abc", -3, 0, "abc"},
      {"string:mid(string,int)", "abc", -4, 0, ""},
      {"string:mid(string,int)", "abc", 4, 0, ""},
      {"string:mid(string,int,int)", "abcdef", 2, 3, "bcd"},
      {"string:mid(string,int,int)", "abcdef", 2, -2, "bcde"},
      {"string:mid(string,int,int)", "abcdef", 2, -9, "bcdef"},  // still negative: unlimited
      {"string:mid(string,int,int)", "abcdef", 5, 100, "ef"},
      {"string:mid(string,int,int)", "abcdef", 2, 0, ""},
      {"string:mid(string,int,int)", "abcdef", INT32_MIN, 2, ""},
      {"string:left(string,int)", "abcdef", -2, 0, "abcd"},
      {"string:left(string,int)", "abcdef", 3, 0, "abc"},
      {"string:left(string,int)", "abcdef", INT32_MAX, 0, "abcdef"},
      {"string:left(string,int)", "", 3, 0, ""},
      {"string:right(string,int)", "abcdef", -2, 0, "cdef"},
      {"string:right(string,int)", "abcdef", 2, 0, "ef"},
      {"string:right(string,int)", "abcdef", INT32_MIN, 0, "abcdef"},
  };
  for (const Row& r : rows) {
    // Three-argument rows are told apart by "int,int" in their signature.
    const bool threeArgs = std::string_view(r.signature).find("int,int") != std::string_view::npos;
    const std::string got = threeArgs ? textResult(r.signature, {text(r.a), r.b, r.c})
                                      : textResult(r.signature, {text(r.a), r.b});
    EXPECT_EQ(got, r.expected) << r.signature << " " << r.a << " " << r.b << " " << r.c;
  }
}

// asc returns the byte as an unsigned value from 0 to 255, and -1 for an empty text or a position
// outside the text; position -1 reads the last byte, 'c' = 99. chr(0) is a one-byte text holding
// NUL rather than an empty text, and codes outside 0..255 raise illegal quantity.
TEST_F(GlobalText, CharacterCodes) {
  EXPECT_EQ(global("int:asc(string)", {text("")}), -1);
  EXPECT_EQ(global("int:asc(string)", {text("\xE9")}), 0xE9);  // bytes, never negative
  EXPECT_EQ(global("int:asc(string,int)", {text("abc"), -1}), 99);
  EXPECT_EQ(global("int:asc(string,int)", {text("abc"), 0}), -1);
  EXPECT_EQ(global("int:asc(string,int)", {text("abc"), 4}), -1);
  EXPECT_EQ(global("int:asc(string,int)", {text(""), 1}), -1);
  EXPECT_EQ(takeText(global("string:chr(int)", {0})), std::string(1, '\0'));
  EXPECT_EQ(rt.error.code, 0);
  for (int32_t bad : {-1, 256}) {
    global("string:chr(int)", {bad});
    EXPECT_EQ(rt.error.code, kErrIllegalQuantity) << bad;
  }
}

// instr returns a 1-based position or 0, and matching is case-sensitive. A positive start searches
// forward, so from 3 the second "bc" at 5 is found. A negative start searches backward: -1 finds
// the last "bc" at 5, and -2 finds the one at 2. An empty needle returns the start itself, with -1
// mapping to 3 for "abc" and 0 staying 0, while a start of 0 still finds "a" at 1.
TEST_F(GlobalText, Search) {
  struct Row {
    const char *a, *b;
    int32_t from, expected;
  } rows[] = {
      {"abcabc", "bc", 1, 2}, {"abcabc", "bc", 3, 5},  {"abcabc", "bc", -1, 5}, {"abcabc", "bc", -2, 2},
      {"abc", "", 2, 2},      {"abc", "", 0, 0},       {"abc", "", -1, 3},      {"", "", 1, 0},
      {"abc", "a", 0, 1},     {"abc", "a", 4, 0},      {"abc", "a", -4, 0},     {"abc", "abcd", -1, 0},
      {"abc", "x", INT32_MIN, 0}, {"abc", "c", INT32_MAX, 0}, {"aBc", "b", 1, 0},
  };
  for (const Row& r : rows)
    EXPECT_EQ(global("int:instr(string,string,int)", {text(r.a), text(r.b), r.from}), r.expected)
        << r.a << " " << r.b << " " << r.from;

  // An empty needle matches both ends of "abc". An empty text does not start with an empty needle
  // but does end with one, and a needle longer than the text never matches.
  struct Ends {
    const char *a, *b;
    bool starts, ends;
  } ends[] = {{"", "", false, true}, {"abab", "ab", true, true}, {"abc", "", true, true},
              {"ab", "abc", false, false}, {"xab", "ab", false, true}};
  for (const Ends& e : ends) {
    EXPECT_EQ(global("boolean:startswith(string,string)", {text(e.a), text(e.b)}), e.starts) << e.a << e.b;
    EXPECT_EQ(global("boolean:endswith(string,string)", {text(e.a), text(e.b)}), e.ends) << e.a << e.b;
  }
}

// matchPattern returns the 1-based start of the last match, or 0 if there is none. "b" in "abcabc"
// gives 5, and an empty pattern matches one past the end. ^ anchors only as the first pattern
// character and $ only as the last; elsewhere they match themselves, as "a^b" with "^b" at 2
// shows. + keeps every repeat it takes, so "a+a" never matches "aaa".
TEST(PatternMatcher, Rows) {
  struct Row {
    const char *text, *pattern;
    int32_t expected;
  } rows[] = {
      {"abcabc", "b", 5},  {"abc", "^a", 1},    {"abc", "^b", 0},    {"abc", "", 4},
      {"aaa", "a+$", 3},   {"xay", "a*y", 3},   {"abc", "c$", 3},    {"abc", "b$", 0},
      {"abc", "a.c", 1},   {"ac", "ab?c", 1},   {"abbc", "ab?c", 0}, {"", "", 1},
      {"", "^", 1},        {"a^b", "^b", 2},    {"abc", "x*", 4},    {"aab", "a+b", 2},
      {"ab", "^.*b$", 1},  {"ab", "$", 3},      {"a$b", "$b", 2},    {"aaa", "a+a", 0},
  };
  for (const Row& r : rows)
    EXPECT_EQ(text::matchPattern(r.text, r.pattern), r.expected) << r.text << " / " << r.pattern;
}

// 200 copies of "a*" ahead of a "b" that never occurs would make a backtracking matcher split
// 20000 characters in exponentially many ways; matchPattern must still return 0.
TEST(PatternMatcher, HostilePatternsStayPolynomialAndShallow) {
  const std::string longText(20000, 'a');
  std::string stars;
  for (int i = 0; i < 200; ++i) stars += "a*";
  EXPECT_EQ(text::matchPattern(longText, stars + "b"), 0);
  // "**" is a repeated "*", which also matches nothing: every position matches.
  EXPECT_EQ(text::matchPattern(longText, std::string(2000, '*')), 20001);
}

// The matcher as its rules are written: recursive, backtracking, exponential in the worst case.
bool matchesHere(std::string_view t, std::string_view p) {
  // An empty pattern matches here, including at the end of the text.
  if (p.empty()) return true;
  const char c = p[0];
  // eq(i) tests text position i against the pattern's first character, with '.' matching any byte;
  // positions past the end never match.
  auto eq = [&](size_t i) { return i < t.size() && (c == '.' || t[i] == c); };
  // * tries zero repeats first, then one more repeat each round while characters still match. It
  // returns at the first split that lets the rest of the pattern match.
  if (p.size() > 1 && p[1] == '*') {
    for (size_t i = 0;; ++i) {
      if (matchesHere(t.substr(i), p.substr(2))) return true;
      if (!eq(i)) return false;
    }
  }
  // ? first tries the rest without consuming anything, then tries consuming one matching
  // character.
  if (p.size() > 1 && p[1] == '?') return matchesHere(t, p.substr(2)) || (eq(0) && matchesHere(t.substr(1), p.substr(2)));
  // + needs one match, then takes every match that follows and never gives any back, so "a+a"
  // cannot match "aaa".
  if (p.size() > 1 && p[1] == '+') {
    if (!eq(0)) return false;
    size_t i = 1;
    while (eq(i)) ++i;
    return matchesHere(t.substr(i), p.substr(2));
  }
  // $ means end of text only as the last pattern character; elsewhere it is compared literally
  // below.
  if (c == '$' && p.size() == 1) return t.empty();
  return eq(0) && matchesHere(t.substr(1), p.substr(1));
}

// The rules for a whole search: a leading ^ first tries an anchored match at the start, which
// gives 1. Then every start from 0 to the length inclusive tries the pattern with its ^ taken
// literally, and each start that matches overwrites the result with i + 1. For "abc" and an empty
// pattern the last start is 3, giving 4.
int32_t referenceMatch(std::string_view t, std::string_view p) {
  int32_t result = !p.empty() && p[0] == '^' && matchesHere(t, p.substr(1)) ? 1 : 0;
  for (size_t i = 0; i <= t.size(); ++i)
    if (matchesHere(t.substr(i), p)) result = static_cast<int32_t>(i + 1);
  return result;
}

// A fixed-seed linear congruential generator makes 20000 texts of up to 8 characters and patterns
// of up to 7. Both include ^ and $, and the text alphabet holds 'a' twice so matches are common.
// matchPattern must agree with referenceMatch every time.
TEST(PatternMatcher, AgreesWithTheRulesOnRandomPatterns) {
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  const char textChars[] = "aab^$";
  const char patternChars[] = "aab.*?+^$";
  for (int round = 0; round < 20000; ++round) {
    std::string t, p;
    for (uint32_t i = next(9); i > 0; --i) t += textChars[next(5)];
    for (uint32_t i = next(8); i > 0; --i) p += patternChars[next(9)];
    ASSERT_EQ(text::matchPattern(t, p), referenceMatch(t, p)) << "'" << t << "' / '" << p << "'";
  }
}

TEST(PatternMatcher, OrdinaryPatternsTakeStepsLinearInTheText) {
  // 1 MiB of letters in no order, ending in "aaa".
  std::string longText;
  uint32_t seed = 7;
  // Letters are added one at a time until 2^20 - 3, so the "aaa" that follows makes the length
  // exactly 1 MiB.
  while (longText.size() < (1u << 20) - 3) {
    seed = seed * 1103515245u + 12345u;
    longText += static_cast<char>('a' + (seed >> 16) % 26);
  }
  longText += "aaa";
  const size_t lastZ = longText.rfind('z');
  auto at = [](size_t index) { return static_cast<int32_t>(index + 1); };
  const std::string literal = longText.substr(1000, 4000);
  // Each expected value comes from rfind on the text. "q.*z" starts at the last q before the last
  // z, "a+$" at the final 'a' itself, and twelve q's in a row are expected nowhere.
  struct Case {
    std::string pattern;
    int32_t expected;
  } cases[] = {
      {"z", at(lastZ)},
      {"q.*z", at(longText.rfind('q', lastZ - 1))},
      {"^" + longText.substr(0, 3), 1},
      {"^.*$", 1},
      {"a+$", at(longText.size() - 1)},
      {"za?b*", at(lastZ)},
      {literal, at(longText.rfind(literal))},
      {std::string(12, 'q'), 0},
  };
  for (const Case& c : cases) {
    uint64_t steps = 0;
    // UINT64_MAX leaves the step limit unbounded, and the steps taken are written to steps. Every
    // case must stay under 16 steps per text byte.
    EXPECT_EQ(text::matchPattern(longText, c.pattern, UINT64_MAX, &steps), c.expected) << c.pattern.substr(0, 20);
    EXPECT_LT(steps, 16u * longText.size()) << c.pattern.substr(0, 20);
  }
}

// Each of the 2049 starts compares up to 2048 characters, about 4 million steps in all, so the
// limit of 100000 is passed and matchPattern returns kPatternGaveUp. With no limit, the last
// start, 4096 - 2048 + 1 = 2049, matches.
TEST(PatternMatcher, GivesUpPastItsSteps) {
  // Every position nearly matches: text length x pattern length steps.
  const std::string text(4096, 'a');
  const std::string pattern(2048, 'a');
  uint64_t steps = 0;
  EXPECT_EQ(text::matchPattern(text, pattern, 100000, &steps), text::kPatternGaveUp);
  EXPECT_GT(steps, 100000u);
  EXPECT_LT(steps, 100000u + 3 * 2049);  // it stopped within one text position
  EXPECT_EQ(text::matchPattern(text, pattern), 2049);
}

// regexpr charges its steps to the instruction budget. With 100000 left it returns 0, sets no
// error, raises rt.stopFlag and leaves the budget at 1. With no budget, its own step limit raises
// error 100, as does a pattern longer than kPatternMaxLength. A search within a sufficient budget
// finishes and still lowers the budget.
TEST_F(GlobalText, RegexprIsBoundedByTheBudgetAndItsLimits) {
  // A 1 MiB text against a 512 KiB pattern would take about 10^11 steps.
  const int32_t longText = text(std::string(1 << 20, 'a'));
  const int32_t longPattern = text(std::string(1 << 19, 'a'));
  setInstructionBudget(100000);
  EXPECT_EQ(global("int:regexpr(string,string)", {longText, longPattern}), 0);
  EXPECT_FALSE(rt.error);
  EXPECT_TRUE(rt.stopFlag);  // the budget ran out inside the call
  EXPECT_EQ(instructionBudget(), 1u);
  // The next call starts from an unlimited budget and a cleared stop flag.
  setInstructionBudget(UINT64_MAX);
  rt.stopFlag = false;

  // Without a budget, its own step limit ends it with 100.
  global("int:regexpr(string,string)", {longText, longPattern});
  EXPECT_EQ(rt.error.code, 100);
  EXPECT_FALSE(rt.stopFlag);
  // And so does a pattern past its length limit, before any work.
  global("int:regexpr(string,string)", {longText, text(std::string(text::kPatternMaxLength + 1, 'a'))});
  EXPECT_EQ(rt.error.code, 100);
  // A budget that is large enough changes nothing.
  setInstructionBudget(1000000);
  EXPECT_EQ(global("int:regexpr(string,string)", {longText, text("b")}), 0);
  EXPECT_FALSE(rt.stopFlag);
  EXPECT_LT(instructionBudget(), 1000000u);  // its work was charged
  setInstructionBudget(UINT64_MAX);
}

// Case changes are byte for byte, with the expected bytes given in full, and non-letters such as
// digits, spaces and '-' pass through unchanged. mcase lower-cases everything and upper-cases any
// letter after a non-letter, so "1a" becomes "1A" and the letter after '-' is raised.
TEST_F(GlobalText, CaseFollowsWindows1252) {
  EXPECT_EQ(takeText(global("string:ucase(string)", {text("abc \xE9\xFF\x9A\xDF\xB5 xyz")})),
            "ABC \xC9\x9F\x8A\xDF\xB5 XYZ");
  EXPECT_EQ(takeText(global("string:lcase(string)", {text("ABC \xC9\x9F\x8A\xD7 XYZ")})),
            "abc \xE9\xFF\x9A\xD7 xyz");
  EXPECT_EQ(takeText(global("string:mcase(string)", {text("hELLO wORLD-\xE9T\xC9 1a")})),
            "Hello World-\xC9t\xE9 1A");
  EXPECT_TRUE(text::isLetter(0x83));
  EXPECT_FALSE(text::isLetter(0xD7));  // the multiplication sign
  EXPECT_FALSE(text::isLetter(0xB2));  // superscript two
}

// lset pads on the right and rset on the left, while cset centres with the odd space on the right,
// " ab  ". A width below the length cuts from the right, keeping "abc", and a negative width gives
// empty. trim removes spaces only, so the tab stays. replace works left to right without overlap,
// so "aaaa" gives "bb", and an empty search text changes nothing. strinsert at 0 appends.
// strdelete clips its count to the text and ignores position 0. len counts embedded NUL bytes.
TEST_F(GlobalText, PaddingTrimmingAndEditing) {
  EXPECT_EQ(takeText(global("string:lset(string,int)", {text("ab"), 4})), "ab  ");
  EXPECT_EQ(takeText(global("string:rset(string,int)", {text("ab"), 4})), "  ab");
  EXPECT_EQ(takeText(global("string:cset(string,int)", {text("ab"), 5})), " ab  ");
  EXPECT_EQ(takeText(global("string:rset(string,int)", {text("abcdef"), 3})), "abc");
  EXPECT_EQ(takeText(global("string:cset(string,int)", {text("abc"), -1})), "");
  EXPECT_EQ(takeText(global("string:trim(string)", {text("  a b \t ")})), "a b \t");
  EXPECT_EQ(takeText(global("string:ltrim(string)", {text("   ")})), "");
  EXPECT_EQ(takeText(global("string:replace(string,string,string)", {text("aaaa"), text("aa"), text("b")})), "bb");
  EXPECT_EQ(takeText(global("string:replace(string,string,string)", {text("abc"), text(""), text("x")})), "abc");
  EXPECT_EQ(takeText(global("string:strremove(string,string)", {text("a-b-c"), text("-")})), "abc");
  EXPECT_EQ(takeText(global("string:strinsert(string,string,int)", {text("ac"), text("b"), 2})), "abc");
  EXPECT_EQ(takeText(global("string:strinsert(string,string,int)", {text("ac"), text("b"), 0})), "acb");
  EXPECT_EQ(takeText(global("string:strdelete(string,int,int)", {text("abcdef"), 2, 3})), "aef");
  EXPECT_EQ(takeText(global("string:strdelete(string,int,int)", {text("abcdef"), 5, INT32_MAX})), "abcd");
  EXPECT_EQ(takeText(global("string:strdelete(string,int,int)", {text("abc"), 0, 1})), "abc");
  EXPECT_EQ(takeText(global("string:strreverse(string)", {text("abc")})), "cba");
  EXPECT_EQ(takeText(global("string:repeat(string,int)", {text("ab"), 3})), "ababab");
  EXPECT_EQ(takeText(global("string:space(int)", {-5})), "");
  EXPECT_EQ(global("int:len(string)", {text(std::string("a\0b", 3))}), 3);
}

// Each call would need about a gigabyte or more: space and lset at INT32_MAX, ten bytes repeated
// INT32_MAX times, and 100000 one-byte matches each replaced by 10000 bytes, 10^9 bytes in all.
// Each must return handle 0 with kErrOutOfMemory.
TEST_F(GlobalText, AbsurdSizesRaiseOutOfMemoryInsteadOfAllocating) {
  const int32_t ten = text("0123456789");
  auto expectOutOfMemory = [&](int32_t result, const char* what) {
    EXPECT_EQ(result, 0) << what;
    EXPECT_EQ(rt.error.code, kErrOutOfMemory) << what;
  };
  expectOutOfMemory(global("string:space(int)", {INT32_MAX}), "space");
  expectOutOfMemory(global("string:repeat(string,int)", {ten, INT32_MAX}), "repeat");
  expectOutOfMemory(global("string:lset(string,int)", {ten, INT32_MAX}), "lset");
  expectOutOfMemory(global("string:replace(string,string,string)",
                           {text(std::string(100000, 'a')), text("a"), text(std::string(10000, 'b'))}),
                    "replace");
}

// Offsets are 0-based and reads are little-endian, so the four bytes from offset 0 give 0x04030201
// and byte 2 is 3. The float read from offset 4 leaves 1.0 in fa. A 3-byte text holds no 4-byte
// value at any offset, 0 included, and its byte offsets run from 0 to 2.
TEST_F(GlobalText, ExtractReadsLittleEndianAndChecksOffsets) {
  const int32_t bytes = text(std::string("\x01\x02\x03\x04\x00\x00\x80\x3F", 8));
  EXPECT_EQ(global("int:extractbyte(string,int)", {bytes, 2}), 3);
  EXPECT_EQ(global("int:extractint(string,int)", {bytes, 0}), 0x04030201);
  global("float:extractfloat(string,int)", {bytes, 4});
  EXPECT_EQ(rt.error.code, 0);
  EXPECT_EQ(fa, 1.0);

  const int32_t three = text("abc");
  for (int32_t offset : {-1, 0, 1, 2, 3, INT32_MAX}) {
    global("int:extractint(string,int)", {three, offset});
    EXPECT_EQ(rt.error.code, kErrIllegalQuantity) << offset;
    global("float:extractfloat(string,int)", {three, offset});
    EXPECT_EQ(rt.error.code, kErrIllegalQuantity) << offset;
  }
  for (int32_t offset : {-1, 3, INT32_MIN}) {
    global("int:extractbyte(string,int)", {three, offset});
    EXPECT_EQ(rt.error.code, kErrIllegalQuantity) << offset;
  }
}

// bintoblob writes X'…' with two upper-case hex digits per byte, and handle 0 is an empty text,
// giving X''. An odd digit count reads back as empty. All 256 byte values survive the round trip.
TEST_F(GlobalText, BlobLiteralsRoundTrip) {
  const std::string blob = takeText(global("string:bintoblob(string)", {text("AB")}));
  EXPECT_EQ(blob, "X'4142'");
  EXPECT_EQ(takeText(global("string:blobtobin(string)", {text(blob)})), "AB");
  EXPECT_EQ(takeText(global("string:bintoblob(string)", {0})), "X''");
  EXPECT_EQ(takeText(global("string:blobtobin(string)", {0})), "");
  EXPECT_EQ(takeText(global("string:blobtobin(string)", {text("X'4'")})), "");

  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  const std::string allBlob = takeText(global("string:bintoblob(string)", {text(all)}));
  EXPECT_EQ(takeText(global("string:blobtobin(string)", {text(allBlob)})), all);
  // Lower-case digits read too; a non-digit ends the number early.
  EXPECT_EQ(text::blobToBin("X'ff4G'"), std::string("\xFF\x04", 2));
}

}  // namespace
