// The view against the recording host: refresh, keeping the caret line
// visible, moving the caret, scroll codes, size, font and focus. The client
// area shows 40 columns and 10 lines of 8 x 16 pixels behind a 68-pixel gutter.
#include <gtest/gtest.h>

#include "editor_fixture.h"

namespace vespra::editor::testing {
namespace {

using Log = std::vector<std::string>;

// Puts the scroll code in the low 16 bits and the position above them. For example
// scrollCode(SB_THUMBTRACK, 7) is SB_THUMBTRACK | 7 << 16.
intptr_t scrollCode(int code, int pos = 0) { return code | (static_cast<intptr_t>(pos) << 16); }

class ViewTest : public EditorTest {
 protected:
  // Line 0 is 100 bytes long, the others "line1".."line29".
  void loadLongFirstLine() {
    // A 100-byte first line is wider than the 40 visible columns, so horizontal scrolling has room
    // to act.
    std::string t(100, 'x');
    for (int i = 1; i < 30; ++i) t += "\nline" + std::to_string(i);
    load(t);
  }
  int first() { return static_cast<int>(send(EDM_GETFIRSTVISIBLELINE)); }
  // Thumb tracking jumps straight to a line, which puts each case at its starting position.
  void scrollTo(int line) { send(WM_VSCROLL, scrollCode(SB_THUMBTRACK, line)); }
};

TEST_F(ViewTest, RefreshRepaintsPlacesCaretSetsBarsAndNotifies) {
  loadLines(30);
  send(WM_SETFOCUS);
  host.log.clear();
  // With lParam set, the refresh also ends with a "focus" entry. The call without it just below
  // must log none.
  send(EDM_REFRESH, 0, 1);
  EXPECT_EQ(host.take(), (Log{"paint now", "caret at 68,0", "hbar 0..984 page 13 pos 0", "vbar 0..29 page 10 pos 0",
                              "parent 1624 0 1", "focus"}));
  send(EDM_REFRESH);
  EXPECT_EQ(host.take({"focus"}), Log{}) << "no focus without lParam";
}

TEST_F(ViewTest, RefreshScrollsHorizontallyToKeepTheCaretInView) {
  loadLongFirstLine();
  send(WM_SETFOCUS);
  struct Case { int caret, selStart, hBefore, hAfter; };
  // With 40 visible columns, caret 50 goes to hScroll 20, which leaves it at view column 30 with
  // ten to spare. Caret 36 at hScroll 0 is four from the edge, and 13 puts it at view column 23.
  // The caret's x is 68 + 8 * (caret - hAfter), for example 68 + 8 * 30 = 308.
  const Case cases[] = {
      {50, 50, 0, 20},   // beyond the right edge: ten columns to spare
      {36, 36, 0, 13},   // within seven of the edge: seventeen to spare
      {5, 5, 20, 0},     // left of the view
      {25, 0, 20, 15},   // the caret is in view but the anchor is not
      {25, 25, 20, 20},  // everything in view
  };
  for (const auto& c : cases) {
    send(EDM_SETHSCROLL, c.hBefore);
    send(EDM_SETCARETCOLUMN, c.caret);
    send(EDM_DESELECT);
    send(EDM_SETSELSTARTCOLUMN, c.selStart);
    host.log.clear();
    send(EDM_REFRESH);
    EXPECT_EQ(send(EDM_GETHSCROLL), c.hAfter) << c.caret;
    EXPECT_EQ(host.take({"caret at"}), Log{"caret at " + std::to_string(68 + 8 * (c.caret - c.hAfter)) + ",0"});
  }
}

TEST_F(ViewTest, ShowCaretLineScrollsJustEnoughAndNeverPastTheLastPage) {
  loadLines(30);
  struct Case { int caretLine, firstBefore, firstAfter; };
  const Case cases[] = {{25, 0, 16}, {29, 0, 20}, {3, 10, 3}, {5, 3, 3}, {12, 3, 3}};
  for (const auto& c : cases) {
    scrollTo(c.firstBefore);
    send(EDM_SETCARETLINE, c.caretLine);
    host.log.clear();
    send(EDM_SHOWCARETLINE);
    EXPECT_EQ(first(), c.firstAfter) << c.caretLine;
    EXPECT_EQ(host.take(), Log{}) << "1544 does not repaint";
  }
  send(EDM_SETCARETLINE, 28);
  send(EDM_SETFIRSTVISIBLELINE, 28);
  EXPECT_EQ(first(), 20);
}

TEST_F(ViewTest, VerticalScrollCodes) {
  loadLines(30);  // last line 29, ten visible: the bottom page starts at 20
  struct Case { int start, code, track, expected; };
  // Pages move by ten lines and are clamped to 0..20, and thumb track 500 also lands on 20.
  // THUMBPOSITION and ENDSCROLL leave the first line where it was, whatever their position.
  const Case cases[] = {
      {0, SB_LINEDOWN, 0, 1},  {20, SB_LINEDOWN, 0, 20}, {0, SB_LINEUP, 0, 0},   {7, SB_LINEUP, 0, 6},
      {15, SB_PAGEDOWN, 0, 20}, {5, SB_PAGEDOWN, 0, 15}, {5, SB_PAGEUP, 0, 0},   {15, SB_PAGEUP, 0, 5},
      {9, SB_TOP, 0, 0},       {0, SB_BOTTOM, 0, 20},    {0, SB_THUMBTRACK, 7, 7}, {0, SB_THUMBTRACK, 500, 20},
      {4, SB_THUMBPOSITION, 9, 4}, {4, SB_ENDSCROLL, 9, 4},
  };
  for (const auto& c : cases) {
    scrollTo(c.start);
    send(WM_VSCROLL, scrollCode(c.code, c.track));
    EXPECT_EQ(first(), c.expected) << "code " << c.code << " from " << c.start;
  }
  load("short\ntext");
  send(WM_VSCROLL, SB_BOTTOM);
  EXPECT_EQ(first(), 0) << "a short text never scrolls";
  send(WM_VSCROLL, SB_PAGEDOWN);
  EXPECT_EQ(first(), 0);
}

TEST_F(ViewTest, LineScrollingHintsThePainter) {
  loadLines(30);
  send(WM_SETFOCUS);
  host.log.clear();
  send(WM_VSCROLL, SB_LINEDOWN);
  EXPECT_EQ(editor->state().paintMode, PaintMode::ViewUpOneLine);
  EXPECT_EQ(host.take(), (Log{"vbar 0..29 page 10 pos 1", "invalidate", "caret at 68,-16"}));
  editor->notePainted();
  send(WM_VSCROLL, SB_LINEUP);
  EXPECT_EQ(editor->state().paintMode, PaintMode::ViewDownOneLine);
  editor->notePainted();  // at the top now: nothing to move
  // With the view already at the top, line up changes nothing, and the expected mode is Everything
  // rather than a one-line move.
  send(EDM_MOVECARET, 0, 0);
  send(WM_VSCROLL, SB_LINEUP);
  EXPECT_EQ(editor->state().paintMode, PaintMode::Everything);
}

TEST_F(ViewTest, ThumbTrackingShowsTheLineTipUntilReleased) {
  loadLines(30);
  send(WM_VSCROLL, scrollCode(SB_THUMBTRACK, 7));
  // Client 344 x 160: the tip sits at x 344 - 105, y 160 / 2 - 9.
  EXPECT_EQ(host.take({"tip"}), Log{"tip \"Line 8 - 17\" at 239,71"});
  send(WM_VSCROLL, scrollCode(SB_THUMBPOSITION, 7));
  EXPECT_EQ(host.take({"tip"}), Log{"tip gone"});
  // With the line tip turned off, thumb tracking logs no tip at all.
  send(EDM_SETLINETIP, 0);
  send(WM_VSCROLL, scrollCode(SB_THUMBTRACK, 3));
  EXPECT_EQ(host.take({"tip"}), Log{});
}

TEST_F(ViewTest, HorizontalScrollCodesStayWithinRange) {
  loadLines(3);  // forty columns: page 13, maximum 984
  struct Case { int start, code, track, expected; };
  // A page is 13 columns, so 20 goes to 7. Page right from 980 and track to 2000 are both clamped
  // to the maximum 984. SB_TOP leaves 9 unchanged here.
  const Case cases[] = {
      {0, SB_LINERIGHT, 0, 1},  {0, SB_LINELEFT, 0, 0},      {20, SB_PAGELEFT, 0, 7},
      {980, SB_PAGERIGHT, 0, 984}, {0, SB_THUMBTRACK, 2000, 984}, {9, SB_TOP, 0, 9},
  };
  for (const auto& c : cases) {
    send(WM_HSCROLL, scrollCode(SB_THUMBTRACK, c.start));
    host.log.clear();
    send(WM_HSCROLL, scrollCode(c.code, c.track));
    EXPECT_EQ(send(EDM_GETHSCROLL), c.expected) << c.code;
    // An invalidation is expected only when the scroll position actually changed.
    EXPECT_EQ(host.take({"invalidate"}).size(), c.start == c.expected ? 0u : 1u) << "repaint only on change";
  }
}

TEST_F(ViewTest, WheelScrollsOneLineWhateverTheDistance) {
  loadLines(30);
  const auto wheel = [&](int distance, intptr_t keys = 0) {
    // The distance is cast to 16 bits and placed in the high word, with the key state in the low
    // word.
    send(WM_MOUSEWHEEL, keys | (static_cast<intptr_t>(static_cast<uint16_t>(distance)) << 16));
  };
  wheel(-360);
  wheel(-120);
  EXPECT_EQ(first(), 2);
  wheel(120);
  EXPECT_EQ(first(), 1);
  // With the middle button held, the wheel moves the view one column sideways and leaves the first
  // line alone.
  wheel(-120, MK_MBUTTON);
  EXPECT_EQ(send(EDM_GETHSCROLL), 1);
  EXPECT_EQ(first(), 1);
}

TEST_F(ViewTest, MoveCaretClipsScrollsAndNotifiesWithZero) {
  loadLongFirstLine();
  send(WM_SETFOCUS);
  host.log.clear();
  // Column 60 lies past the 40 visible columns, so hScroll becomes 30 and the caret x is 68 + 8 *
  // (60 - 30) = 308.
  send(EDM_MOVECARET, 60, 0);
  EXPECT_EQ(host.take(), (Log{"invalidate", "hbar 0..984 page 13 pos 30", "vbar 0..29 page 10 pos 0",
                              "caret at 308,0", "parent 1624 0 0"}));
  send(EDM_MOVECARET, -5, 99);
  EXPECT_EQ(send(EDM_GETCARETLINE), 29);
  EXPECT_EQ(send(EDM_GETCARETCOLUMN), 0);
  EXPECT_EQ(send(EDM_GETHSCROLL), 0);
  EXPECT_EQ(first(), 20);
  send(EDM_MOVECARET, 500, 0);
  EXPECT_EQ(send(EDM_GETCARETCOLUMN), 100) << "no column beyond the line end";
  send(EDM_MOVECARET, 2, 0);
  EXPECT_EQ(editor->state().desiredColumn, 100) << "the desired column only grows";
}

TEST_F(ViewTest, MoveCaretExtendsTheSelectionOnlyWithShift) {
  loadLines(30);
  host.shift = true;
  // The first shifted move anchors the selection at the old caret offset 0, and the second extends
  // it to offset 9.
  send(EDM_MOVECARET, 3, 0);
  send(EDM_MOVECARET, 2, 1);
  EXPECT_EQ(send(EDM_GETSELSTARTOFFSET), 0);
  EXPECT_EQ(send(EDM_GETSELENDOFFSET), 9);
  EXPECT_EQ(send(EDM_GETSELLENGTH), 9);
  host.shift = false;
  send(EDM_MOVECARET, 0, 25);
  EXPECT_EQ(send(EDM_GETSELLENGTH), 0);
  EXPECT_EQ(first(), 16) << "dropping the selection still shows the caret";
  host.shift = true;
  send(EDM_MOVECARET, 1, 25);
  EXPECT_EQ(send(EDM_GETSELSTARTOFFSET), send(EDM_GETCARETOFFSET) - 1) << "the anchor is where the caret was";
}

TEST_F(ViewTest, SizeComputesTheVisibleCells) {
  struct Case { int width, height, columns, lines; };
  // In the middle case (100 - 16) / 8 is 10.5. By the same reckoning 344 gives (344 - 16) / 8 - 1
  // = 40 columns. The horizontal maximum is always 1024 minus the column count, for example 984
  // for 40.
  const Case cases[] = {
      {344, 160, 40, 10},
      {16 + 84, 16 + 47, 10, 3},  // 10.5 - 1 rounds to 10
      {10, 10, 1, 1},
  };
  for (const auto& c : cases) {
    send(WM_SIZE, 0, c.width | (c.height << 16));
    EXPECT_EQ(send(EDM_GETVISIBLECOLUMNS), c.columns);
    EXPECT_EQ(send(EDM_GETVISIBLELINES), c.lines);
    EXPECT_EQ(send(EDM_GETHSCROLLMAX), 1024 - c.columns);
  }
  // A minimised size carries no usable width, so the last case's one column stays.
  send(WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_EQ(send(EDM_GETVISIBLECOLUMNS), 1) << "minimising changes nothing";

  send(WM_SIZE, 0, kClientSize);
  send(WM_HSCROLL, scrollCode(SB_THUMBTRACK, 984));
  // This width gives 200 columns and a maximum of 1024 - 200 = 824, so hScroll 984 is pulled down
  // to it.
  send(WM_SIZE, 0, (16 + 201 * 8) | (160 << 16));
  EXPECT_EQ(send(EDM_GETHSCROLL), 824) << "hScroll follows a smaller maximum";
}

TEST_F(ViewTest, FontMetricsHaveLowerLimitsAndUnknownFontsAreIgnored) {
  EXPECT_EQ(send(EDM_GETCHARWIDTH), 8);
  EXPECT_EQ(send(EDM_GETLINEHEIGHT), 16);
  EXPECT_EQ(send(WM_GETFONT), FakeHost::kFont);
  // An unknown font handle and a zero handle are both ignored, so the metrics stay 8 by 16 and the
  // view stays 40 columns wide.
  send(WM_SETFONT, 0x1234);
  send(WM_SETFONT, 0);
  EXPECT_EQ(send(EDM_GETCHARWIDTH), 8);
  EXPECT_EQ(send(EDM_GETVISIBLECOLUMNS), 40);
}

TEST_F(ViewTest, FocusCreatesTheCaretShapedByOverwriteMode) {
  send(WM_SETFOCUS);
  // In insert mode the caret is 2 pixels wide; overwrite mode makes it one character, 8 x 16.
  EXPECT_EQ(host.take(), (Log{"caret create 2x16", "caret at 68,0", "caret show", "hbar 0..984 page 13 pos 0",
                              "vbar 0..0 page 10 pos 0", "parent 1624 0 1", "notify -7"}));
  send(EDM_TOGGLEOVERWRITE);
  EXPECT_EQ(send(EDM_GETOVERWRITE), 1);
  EXPECT_EQ(host.take({"caret create"}), Log{"caret create 8x16"});
  // Going read-only removes the caret and shows the arrow cursor.
  send(EDM_SETREADONLY, 1);
  EXPECT_EQ(host.take(), (Log{"caret hide", "caret destroy", "cursor arrow"}));
  send(EDM_TOGGLEOVERWRITE);
  EXPECT_EQ(send(EDM_GETOVERWRITE), 1) << "read-only: Insert does not toggle";
  send(EDM_SETREADONLY, 0);
  // The caret was destroyed while the text was read-only, so losing focus logs only the cursor and
  // the notification.
  send(WM_KILLFOCUS);
  EXPECT_EQ(host.take(), (Log{"cursor ibeam", "notify -8"}));
  send(WM_SETFOCUS);
  send(WM_KILLFOCUS);
  // Overwrite mode outlasts the read-only spell, so the recreated caret is 8 wide.
  EXPECT_EQ(host.take({"caret", "notify"}), (Log{"caret create 8x16", "caret at 68,0", "caret show", "notify -7",
                                                 "notify -8", "caret hide", "caret destroy"}));
}

}  // namespace
}  // namespace vespra::editor::testing
