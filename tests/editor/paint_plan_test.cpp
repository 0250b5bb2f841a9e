// The paint plan of a small window as text: a client area of 344 x 160
// pixels, 8 x 16 cells, the 68-pixel gutter, white background.
#include <gtest/gtest.h>

#include "editor_fixture.h"

namespace vespra::editor::testing {
namespace {

class PaintPlanTest : public EditorTest {
 protected:
  std::string plan(bool haveBackBuffer = true) { return describePlan(editor->paint(344, 160, haveBackBuffer)); }
};

TEST_F(PaintPlanTest, FullPaintOfAScriptWithABookmark) {
  load("function f\n  x = \"s\" ; note\n", "t.vss");
  send(EDM_TOGGLEBOOKMARK, 0, 0);  // the caret line
  EXPECT_EQ(plan(false),
            "new 344x160 band 0+160\n"
            "fill 0,0 344x160 ffffff\n"
            "fill 0,0 55x160 ffa0ff\n"
            "fill 57,0 9x160 c0c0c0/c0c0c0 strip\n"
            "line 56,0 down 160 000000\n"
            "line 66,0 down 160 c0c0c0\n"
            "text 4,0 000000 \"     1\"\n"
            "text 68,0 bold ff0000/ffffff \"FUNCTION\"\n"
            "text 132,0 000000/ffffff \" f\"\n"
            "bookmark 58,2 6x12\n"
            "text 4,16 000000 \"     2\"\n"
            "text 68,16 000000/ffffff \"  x = \"\n"
            "text 116,16 0000ff/ffffff \"\"s\"\"\n"
            "text 140,16 000000/ffffff \" \"\n"
            "text 148,16 italic 008000/ffffff \"; note\"\n"
            "text 4,32 000000 \"     3\"\n");
}

TEST_F(PaintPlanTest, KeywordsAreDrawnInTheirCaseFormWhileTheTextKeepsItsOwn) {
  load("Function x", "t.vss");
  const char* forms[] = {"Function", "FUNCTION", "Function", "function"};
  for (int keywordCase = 0; keywordCase < 4; ++keywordCase) {
    send(EDM_SETKEYWORDCASE, keywordCase);
    EXPECT_NE(plan(false).find(std::string("bold ff0000/ffffff \"") + forms[keywordCase] + "\""), std::string::npos)
        << keywordCase;
  }
  EXPECT_EQ(text(), "Function x");
  send(EDM_SETCOLOURING, 0);
  EXPECT_NE(plan(false).find("text 68,0 000000/ffffff \"Function x\""), std::string::npos);
}

TEST_F(PaintPlanTest, SelectionAndWhitespaceMarks) {
  load("a b\ncd\nef");
  send(EDM_SETSHOWWHITESPACE, 1);
  send(EDM_SETSEL, 2, 10);  // from "b" to after "e"
  const std::string p = plan(false);
  EXPECT_NE(p.find("text 68,0 000000/ffffff \"a\xB7" "b\xB6\"\n"), std::string::npos) << p;
  // The selected line breaks show as their pilcrow cells; the last line's does not.
  EXPECT_NE(p.find("invert 84,0 16x16\ninvert 68,16 24x16\ninvert 68,32 8x16\n"), std::string::npos) << p;
}

TEST_F(PaintPlanTest, PartialPaints) {
  loadLines(30);
  plan(false);
  send(WM_VSCROLL, SB_LINEDOWN);
  // The picture moves up a line and only the new bottom row (line 11) is drawn.
  EXPECT_EQ(plan(),
            "keep 344x160 scroll -16 band 144+16\n"
            "fill 0,144 344x16 ffffff\n"
            "fill 0,144 55x16 ffa0ff\n"
            "fill 57,144 9x16 c0c0c0/c0c0c0 strip\n"
            "line 56,144 down 16 000000\n"
            "line 66,144 down 16 c0c0c0\n"
            "text 4,144 000000 \"    11\"\n"
            "text 68,144 000000/ffffff \"line10\"\n");
  send(WM_VSCROLL, SB_LINEUP);
  EXPECT_NE(plan().rfind("keep 344x160 scroll 16 band 0+16\n", 0), std::string::npos);
  // Two line scrolls before one paint: moving the picture by one line would be wrong.
  send(WM_VSCROLL, SB_LINEDOWN);
  send(WM_VSCROLL, SB_LINEDOWN);
  EXPECT_NE(plan().rfind("new", 0), std::string::npos);
  // A lost back buffer or a horizontal scroll since the last paint means everything.
  send(WM_VSCROLL, SB_LINEDOWN);
  EXPECT_NE(plan(false).rfind("new", 0), std::string::npos);
  send(WM_VSCROLL, SB_LINEDOWN);
  send(WM_HSCROLL, SB_LINERIGHT);
  EXPECT_NE(plan().rfind("new", 0), std::string::npos);
}

TEST_F(PaintPlanTest, HorizontalScrollMovesTheGutterOutOfViewAndClipsLongLines) {
  load(std::string(300, 'x') + "\nshort");
  send(EDM_SETHSCROLL, 20);
  const std::string p = plan(false);
  // Column 0 sits at 68 - 160 = -92; the gutter is left of it, out of view.
  EXPECT_NE(p.find("fill -160,0 55x160 ffa0ff\n"), std::string::npos) << p;
  EXPECT_NE(p.find("text -156,0 000000 \"     1\"\n"), std::string::npos);
  // Only the cells that reach into the 344 pixels are listed: columns 11 to 54.
  EXPECT_NE(p.find("text -4,0 000000/ffffff \"" + std::string(44, 'x') + "\"\n"), std::string::npos) << p;
  EXPECT_EQ(p.find("short"), std::string::npos) << "a line left of the view draws nothing";
}

TEST_F(PaintPlanTest, GridAndLinesPastTheEnd) {
  load("one");
  send(EDM_SETGRID, 1);
  const std::string p = plan(false);
  EXPECT_EQ(p.find("\"     2\""), std::string::npos) << "no number below the text";
  EXPECT_NE(p.find("line 0,16 across 344 c0c0c0\n"), std::string::npos);
  EXPECT_NE(p.find("line 0,160 across 344 c0c0c0\n"), std::string::npos);
}

}  // namespace
}  // namespace vespra::editor::testing
