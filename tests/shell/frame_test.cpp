// The frame driven through its menu actions: new, open, edit, save, save as,
// close with its question, the recent-files list and the menu states.
#include <QMdiArea>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QToolBar>

#include "commands.h"
#include "edm_messages.h"
#include "shell_fixture.h"

namespace vespra::studio::testing {
namespace {

using namespace vespra::editor;
using Answer = Prompts::Answer;

// Collects the captions of the recent-files menu in menu order; each caption is an ampersand, the
// one-based position, a blank and the path, for example "&1 /dir/copy.vss".
QStringList recentCaptions(StudioFrame& f) {
  QStringList list;
  for (QAction* a : f.recentMenu()->actions()) list << a->text();
  return list;
}

// With no window open, the Edit, Run and Window menus and every per-document action are disabled,
// and only New is available.
TEST_F(FrameTest, MenuStatesFollowTheOpenWindows) {
  EXPECT_FALSE(frame->menu("&Edit")->menuAction()->isEnabled());
  EXPECT_FALSE(frame->menu("&Run")->menuAction()->isEnabled());
  EXPECT_FALSE(frame->menu("&Window")->menuAction()->isEnabled());
  for (int id : {cmd::Save, cmd::SaveAs, cmd::Print, cmd::Close, cmd::CloseAll, cmd::Undo, cmd::Find})
    EXPECT_FALSE(frame->action(id)->isEnabled()) << id;
  EXPECT_TRUE(frame->action(cmd::New)->isEnabled());

  // Each New numbers its window from a counter and activates it maximized, so the second call
  // leaves "Untitled 2" in front.
  trigger(cmd::New);
  trigger(cmd::New);
  ASSERT_EQ(frame->editors().size(), 2);
  EXPECT_EQ(frame->editors()[0]->windowTitle(), "Untitled 1");
  EXPECT_EQ(frame->editors()[1]->windowTitle(), "Untitled 2");
  EXPECT_TRUE(frame->activeEditor()->isMaximized());
  EXPECT_TRUE(frame->menu("&Edit")->menuAction()->isEnabled());
  EXPECT_TRUE(frame->action(cmd::CloseAll)->isEnabled());
  EXPECT_FALSE(frame->action(cmd::Save)->isEnabled()) << "nothing typed yet";
  EXPECT_FALSE(frame->action(cmd::Undo)->isEnabled());
  EXPECT_FALSE(frame->action(cmd::SelectAll)->isEnabled());

  QTest::keyClicks(activeEdit(), "dim a");
  // Pending events are processed before the action states are read, so state changes caused by the
  // typing have run before the checks.
  QApplication::processEvents();
  EXPECT_TRUE(frame->action(cmd::Save)->isEnabled());
  EXPECT_TRUE(frame->action(cmd::Undo)->isEnabled());
  EXPECT_EQ(frame->action(cmd::Undo)->text(), "&Undo input text\tCtrl+Z");
  EXPECT_EQ(frame->action(cmd::Undo)->statusTip(), " Undo input text ");
  // The status bar counts from one: after the five characters of "dim a" on the first line, the
  // caret stands at column 6.
  EXPECT_EQ(frame->statusPart(1), "Line: 1 Col: 6");
  EXPECT_EQ(frame->statusPart(2), " INS");
  EXPECT_FALSE(frame->action(cmd::Cut)->isEnabled());
  // Cut is enabled only while there is a selection; Select All creates one, Cut empties the text
  // and makes Paste available, and Undo brings the text back.
  trigger(cmd::SelectAll);
  EXPECT_TRUE(frame->action(cmd::Cut)->isEnabled());
  trigger(cmd::Cut);
  EXPECT_EQ(activeEdit()->text(false), "");
  EXPECT_TRUE(frame->action(cmd::Paste)->isEnabled());
  trigger(cmd::Undo);
  EXPECT_EQ(activeEdit()->text(false), "dim a");
  EXPECT_TRUE(frame->action(cmd::Redo)->isEnabled());

  // Closing without saving, then the last window: the untitled counter and
  // the menus start over.
  prompts->saveAnswers = {Answer::No};
  // The prompt stub answers No to the save question, so the modified window closes unwritten after
  // exactly one message.
  trigger(cmd::Close);
  ASSERT_EQ(prompts->messages.size(), 1u);
  EXPECT_EQ(prompts->messages[0].caption, "Save file");
  EXPECT_EQ(prompts->messages[0].text, "Save changes to Untitled 2 ?");
  // Untitled 1 was never typed into, so CloseAll closes it without a question; with no window
  // left, the counter restarts and the next New is "Untitled 1" again.
  trigger(cmd::CloseAll);  // Untitled 1 is empty: no question
  EXPECT_TRUE(frame->editors().isEmpty());
  EXPECT_FALSE(frame->menu("&Edit")->menuAction()->isEnabled());
  EXPECT_FALSE(frame->action(cmd::Save)->isEnabled());
  trigger(cmd::New);
  EXPECT_EQ(frame->activeEditor()->windowTitle(), "Untitled 1");
}

TEST_F(FrameTest, EditSaveAndSaveAs) {
  const QString path = work("prog.vss");
  writeFile(path, "line one\r\nline two\r\n");
  prompts->openNames = {path};
  // Open takes its path from the queued dialog answer, and the window caption becomes that full
  // path.
  trigger(cmd::Open);
  ASSERT_NE(frame->activeEditor(), nullptr);
  EXPECT_EQ(frame->activeEditor()->windowTitle(), path);
  QTest::keyClick(activeEdit(), Qt::Key_End);
  QTest::keyClicks(activeEdit(), " here");
  // End moves to the end of the first line, so " here" is appended there, and the saved file keeps
  // its CRLF line ends.
  trigger(cmd::Save);
  EXPECT_EQ(readFile(path), "line one here\r\nline two\r\n");
  EXPECT_FALSE(frame->action(cmd::Save)->isEnabled());
  EXPECT_FALSE(frame->action(cmd::Undo)->isEnabled()) << "the history ends at a save";
  EXPECT_EQ(frame->action(cmd::Undo)->text(), "Nothing to &undo\tCtrl+Z");

  // Save as: the dialog starts in the file's directory with its name; the
  // window takes the new path.
  const QString copy = work("copy.vss");
  prompts->saveNames = {copy};
  // Save As remembers the new path at the top of the recent list, ahead of the path it was saved
  // from.
  trigger(cmd::SaveAs);
  EXPECT_EQ(prompts->offeredDirectory, QString::fromStdString((root / "work").string()));
  EXPECT_EQ(prompts->offeredName, "prog.vss");
  EXPECT_EQ(frame->activeEditor()->windowTitle(), copy);
  EXPECT_EQ(readFile(copy), readFile(path));
  EXPECT_EQ(recentCaptions(*frame), QStringList({"&1 " + copy, "&2 " + path}));

  // An untitled window is offered its caption without blanks; cancelling
  // leaves it untitled and unsaved.
  trigger(cmd::New);
  // Two New windows make "Untitled 2" the active one; its offered file name drops the blank, and
  // the empty answer stands for a cancelled dialog.
  trigger(cmd::New);
  QTest::keyClicks(activeEdit(), "x");
  prompts->saveNames = {QString()};
  trigger(cmd::Save);
  EXPECT_EQ(prompts->offeredName, "Untitled2.vss");
  EXPECT_EQ(prompts->offeredDirectory, QDir::currentPath() + "/");
  EXPECT_EQ(frame->activeEditor()->windowTitle(), "Untitled 2");
  EXPECT_NE(activeEdit()->send(EDM_GETMODIFY), 0);
}

TEST_F(FrameTest, AFailedSaveLeavesTheOldFileWholeAndTheWindowModified) {
  const QString path = work("keep.vss");
  writeFile(path, "original\r\n");
  ASSERT_NE(frame->openFile(path), nullptr);
  QTest::keyClicks(activeEdit(), "changed ");
  QTest::keyClicks(activeEdit(), "and more text than may be written ");
  {
    FailingWrites failing(root / "work");
    trigger(cmd::Save);
  }
  ASSERT_EQ(prompts->messages.size(), 1u);
  EXPECT_EQ(prompts->messages[0].caption, "Save file error!");
  EXPECT_TRUE(prompts->messages[0].text.startsWith("Following error occured while trying to save the file:\nError:"));
  EXPECT_TRUE(prompts->messages[0].text.endsWith("\n\nThe file could not be saved."));
  // After the failure the old file is unchanged and the window stays modified, so Save and Undo
  // remain enabled.
  EXPECT_EQ(readFile(path), "original\r\n");
  EXPECT_NE(activeEdit()->send(EDM_GETMODIFY), 0);
  EXPECT_TRUE(frame->action(cmd::Save)->isEnabled());
  EXPECT_TRUE(frame->action(cmd::Undo)->isEnabled());
}

TEST_F(FrameTest, ClosingAskedQuestionsAndCancelKeepsTheStudioOpen) {
  const QString a = work("a.vss"), b = work("b.vss");
  writeFile(a, "a\r\n");
  writeFile(b, "b\r\n");
  frame->openFile(a);
  QTest::keyClicks(activeEdit(), "1");
  frame->openFile(b);
  QTest::keyClicks(activeEdit(), "2");

  // Exit: the first window is saved (Yes), the second answers Cancel.
  prompts->saveAnswers = {Answer::Yes, Answer::Cancel};
  EXPECT_FALSE(frame->close());
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(readFile(a), "1a\r\n");
  ASSERT_EQ(frame->editors().size(), 1);
  EXPECT_EQ(frame->editors()[0]->windowTitle(), b);
  EXPECT_EQ(prompts->messages.back().text, "Save changes to b.vss ?");

  // No: closed without writing.
  prompts->saveAnswers = {Answer::No};
  // Answering No lets the close go through and leaves b.vss as it was on disk.
  EXPECT_TRUE(frame->close());
  EXPECT_EQ(readFile(b), "b\r\n");
}

TEST_F(FrameTest, OpeningAnOpenFileActivatesItsWindow) {
  const QString a = work("one.vss"), b = work("two.vss"), upper = work("ONE.vss");
  writeFile(a, "one");
  writeFile(b, "two");
  writeFile(upper, "ONE");
  EditorWindow* first = frame->openFile(a);
  frame->openFile(b);
  // A path with a "." component resolves to the already open file, so its window is activated and
  // no third window appears.
  EXPECT_EQ(frame->openFile(QString::fromStdString((root / "work" / "." / "one.vss").string())), first);
  EXPECT_EQ(frame->activeEditor(), first);
  EXPECT_EQ(frame->editors().size(), 2);
  // File names differ by case on Linux: ONE.vss is another file.
  EditorWindow* other = frame->openFile(upper);
  ASSERT_NE(other, first);
  EXPECT_EQ(other->editor()->text(false), "ONE");

  // A file that cannot be read gets a message and no window.
  EXPECT_EQ(frame->openFile(work("missing.vss")), nullptr);
  EXPECT_EQ(frame->editors().size(), 3);
  ASSERT_EQ(prompts->messages.size(), 1u);
  EXPECT_EQ(prompts->messages[0].text, "The file " + work("missing.vss") + " could not be opened.");
  EXPECT_EQ(recentCaptions(*frame).size(), 3);
}

TEST_F(FrameTest, RecentFilesKeepEightAndLiveInTheSettingsFile) {
  QStringList paths;
  for (int i = 1; i <= 9; ++i) {
    paths << work(QString("f%1.vss").arg(i).toStdString());
    writeFile(paths.back(), "x");
    ASSERT_NE(frame->openFile(paths.back()), nullptr);
  }
  QByteArray expected = "[Recent files]\n";
  // Nine files were opened and only the newest eight are kept, newest first: File 1 is paths[8]
  // (f9) and File 8 is paths[1] (f2), so f1 is gone.
  for (int n = 1; n <= 8; ++n) expected += "File " + QByteArray::number(n) + "=" + paths[9 - n].toUtf8() + "\n";
  EXPECT_EQ(readFile(frame->settingsPath()), expected) << "the first file dropped out";

  // The fourth entry (f6) through its menu item: it moves to the top, the
  // first three move down.
  QAction* fourth = frame->recentMenu()->actions().at(3);
  EXPECT_EQ(fourth->text(), "&4 " + paths[5]);
  fourth->trigger();
  EXPECT_EQ(frame->activeEditor()->windowTitle(), paths[5]);
  EXPECT_EQ(recentCaptions(*frame).mid(0, 5),
            QStringList({"&1 " + paths[5], "&2 " + paths[8], "&3 " + paths[7], "&4 " + paths[6], "&5 " + paths[4]}));

  // A new studio reads the list back; the toolbar's Open button drops it down.
  frame.reset();
  makeFrame();
  EXPECT_EQ(recentCaptions(*frame).size(), 8);
  EXPECT_EQ(recentCaptions(*frame).first(), "&1 " + paths[5]);
  auto* open = qobject_cast<QToolButton*>(frame->toolBar()->widgetForAction(frame->action(cmd::Open)));
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->menu(), frame->recentMenu());
  EXPECT_EQ(open->popupMode(), QToolButton::MenuButtonPopup);
}

TEST_F(FrameTest, TilingAndTheContextMenu) {
  for (const char* n : {"t1.vss", "t2.vss", "t3.vss"}) {
    writeFile(work(n), "text");
    frame->openFile(work(n));
  }
  trigger(cmd::TileVertically);
  const auto list = frame->editors();
  const int width = frame->mdiArea()->viewport()->width();
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(list[i]->isMaximized());
    // Vertical tiling puts the three windows side by side, each a third of the viewport wide; with
    // a width of 900, the left edges are 0, 300 and 600.
    EXPECT_EQ(list[i]->geometry().left(), i * (width / 3));
    EXPECT_EQ(list[i]->geometry().top(), 0);
  }
  trigger(cmd::TileHorizontally);
  const int height = frame->mdiArea()->viewport()->height();
  // Horizontal tiling stacks the same windows at multiples of a third of the viewport height.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list[i]->geometry().top(), i * (height / 3));

  // A right click shows the control's context menu: Cut needs a selection.
  EditorWindow* w = frame->activeEditor();
  // The right-click notification from the edit control builds the context menu; its actions are
  // found by the command id stored in their data.
  emit w->editor()->notification(NM_RCLICK);
  ASSERT_NE(w->contextMenu(), nullptr);
  auto find = [&](int id) -> QAction* {
    for (QAction* a : w->contextMenu()->actions())
      if (a->data().toInt() == id) return a;
    return nullptr;
  };
  ASSERT_NE(find(cmd::CtxCut), nullptr);
  EXPECT_FALSE(find(cmd::CtxCut)->isEnabled());
  EXPECT_EQ(find(cmd::CtxSelectAll)->text(), "Select All\tCtrl + A");
  find(cmd::CtxSelectAll)->trigger();
  w->contextMenu()->hide();
  // The menu is hidden and the right click sent again so that Cut's state is read after Select
  // All; the test expects it enabled now that a selection exists.
  emit w->editor()->notification(NM_RCLICK);
  EXPECT_TRUE(find(cmd::CtxCut)->isEnabled());
  w->contextMenu()->hide();
}

}  // namespace
}  // namespace vespra::studio::testing
