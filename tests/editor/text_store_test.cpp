#include <gtest/gtest.h>

#include "text_store.h"

namespace vespra::editor {
namespace {

TextStore storeWith(std::string_view t) {
  TextStore s;
  s.insert({0, 0}, t);
  return s;
}

TEST(TextStore, EmptyTextHasOneEmptyLineAndEveryPositionIsOffsetZero) {
  TextStore s;
  EXPECT_EQ(s.lineCount(), 1);
  EXPECT_EQ(s.lineLength(0), 0);
  EXPECT_EQ(s.offsetOf({5, 3}), 0u);
  EXPECT_EQ(s.positionOf(7), (Position{0, 0}));
  EXPECT_EQ(s.bookmarks().size(), 1u);
}

TEST(TextStore, OffsetsAndPositionsRoundTripAcrossBreaks) {
  // "ab\r\n\r\ncde": line 0 "ab" (0..2), line 1 "" (4), line 2 "cde" (6..9).
  const TextStore s = storeWith("ab\r\n\r\ncde");
  EXPECT_EQ(s.lineEnds(), (std::vector<uint32_t>{2, 4, 9}));
  struct Case { int64_t offset; Position pos; };
  const Case cases[] = {
      {0, {0, 0}}, {2, {2, 0}},  // the CR belongs to the end of line 0
      {3, {0, 1}},               // the LF: start of the next line
      {4, {0, 1}}, {5, {0, 2}}, {6, {0, 2}}, {9, {3, 2}},
      {-4, {0, 0}}, {100, {3, 2}},  // outside the text: clipped to its ends
  };
  for (const auto& c : cases) EXPECT_EQ(s.positionOf(c.offset), c.pos) << c.offset;
  for (uint32_t o : {0u, 1u, 2u, 4u, 6u, 8u, 9u}) EXPECT_EQ(s.offsetOf(s.positionOf(o)), o);
  EXPECT_EQ(s.offsetOf({9, 0}), 2u) << "columns are clipped to the line";
  EXPECT_EQ(s.offsetOf({1, 7}), 7u) << "lines are clipped to the last";
}

TEST(TextStore, InsertWithoutBreakShiftsLaterLineEnds) {
  TextStore s = storeWith("ab\r\ncd\r\nef");
  s.setBookmark(1, true);
  EXPECT_EQ(s.insert({1, 1}, "XYZ"), (Position{4, 1}));
  EXPECT_EQ(s.text(), "ab\r\ncXYZd\r\nef");
  EXPECT_EQ(s.lineEnds(), (std::vector<uint32_t>{2, 9, 13}));
  EXPECT_EQ(s.bookmarks(), (std::vector<int32_t>{0, kBookmarkSet, 0}));
}

TEST(TextStore, BookmarksFollowTheirLinesThroughBreaks) {
  struct Case {
    Position at;
    std::string_view insert;
    std::vector<int32_t> marks;  // after inserting, with line 1 marked before
  };
  const Case cases[] = {
      {{0, 1}, "x\r\ny\r\n", {0, 0, 0, -1, 0}},  // at column 0 the line's text moves down with its mark
      {{1, 1}, "x\r\ny\r\n", {0, -1, 0, 0, 0}},  // inside the line the mark stays
      {{2, 1}, "\r\n", {0, -1, 0, 0}},           // at the line end too
  };
  for (const auto& c : cases) {
    TextStore s = storeWith("ab\r\ncd\r\nef");
    s.setBookmark(1, true);
    s.insert(c.at, c.insert);
    EXPECT_EQ(s.bookmarks(), c.marks) << c.at.column;
    EXPECT_EQ(s.bookmarkCount(), 1);
  }
}

TEST(TextStore, EraseRemovesTheEntriesOfRemovedLines) {
  struct Case {
    Position from, to;
    std::string_view text;
    std::vector<int32_t> marks;  // lines 1 and 3 marked before
  };
  const Case cases[] = {
      {{0, 1}, {0, 3}, "l0\r\nl3\r\nl4", {0, -1, 0}},    // whole lines: 1 and 2 go, 3 survives
      {{1, 1}, {1, 3}, "l0\r\nl3\r\nl4", {0, -1, 0}},    // from inside line 1: its mark stays, 3 joins it
      {{2, 0}, {0, 1}, "l0l1\r\nl2\r\nl3\r\nl4", {0, 0, -1, 0}},  // joining line 1 to line 0
      {{0, 0}, {2, 4}, "", {0}},                          // everything
      {{1, 2}, {1, 2}, "l0\r\nl1\r\nl2\r\nl3\r\nl4", {0, -1, 0, -1, 0}},
  };
  for (const auto& c : cases) {
    TextStore s = storeWith("l0\r\nl1\r\nl2\r\nl3\r\nl4");
    s.setBookmark(1, true);
    s.setBookmark(3, true);
    s.erase(c.from, c.to);
    EXPECT_EQ(s.text(), c.text);
    EXPECT_EQ(s.bookmarks(), c.marks) << c.from.column << "," << c.from.line;
    EXPECT_EQ(s.lineEnds().back(), s.length());
  }
}

TEST(TextStore, RefusesToGrowPastItsLimit) {
  TextStore s(8);
  EXPECT_TRUE(s.insert({0, 0}, "abcd\r\n").has_value());
  EXPECT_FALSE(s.insert({0, 0}, "xyz").has_value());
  EXPECT_EQ(s.text(), "abcd\r\n");
  EXPECT_TRUE(s.insert({0, 1}, "xy").has_value());
  EXPECT_EQ(s.length(), 8u);
}

}  // namespace
}  // namespace vespra::editor
