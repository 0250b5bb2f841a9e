// Keys and the mouse reaching the control through the widget, sent as Qt
// events with QTest on the offscreen platform.
#include <QTest>

#include "studio_fixture.h"

namespace vespra::studio::testing {
namespace {

using namespace vespra::editor;

// Adds two helpers to WidgetTest for these tests: the centre point of a cell, and the selected
// text.
class WidgetInputTest : public WidgetTest {
 protected:
  QPoint cellCentre(int column, int line) { return cell(column, line).center(); }
  // text(true) gives the selection and text(false) the whole text, both with lines joined by CRLF.
  std::string selected() { return widget->text(true); }
};

TEST_F(WidgetInputTest, TypingEnterShiftTabAndUndo) {
  load("");
  QTest::keyClicks(widget.get(), "if a then");
  QTest::keyClick(widget.get(), Qt::Key_Return);
  // Enter after a line ending in then starts the new line with four blanks.
  EXPECT_EQ(widget->text(false), "if a then\r\n    ");
  QTest::keyClick(widget.get(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(widget->text(false), "if a then\r\n");
  // Ctrl shortcuts are switched on with EDM_SETCTRLKEYS before any Ctrl key is sent.
  send(EDM_SETCTRLKEYS, 1);
  QTest::keyClick(widget.get(), Qt::Key_Z, Qt::ControlModifier);
  // Undo takes back only the Shift+Tab, so the indent comes back while the undo caption still
  // names the new line.
  EXPECT_EQ(widget->text(false), "if a then\r\n    ");
  EXPECT_EQ(widget->core()->undoCaption(true), "&Undo new line");
}

TEST_F(WidgetInputTest, CtrlASelectsAllAndTypingReplacesIt) {
  load("one\ntwo");
  send(EDM_SETCTRLKEYS, 1);
  QTest::keyClick(widget.get(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(selected(), "one\r\ntwo");
  // Text outside ASCII arrives as its Windows-1252 byte.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xE9)));
  QCoreApplication::sendEvent(widget.get(), &press);
  EXPECT_EQ(widget->text(false), "\xE9");
}

TEST_F(WidgetInputTest, DoubleClickSelectsAWordAndDraggingSelects) {
  load("alpha beta gamma\nsecond line");
  QTest::mouseDClick(widget->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(7, 0));
  EXPECT_EQ(selected(), "beta");
  // Each point sits one pixel right and two down from a cell's top-left corner, which keeps it
  // inside that cell.
  QTest::mousePress(widget->viewport(), Qt::LeftButton, Qt::NoModifier, cell(1, 0).topLeft() + QPoint(1, 2));
  // Built by hand so the move carries the left button as held in buttons, with no button changing.
  QMouseEvent move(QEvent::MouseMove, QPointF(cell(4, 1).topLeft() + QPoint(1, 2)),
                   widget->viewport()->mapToGlobal(QPointF(cell(4, 1).topLeft())), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(widget->viewport(), &move);
  QTest::mouseRelease(widget->viewport(), Qt::LeftButton, Qt::NoModifier, cell(4, 1).topLeft() + QPoint(1, 2));
  // The drag ends before column 4 of the second line, so "seco" is the last text taken.
  EXPECT_EQ(selected(), "lpha beta gamma\r\nseco");
  // A click in the gutter takes the whole line.
  QTest::mouseClick(widget->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, cell(0, 1).center().y()));
  EXPECT_EQ(selected(), "second line");
}

TEST_F(WidgetInputTest, NavigationKeysMoveTheCaret) {
  load("abc\ndefgh");
  // Down then End puts the caret after "h". Shift+Left selects it, Delete removes it, and
  // Backspace then removes "g".
  QTest::keyClick(widget.get(), Qt::Key_Down);
  QTest::keyClick(widget.get(), Qt::Key_End);
  QTest::keyClick(widget.get(), Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(selected(), "h");
  QTest::keyClick(widget.get(), Qt::Key_Delete);
  EXPECT_EQ(widget->text(false), "abc\r\ndefg");
  QTest::keyClick(widget.get(), Qt::Key_Backspace);
  EXPECT_EQ(widget->text(false), "abc\r\ndef");
}

}  // namespace
}  // namespace vespra::studio::testing
