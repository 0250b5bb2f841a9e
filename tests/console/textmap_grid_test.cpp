// The text map's grid on its own: printing with wraps, tabs and line ends, autoscroll, region
// scrolls, centring, and line input key by key.
#include <gtest/gtest.h>

#include <string>

#include "console/textmap.h"

namespace vespra {
namespace {

// rowText gives the whole row padded with spaces, so the trailing blanks are cut here; on an
// all-blank row find_last_not_of returns npos, npos + 1 wraps to 0, and the result is "", which is
// what the blank expectations compare against.
std::string trimmed(const TextmapState& t, int32_t row) {
  std::string s = t.rowText(row);
  return s.erase(s.find_last_not_of(' ') + 1);
}

// Traces of the table: 64 'a' fill row 0 and the six 'b' go to row 1, leaving the cursor at (6,
// 1); in "abc\tX\tY" X lands on column 5 and Y on column 10, so the cursor ends at 11; after 62
// dots the tab has no stop left in the row, so Z starts row 1.
TEST(TextmapGrid, PrintingWrapsTabsAndEndsLines) {
  struct Case {
    const char* name;
    std::string text;
    std::string row0, row1;
    int32_t x, y;
  } cases[] = {
      {"70 characters on 64 columns", std::string(64, 'a') + "bbbbbb", std::string(64, 'a'), "bbbbbb", 6, 1},
      {"code 10 is ignored", "a\nb", "ab", "", 2, 0},
      {"code 13 ends the line", "a\rb", "a", "b", 1, 1},
      {"other control codes are skipped", std::string("a\x01\x1f" "b", 4), "ab", "", 2, 0},
      {"tab from 3 to 5, from 5 to 10", "abc\tX\tY", "abc  X    Y", "", 11, 0},
      {"a tab past the last column ends the line", std::string(62, '.') + "\tZ", std::string(62, '.'), "Z", 1, 1},
      {"bytes above 127 print", "\xe9\xff", "\xe9\xff", "", 2, 0},
  };
  for (const Case& k : cases) {
    TextmapState t(64, 4, 8, 16);
    t.print(k.text);
    EXPECT_EQ(trimmed(t, 0), k.row0) << k.name;
    EXPECT_EQ(trimmed(t, 1), k.row1) << k.name;
    EXPECT_EQ(std::make_pair(t.cursorX, t.cursorY), std::make_pair(k.x, k.y)) << k.name;
  }
}

// The tab moves the cursor from column 1 to column 5 without writing blanks, so "1234" stays and
// only the '5' is overwritten by X.
TEST(TextmapGrid, TabsKeepTheCellsTheySkip) {
  TextmapState t(16, 2, 8, 16);
  t.print("0123456789");
  t.locate(1, 0);
  t.print("\tX");
  EXPECT_EQ(trimmed(t, 0), "01234X6789");
}

// Ten characters on a 4 x 2 map need a third row, so "abcd" scrolls out; inks and highlights are
// flat row-major arrays, and cell 6 is row 1, column 2, the first blank after "ij".
TEST(TextmapGrid, TheLastRowScrollsOrIsOverwritten) {
  TextmapState t(4, 2, 8, 16);
  t.ink = 0xFF0000FFu;
  t.highlight = 0xFF00FF00u;
  t.print("abcdefghij");  // three rows of text on two: the first scrolls away
  EXPECT_EQ(t.rowText(0), "efgh");
  EXPECT_EQ(t.rowText(1), "ij  ");
  EXPECT_EQ(t.inks[6], 0xFFFFFFFFu) << "the new last row is blank with ink -1";
  EXPECT_EQ(t.highlightOf(0), 0xFF00FF00u) << "highlights scroll with the text";
  EXPECT_EQ(t.highlightOf(6), 0u);

  // With autoscroll off the twelfth character wraps back to the start of the last row instead of
  // scrolling, so "ijkl" replaces "efgh" and the cursor is left at (0, 1).
  TextmapState o(4, 2, 8, 16);
  o.autoscroll = false;
  o.print("abcdefghijkl");
  EXPECT_EQ(o.rowText(0), "abcd");
  EXPECT_EQ(o.rowText(1), "ijkl") << "the last row is overwritten from its start";
  EXPECT_EQ(std::make_pair(o.cursorX, o.cursorY), std::make_pair(0, 1));
}

// "abcd" in 10 columns gets (10 - 4) / 2 = 3 leading spaces; the 17-character text fills row 1 and
// wraps its last 7 characters to row 2, so the cursor ends at (0, 3); locate clamps both
// coordinates, even at the int32 extremes.
TEST(TextmapGrid, CenteringAndLocating) {
  TextmapState t(10, 5, 8, 16);
  t.centerText("abcd");
  EXPECT_EQ(t.rowText(0), "   abcd   ");
  t.centerText("longer than a row");
  EXPECT_EQ(t.rowText(1), "longer tha") << "a long text starts at column 0";
  EXPECT_EQ(std::make_pair(t.cursorX, t.cursorY), std::make_pair(0, 3));
  t.locate(-5, 99);
  EXPECT_EQ(std::make_pair(t.cursorX, t.cursorY), std::make_pair(0, 4));
  t.locate(INT32_MAX, INT32_MIN);
  EXPECT_EQ(std::make_pair(t.cursorX, t.cursorY), std::make_pair(9, 0));
}

// Regions are given by inclusive corners, so (0, 0)-(3, 2) is the whole 4 x 3 map; the last case
// moves everything out without wrap, leaving only blanks.
TEST(TextmapGrid, RegionsScrollWithAndWithoutWrap) {
  struct Case {
    int32_t dir, steps, x1, y1, x2, y2;
    bool wrap;
    const char* rows[3];
  } cases[] = {
      {1, 1, 0, 0, 3, 2, false, {"efgh", "ijkl", "    "}},
      {1, 1, 0, 0, 3, 2, true, {"efgh", "ijkl", "abcd"}},
      {2, 4, 0, 0, 3, 2, true, {"ijkl", "abcd", "efgh"}},  // 4 steps down over 3 rows is 1
      {3, 1, 1, 1, 2, 1, false, {"abcd", "eg h", "ijkl"}},
      {4, 1, 0, 0, 3, 0, true, {"dabc", "efgh", "ijkl"}},
      {4, INT32_MAX, 0, 0, 3, 2, false, {"    ", "    ", "    "}},
  };
  for (const Case& k : cases) {
    // Autoscroll is off so that the twelve characters stay as three full rows before each scroll.
    TextmapState t(4, 3, 8, 16);
    t.autoscroll = false;
    t.print("abcdefghijkl");
    ASSERT_TRUE(t.scroll(k.dir, k.steps, k.x1, k.y1, k.x2, k.y2, k.wrap));
    for (int r = 0; r < 3; ++r) EXPECT_EQ(t.rowText(r), k.rows[r]) << "direction " << k.dir << " row " << r;
  }
  TextmapState t(4, 3, 8, 16);
  t.print("ab");
  const auto before = t.chars;
  for (auto [dir, steps, x2] : {std::tuple{0, 1, 3}, {5, 1, 3}, {1, 0, 3}, {1, -1, 3}, {1, 1, 4}, {1, 1, -1}})
    EXPECT_FALSE(t.scroll(dir, steps, 0, 0, x2, 2, false)) << dir << " " << steps << " " << x2;
  EXPECT_EQ(t.chars, before);
  // Blanks that scroll in carry ink 0.
  t.scroll(3, 1, 0, 0, 3, 0, false);
  // Cell 3 is the right end of row 0, where the left scroll brings the blank in.
  EXPECT_EQ(t.inks[3], 0u);
}

// Keys through the line editor; the text map's screen shows what the line holds.
TEST(TextmapGrid, LineInputEditsOneLine) {
  struct Case {
    const char* name;
    bool numeric;
    std::vector<int32_t> keys;
    std::string line;
  } cases[] = {
      {"typing", false, {'a', 'b', 'c'}, "abc"},
      {"backspace", false, {'a', 'b', 8, 'c'}, "ac"},
      {"backspace at the start does nothing", false, {'a', 4, 8}, "a"},
      {"overwrite inside the line", false, {'a', 'b', 'c', 4, 'X'}, "Xbc"},
      {"insert inside the line", false, {'a', 'b', 4, 2, 'X'}, "Xab"},
      {"delete under the cursor", false, {'a', 'b', 'c', 14, 14, 3}, "ac"},
      {"delete at the end does nothing", false, {'a', 'b', 3}, "ab"},
      {"home, end and the arrows", false, {'a', 'b', 4, 15, 'X', 5, 'Y', 14, 14, 14, 14, 14, 'Z'}, "ZXY"},
      {"numbers: minus, digits, one point", true, {'-', '1', '.', '5', '.', '-', 'x', '2'}, "-1.52"},
      {"numbers: a minus after a digit is refused", true, {'1', '-'}, "1"},
  };
  // The prompt "> " puts the typed line at column 2, which is why the screen check drops two
  // characters; line starts as "unset" so that the expected text can only come from stepInput.
  for (const Case& k : cases) {
    TextmapState t(20, 3, 8, 16);
    t.print("> ");
    std::string line = "unset";
    // No startInput is called here, and keys outside an input are not typed, so this first
    // stepInput is what opens the input.
    EXPECT_FALSE(t.stepInput(k.numeric, &line)) << k.name;
    for (int32_t key : k.keys) t.inputKey(key);
    EXPECT_FALSE(t.stepInput(k.numeric, &line)) << k.name << ": not finished before Enter";
    t.inputKey(13);
    EXPECT_EQ(t.cursorY, 1) << k.name << ": Enter ends the screen line";
    ASSERT_TRUE(t.stepInput(k.numeric, &line)) << k.name;
    EXPECT_EQ(line, k.line) << k.name;
    std::string shown = t.rowText(0).substr(2);
    EXPECT_EQ(shown.erase(shown.find_last_not_of(' ') + 1), k.line) << k.name << ": the screen shows the line";
    // Once the line has been returned the editor is idle again, so the next stepInput begins a
    // fresh input.
    EXPECT_EQ(t.inputState, kInputIdle);
  }
}

// From column 60 of 64 the input allows 64 - 60 - 1 = 3 characters, so typing stops with the
// cursor on the last column, 63.
TEST(TextmapGrid, LineInputStopsAtTheRowsEnd) {
  TextmapState t(64, 2, 8, 16);
  t.locate(60, 0);
  t.startInput(false);
  EXPECT_EQ(t.inputMax, 3);
  for (char c : std::string("abcdef")) t.inputKey(c);
  EXPECT_EQ(t.inputText, "abc");
  EXPECT_EQ(t.cursorX, 63);
  EXPECT_EQ(t.cursorY, 0) << "the line never wraps";
  // Huge and negative key codes are ignored.
  for (int32_t key : {-1, 256, INT32_MIN, INT32_MAX}) t.inputKey(key);
  EXPECT_EQ(t.inputText, "abc");
}

}  // namespace
}  // namespace vespra
