// The widget drawing the core in a real (offscreen) Qt window, checked at
// chosen cells of the rendered picture.
#include <QFontInfo>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>

#include "studio_fixture.h"

namespace vespra::studio::testing {
namespace {

using namespace vespra::editor;

constexpr QRgb kWhite = 0xFFFFFF;

TEST_F(WidgetTest, UsesAMonospaceFontWithWholeCells) {
  EXPECT_GE(cw(), 3);
  EXPECT_GE(lh(), 6);
  EXPECT_EQ(send(EDM_GETVISIBLELINES), (widget->viewport()->height() - widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent)) / lh() + 1);
}

TEST_F(WidgetTest, KeywordsSelectionAndBookmarkShowInTheirColours) {
  load("while x\nplain text here\n");
  send(EDM_SETKEYWORDCOLOUR, 0x00FF00);   // pure green keywords
  send(EDM_SETBOOKMARKCOLOUR, 0xFF0000);  // pure blue bookmarks
  send(EDM_TOGGLEBOOKMARK, 0, 2);        // line index 2 is empty, the third row
  QImage image = render();
  // "WHILE" in bold green over five cells; the blank after it has no green.
  EXPECT_GT(count(image, cell(0, 0), 0x00FF00), 3);
  EXPECT_GT(count(image, cell(4, 0), 0x00FF00), 3);
  EXPECT_EQ(count(image, cell(5, 0), 0x00FF00), 0);
  EXPECT_EQ(count(image, cell(0, 1), 0x00FF00), 0) << "plain text is not coloured";
  // The bookmark's triangle sits in the gutter strip of its row only.
  const QRect strip(originX() - 11, 2 * lh(), 9, lh());
  EXPECT_GT(count(image, strip, qRgb(0, 0, 255)), 4);
  EXPECT_EQ(count(image, strip.translated(0, -lh()), qRgb(0, 0, 255)), 0);

  // Selecting "plain" inverts its cells: the white background turns black.
  send(EM_SETSEL, 9, 14);
  image = render();
  EXPECT_GT(count(image, cell(2, 1), 0x000000), cw() * lh() / 2);
  EXPECT_GT(count(image, cell(6, 1), kWhite), cw() * lh() / 2) << "after the selection";
}

TEST_F(WidgetTest, ColumnsStayAlignedAfterTwoHundredCharactersWithTabs) {
  // Tabs become four blanks each: twenty groups of a tab, "ab" and a tab
  // fill 200 columns, so "|" lands on column 200.
  std::string line;
  for (int i = 0; i < 20; ++i) line += "\tab\t";
  line += "|";
  for (int i = 0; i < 5; ++i) line += "\tab\t";
  load("x\n" + line);
  send(EDM_SETCOLOURING, 0, 1);
  send(EDM_MOVECARET, 230, 1);  // scrolls the view right
  widget->clearFocus();
  ASSERT_GT(send(EDM_GETHSCROLL), 100);
  const QImage image = render();
  const QRect bar = cell(200, 1);
  // The bar is drawn inside its own cell and nowhere in the cells beside it.
  EXPECT_GT(count(image, bar, 0x000000, 100), 2);
  EXPECT_EQ(count(image, bar.translated(-cw(), 0), 0x000000, 100), 0);
  EXPECT_EQ(count(image, bar.translated(cw(), 0), 0x000000, 100), 0);
  // The next group's "a" and "b" on columns 205 and 206, blanks around them.
  EXPECT_GT(count(image, cell(205, 1), 0x000000, 100), 2);
  EXPECT_GT(count(image, cell(206, 1), 0x000000, 100), 2);
  EXPECT_EQ(count(image, cell(204, 1), 0x000000, 100), 0);
  EXPECT_EQ(count(image, cell(207, 1), 0x000000, 100), 0);
}

TEST_F(WidgetTest, ScrollBarsFollowTheCore) {
  std::string text;
  for (int i = 0; i < 500; ++i) text += "line " + std::to_string(i) + "\n";
  load(text);
  QScrollBar* v = widget->verticalScrollBar();
  EXPECT_EQ(v->maximum(), 500 - send(EDM_GETVISIBLELINES) + 1);
  v->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(send(EDM_GETFIRSTVISIBLELINE), send(EDM_GETVISIBLELINES));
  EXPECT_EQ(v->value(), send(EDM_GETFIRSTVISIBLELINE));
  v->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(v->value(), send(EDM_GETVISIBLELINES) - 1);
  send(EDM_GOTOLINE, 300, 1);
  EXPECT_EQ(v->value(), 296);  // three lines above line index 299
  widget->clearFocus();       // no blinking caret between the two pictures
  // The row drawn at the top after a one-line scroll is the right line:
  // line numbers are black pixels in the gutter, so compare the two pictures.
  const QImage before = render();
  v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  const QImage after = render();
  const int h = lh();
  EXPECT_EQ(after.copy(0, 0, after.width(), h * 3), before.copy(0, h, before.width(), h * 3));
}

TEST_F(WidgetTest, CaretBlinksOnlyWithFocus) {
  load("abc");
  widget->activateWindow();
  widget->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(widget->hasFocus());
  send(EDM_MOVECARET, 1, 0);
  const QImage shown = render();
  // The caret is two pixels wide at the left edge of column 1.
  const QRect caret(originX() + cw(), 0, 2, lh());
  const int dark = count(shown, caret, 0x000000);
  widget->clearFocus();
  QApplication::processEvents();
  const QImage hidden = render();
  EXPECT_GT(dark, count(hidden, caret, 0x000000));
}

}  // namespace
}  // namespace vespra::studio::testing
