// The Find, Replace and Go to Line dialogs driven by their buttons, their
// histories in the settings file, and printing a source to PDF.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "commands.h"
#include "edm_messages.h"
#include "shell_fixture.h"

namespace vespra::studio::testing {
namespace {

using namespace vespra::editor;

class SearchTest : public FrameTest {
 protected:
  // The file is written into the work directory first, so every test opens a real file through the
  // frame.
  EditorWindow* openText(const QByteArray& text, const char* name = "s.vss") {
    writeFile(work(name), text);
    return frame->openFile(work(name));
  }
  // The tests use text(true) for the selection and text(false) for the whole buffer.
  std::string selected() { return activeEdit()->text(true); }
  // Zero-based: typing 25 in Go to Line gives 24.
  intptr_t caretLine() { return activeEdit()->send(EDM_GETCARETLINE); }
  // History entries in the box's order, newest first.
  static QStringList entries(const QComboBox* box) {
    QStringList list;
    for (int i = 0; i < box->count(); ++i) list << box->itemText(i);
    return list;
  }
  // Clicking Find Next also records the text in the history, which the history test counts on.
  void search(FindDialog* d, const QString& text) {
    d->what()->setEditText(text);
    d->findNextButton()->click();
  }
  // Empty when the frame has not written its settings file yet.
  QByteArray settings() { return readFile(frame->settingsPath()); }
};

// The selection spans "beta\r\nga", and the dialog offers only the part before the line break.
TEST_F(SearchTest, FindTakesTheSelectionsFirstLineAndSearchesAgainFromTheMenu) {
  openText("alpha beta\r\ngamma beta\r\nBETA delta\r\n");
  activeEdit()->send(EDM_SETSEL, 6, 14);  // "beta\r\nga"
  trigger(cmd::Find);
  FindDialog* d = frame->findDialog();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->what()->currentText(), "beta");
  EXPECT_TRUE(d->findNextButton()->isEnabled());
  EXPECT_TRUE(d->downButton()->isChecked());

  activeEdit()->send(EDM_SETSEL, -1, 0);
  d->findNextButton()->click();  // from the caret, downwards
  EXPECT_EQ(selected(), "beta");
  EXPECT_EQ(caretLine(), 1);
  trigger(cmd::FindNext);  // case-insensitive: BETA
  EXPECT_EQ(selected(), "BETA");
  EXPECT_EQ(caretLine(), 2);
  trigger(cmd::FindPrevious);
  EXPECT_EQ(caretLine(), 1);
  EXPECT_TRUE(prompts->messages.empty());

  // Match case: only lower-case matches; past the last one nothing is found
  // and the selection stays.
  d->matchCaseBox()->click();
  activeEdit()->send(EDM_GOTOLINE, 1, 0);
  search(d, "beta");
  EXPECT_EQ(selected(), "beta");
  EXPECT_EQ(caretLine(), 0);
  // Emptying the box disables its button, yet the menu's Find Next still searches for the last
  // text used.
  d->what()->setEditText("");
  EXPECT_FALSE(d->findNextButton()->isEnabled());
  trigger(cmd::FindNext);
  EXPECT_EQ(caretLine(), 1);
  EXPECT_TRUE(prompts->messages.empty());
  trigger(cmd::FindNext);
  ASSERT_EQ(prompts->messages.size(), 1u);
  EXPECT_EQ(prompts->messages[0].caption, "Find Next");
  EXPECT_EQ(prompts->messages[0].text, "Match not found");
  EXPECT_EQ(selected(), "beta");

  // Reopening shows the options the searches use. (Escape closes it.)
  QTest::keyClick(d, Qt::Key_Escape);
  EXPECT_FALSE(d->isVisible());
  // The closed dialog is deleted later, so posted deferred deletes must run before findDialog()
  // returns null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frame->findDialog(), nullptr);
  trigger(cmd::Find);
  EXPECT_TRUE(frame->findDialog()->matchCaseBox()->isChecked());
  EXPECT_FALSE(frame->findDialog()->wholeWordsBox()->isChecked());
  // Every search was "beta", and the history holds each text once.
  EXPECT_EQ(entries(frame->findDialog()->what()), QStringList({"beta"}));
}

TEST_F(SearchTest, FindNextWithoutASearchOpensTheDialog) {
  openText("text");
  EXPECT_EQ(frame->findDialog(), nullptr);
  trigger(cmd::FindNext);
  ASSERT_NE(frame->findDialog(), nullptr);
  EXPECT_FALSE(frame->findDialog()->findNextButton()->isEnabled()) << "nothing selected, nothing to search";
  EXPECT_TRUE(prompts->messages.empty());
}

// 21 searches against a limit of 20 push w1 out; a repeated text moves to the top instead of being
// added again.
TEST_F(SearchTest, HistoriesKeepTwentyAndLiveInTheSettingsFile) {
  openText("w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12 w13 w14 w15 w16 w17 w18 w19 w20 w21\r\n");
  trigger(cmd::Find);
  FindDialog* d = frame->findDialog();
  for (int i = 1; i <= 21; ++i) search(d, "w" + QString::number(i));
  QStringList expected;
  for (int i = 21; i >= 2; --i) expected << "w" + QString::number(i);
  EXPECT_EQ(entries(d->what()), expected);
  search(d, "w5");  // an older entry moves to the top, once
  expected.removeAll("w5");
  expected.prepend("w5");
  EXPECT_EQ(entries(d->what()), expected);
  d->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frame->findDialog(), nullptr);
  const QByteArray ini = settings();
  // The history is written newest first as Text 1 to Text 20 under [Find], in the frame's new
  // settings file with "\n" endings.
  EXPECT_TRUE(ini.contains("[Find]\nText 1=w5\nText 2=w21\n")) << ini.toStdString();
  EXPECT_TRUE(ini.contains("Text 20=w2\n"));
  EXPECT_FALSE(ini.contains("Text 21="));

  // A new studio offers them again.
  frame.reset();
  // A new frame on the same studio directory has to read the history back from the settings file.
  makeFrame();
  openText("x");
  trigger(cmd::Find);
  EXPECT_EQ(entries(frame->findDialog()->what()), expected);
}

TEST_F(SearchTest, ReplaceOneReplaceAllAndUndo) {
  openText("cat dog cat\r\ncatalog cat\r\n");
  trigger(cmd::Replace);
  ReplaceDialog* d = frame->replaceDialog();
  ASSERT_NE(d, nullptr);
  // Every button stays disabled until there is text to find.
  for (QPushButton* b : {d->findNextButton(), d->replaceButton(), d->replaceAllButton()}) EXPECT_FALSE(b->isEnabled());
  d->what()->setEditText("cat");
  d->with()->setEditText("cow");
  EXPECT_TRUE(d->replaceButton()->isEnabled());
  d->findNextButton()->click();
  EXPECT_EQ(selected(), "cat");
  d->replaceButton()->click();  // replaces the first and selects the next
  EXPECT_EQ(activeEdit()->text(false), "cow dog cat\r\ncatalog cat\r\n");
  EXPECT_EQ(selected(), "cat");

  d->wholeWordBox()->click();
  d->replaceAllButton()->click();
  // "catalog" holds "cat" but not as a whole word, so it is left alone.
  EXPECT_EQ(activeEdit()->text(false), "cow dog cow\r\ncatalog cow\r\n") << "whole words only";
  // After Replace All nothing is selected, so there is nothing for Replace to act on.
  EXPECT_FALSE(d->replaceButton()->isEnabled());
  trigger(cmd::Undo);
  EXPECT_EQ(activeEdit()->text(false), "cow dog cat\r\ncatalog cat\r\n") << "replace-all is one undo step";

  d->what()->setEditText("horse");
  d->replaceAllButton()->click();
  ASSERT_EQ(prompts->messages.size(), 1u);
  EXPECT_EQ(prompts->messages[0].caption, "Replace");
  EXPECT_EQ(prompts->messages[0].text, "Match not found");

  d->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frame->replaceDialog(), nullptr);
  const QByteArray ini = settings();
  // The unmatched "horse" must not stand as Find 1.
  EXPECT_TRUE(ini.contains("[Replace]\nFind 1=cat\nWith 1=cow\n")) << ini.toStdString();
  trigger(cmd::Replace);
  EXPECT_TRUE(frame->replaceDialog()->wholeWordBox()->isChecked());
}

TEST_F(SearchTest, GoToLineChecksTheNumberAndMovesTheCaret) {
  QByteArray text;
  // 50 lines ending in "\r\n" leave an empty 51st line, hence " 51" as the last line.
  for (int i = 1; i <= 50; ++i) text += "line " + QByteArray::number(i) + "\r\n";
  openText(text);
  activeEdit()->send(EDM_GOTOLINE, 10, 0);
  // The dialog is modal and trigger() does not return until it closes, so the checks run from a
  // zero-delay timer inside its event loop; checked proves they ran.
  auto run = [&](const QString& typed, bool expectOk) {
    bool checked = false;
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<GoToLineDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->lastLineLabel()->text(), " 51");
      EXPECT_EQ(d->currentLineLabel()->text(), " " + QString::number(caretLine() + 1));
      EXPECT_FALSE(d->okButton()->isEnabled());
      QTest::keyClicks(d->field(), typed);
      EXPECT_EQ(d->okButton()->isEnabled(), expectOk) << typed.toStdString();
      checked = true;
      if (expectOk) d->okButton()->click();
      else d->reject();
    });
    trigger(cmd::GoToLine);
    EXPECT_TRUE(checked);
  };
  run("25", true);
  EXPECT_EQ(caretLine(), 24);
  EXPECT_EQ(activeEdit()->send(EDM_GETFIRSTVISIBLELINE), 21);
  run("0", true);  // the line below the caret
  EXPECT_EQ(caretLine(), 25);
  // 53 is beyond the line count + 1 (52), so OK stays disabled and the dialog is rejected.
  run("53", false);
  EXPECT_EQ(caretLine(), 25);
  run("5x2", true);  // the field takes digits only: 52, the line count + 1
  EXPECT_EQ(caretLine(), 50);
}

// Reads the PDF back with the pdfinfo and pdftotext command-line tools.
class PrintTest : public SearchTest {
 protected:
  static QString tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // A tool still running after 30 s counts as having printed nothing.
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
  }
  static int pages(const QString& pdf) {
    const auto m = QRegularExpression("Pages:\\s+(\\d+)").match(tool("pdfinfo", {pdf}));
    // -1 when pdfinfo gave no "Pages:" line, for instance when the PDF is missing.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
  }
  static QString pageText(const QString& pdf, int page) {
    return tool("pdftotext", {"-layout", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
  }
};

TEST_F(PrintTest, ALongSourcePrintsWithAHeaderOnEveryPage) {
  QByteArray text;
  // Numbers padded to three digits let "print line (\d\d\d)" match every line exactly once.
  for (int i = 1; i <= 300; ++i) text += "print line " + QByteArray::number(i).rightJustified(3, '0') + "\r\n";
  openText(text, "long file.vss");
  prompts->pdfPath = work("out.pdf");
  trigger(cmd::Print);
  EXPECT_EQ(prompts->docName, "Vespra Studio - long file.vss");
  const int n = pages(prompts->pdfPath);
  ASSERT_GE(n, 3);
  // The frame's own page count must agree with the PDF's.
  EXPECT_EQ(n, frame->lastPrintedPages());
  // Every line once, in order, and each page under its own header.
  int next = 1;
  for (int page = 1; page <= n; ++page) {
    const QString t = pageText(prompts->pdfPath, page);
    // (pdftotext widens the blanks between words.)
    EXPECT_TRUE(t.contains(QRegularExpression("long file\\.vss +- +Page " + QString::number(page) + "\n")))
        << page << t.toStdString();
    EXPECT_LT(t.indexOf("long file.vss"), t.indexOf("print line")) << "the header comes first";
    const int first = next;
    for (const auto& m : QRegularExpression("print line (\\d\\d\\d)").globalMatch(t)) {
      EXPECT_EQ(m.captured(1).toInt(), next) << "page " << page;
      next = m.captured(1).toInt() + 1;
    }
    // Each page must hold at least one line, and the numbers run on from the previous page, so no
    // line is lost or printed twice.
    EXPECT_GT(next, first) << "page " << page << " holds lines";
    if (page == 2) {
      EXPECT_GT(first, 1);
    }
  }
  // 301 means all 300 lines were seen.
  EXPECT_EQ(next, 301);

  // A cancelled print dialog prints nothing.
  prompts->pdfPath.clear();
  // An empty pdfPath makes choosePrinter return false.
  trigger(cmd::Print);
  EXPECT_EQ(frame->lastPrintedPages(), 0);
}

// A 60 × 8 mm page cannot fit the header and a line, yet printing must still end, with one line on
// each page.
TEST_F(PrintTest, PaperSmallerThanALineStillEnds) {
  openText("one\r\ntwo\r\nthree", "tiny.vss");
  prompts->pdfPath = work("tiny.pdf");
  prompts->pageSize = QPageSize(QSizeF(60, 8), QPageSize::Millimeter, "tiny");
  trigger(cmd::Print);
  EXPECT_EQ(pages(prompts->pdfPath), 3) << "one line a page";
  EXPECT_EQ(frame->lastPrintedPages(), 3);
}

}  // namespace
}  // namespace vespra::studio::testing
