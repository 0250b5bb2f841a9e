// Keys, typing, the clipboard and undo against the fake host, as tables:
// starting text and caret, a key script (see EditorTest::keys), and the text,
// caret, selection and undo caption that must follow.
#include <gtest/gtest.h>

#include "editor_fixture.h"

namespace vespra::editor::testing {
namespace {

// One table row. The caret column and line are 0-based, as EDM_MOVECARET takes them. `expected` is
// in the lines() form with "\n" for CR LF. `selection` is "" or "anchor-end". `caption` is
// undoCaption(true), with its '&' accelerator.
struct Case {
  const char* name;
  const char* text;  // "\n" stands for a line break
  int column, line;
  const char* keys;
  const char* expected;
  const char* caret;
  const char* selection;
  const char* caption;
};

// Rows run against "t.vss" by default; LoadTest shows that this name gives colour mode 2 with
// auto-indent on, which the Enter rows depend on.
class EditingTest : public EditorTest {
 protected:
  // Order matters: load() replaces the text and clears the host log, so the caret is moved only
  // afterwards. Every expectation carries the row name, so a failing row can be found in the
  // table.
  void run(const Case& c, const std::string& file = "t.vss") {
    load(c.text, file);
    send(EDM_MOVECARET, c.column, c.line);
    keys(c.keys);
    EXPECT_EQ(lines(), c.expected) << c.name;
    EXPECT_EQ(caret(), c.caret) << c.name;
    EXPECT_EQ(selection(), c.selection) << c.name;
    EXPECT_EQ(undoCaption(), c.caption) << c.name;
  }
};

// Enter copies the line's leading blanks and adds four after "If ... Then" or "else" in any case;
// "elseifx" gets none, because a word must follow "elseif". Tab pads to the next stop: from column
// 5 it inserts three blanks, reaching 8. Shift+Tab removes blanks back to the previous stop (8→4,
// 6→4) but leaves column 3 alone. Ins toggles overwrite, which appends at the line end. Control
// codes 1, 2 and 31 are ignored.
TEST_F(EditingTest, TypingEnterAndTab) {
  const Case cases[] = {
      {"insert", "ac", 1, 0, "b", "abc", "2,0", "", "&Undo input text"},
      {"if then indents", "    If a Then", 13, 0, "{Enter}", "    If a Then\n        ", "8,1", "", "&Undo new line"},
      {"end if keeps", "    END IF", 10, 0, "{Enter}", "    END IF\n    ", "4,1", "", "&Undo new line"},
      {"else indents", "else", 4, 0, "{Enter}", "else\n    ", "4,1", "", "&Undo new line"},
      {"elseif needs a blank", "elseifx", 7, 0, "{Enter}", "elseifx\n", "0,1", "", "&Undo new line"},
      {"inside the blanks", "      x", 2, 0, "{Enter}", "  \n      x", "2,1", "", "&Undo new line"},
      {"tab to the stop", "abcde", 5, 0, "{Tab}", "abcde   ", "8,0", "", "&Undo tab"},
      {"shift tab four", "        x", 8, 0, "{S-Tab}", "    x", "4,0", "", "&Undo delete"},
      {"shift tab two", "      x", 6, 0, "{S-Tab}", "    x", "4,0", "", "&Undo delete"},
      {"shift tab short", "   x", 3, 0, "{S-Tab}", "   x", "3,0", "", "Nothing to &undo"},
      {"shift tab not blanks", "abcdef", 5, 0, "{S-Tab}", "abcdef", "5,0", "", "Nothing to &undo"},
      {"over a selection", "abcdef", 1, 0, "{S-Right}{S-Right}X", "aXdef", "2,0", "", "&Undo input and replace"},
      {"tab over a selection", "abcdef", 1, 0, "{S-Right}{Tab}", "a   cdef", "4,0", "", "&Undo tab"},
      {"overwrite", "abc", 1, 0, "{Ins}XY{Ins}", "aXY", "3,0", "", "&Undo input and replace"},
      {"overwrite appends", "ab", 2, 0, "{Ins}X{Ins}", "abX", "3,0", "", "&Undo input and replace"},
      {"escape", "ab", 1, 0, "{Esc}", "ab", "1,0", "", "Nothing to &undo"},
      {"control codes", "ab", 1, 0, "\x01\x02\x1f", "ab", "1,0", "", "Nothing to &undo"},
  };
  for (const auto& c : cases) run(c);
}

// Ctrl+Backspace from column 14 deletes back to the start of "three" and keeps both blanks before
// it (caret 9). At column 0 it joins the lines like Backspace but is captioned as a delete.
// Shift+Del over a selection is a cut.
TEST_F(EditingTest, DeletingKeys) {
  const Case cases[] = {
      {"backspace", "abc", 2, 0, "{Back}", "ac", "1,0", "", "&Undo backspace"},
      {"backspace joins", "ab\ncd", 0, 1, "{Back}", "abcd", "2,0", "", "&Undo backspace"},
      {"backspace at start", "ab", 0, 0, "{Back}", "ab", "0,0", "", "Nothing to &undo"},
      {"delete", "abc", 1, 0, "{Del}", "ac", "1,0", "", "&Undo delete"},
      {"delete joins", "ab\ncd", 2, 0, "{Del}", "abcd", "2,0", "", "&Undo delete"},
      {"delete at the end", "ab", 2, 0, "{Del}", "ab", "2,0", "", "Nothing to &undo"},
      {"delete selection", "abcd", 1, 0, "{S-End}{Del}", "a", "1,0", "", "&Undo delete"},
      {"shift delete cuts", "abcd", 1, 0, "{S-End}{S-Del}", "a", "1,0", "", "&Undo cut"},
      {"ctrl backspace", "one two  three", 14, 0, "{C-Back}", "one two  ", "9,0", "", "&Undo delete"},
      {"ctrl backspace at column 0", "ab\ncd", 0, 1, "{C-Back}", "abcd", "2,0", "", "&Undo delete"},
  };
  for (const auto& c : cases) run(c);
}

// "desired column": Down from column 5 stops at 2 on "ab", yet the next Down returns to column 5.
// Ctrl+Right skips the word and its blanks (1→5); with no later word it stops at the line end (8).
// A plain move after Shift+End drops the selection.
TEST_F(EditingTest, Navigation) {
  const Case cases[] = {
      {"left wraps", "ab\ncd", 0, 1, "{Left}", "ab\ncd", "2,0", "", "Nothing to &undo"},
      {"right wraps", "ab\ncd", 2, 0, "{Right}", "ab\ncd", "0,1", "", "Nothing to &undo"},
      {"home end", "  abc", 3, 0, "{Home}", "  abc", "0,0", "", "Nothing to &undo"},
      {"end", "abc\nde", 1, 0, "{End}", "abc\nde", "3,0", "", "Nothing to &undo"},
      {"ctrl end", "abc\nde", 1, 0, "{C-End}", "abc\nde", "2,1", "", "Nothing to &undo"},
      {"ctrl home", "abc\nde", 1, 1, "{C-Home}", "abc\nde", "0,0", "", "Nothing to &undo"},
      {"word right", "one  two three\n", 1, 0, "{C-Right}", "one  two three\n", "5,0", "", "Nothing to &undo"},
      {"word right on the last line", "one  two", 1, 0, "{C-Right}", "one  two", "8,0", "", "Nothing to &undo"},
      {"word left", "one  two three", 7, 0, "{C-Left}", "one  two three", "5,0", "", "Nothing to &undo"},
      {"desired column", "abcdef\nab\nabcdef", 5, 0, "{Down}{Down}", "abcdef\nab\nabcdef", "5,2", "", "Nothing to &undo"},
      {"through a short line", "abcdef\nab\nabcdef", 5, 0, "{Down}", "abcdef\nab\nabcdef", "2,1", "", "Nothing to &undo"},
      {"shift selects", "abc\ndef", 1, 0, "{S-Down}{S-Right}", "abc\ndef", "2,1", "1,0-2,1", "Nothing to &undo"},
      {"move drops the selection", "abc", 0, 0, "{S-End}{Left}", "abc", "2,0", "", "Nothing to &undo"},
  };
  for (const auto& c : cases) run(c);
}

// Replacing a selection by typing is one undo step (redo count 1). Undoing it puts the replaced
// "bc" back selected as 1,0-3,0. After redo, the first undo succeeds and the second finds nothing
// and beeps.
TEST_F(EditingTest, UndoRestoresAndSelectsAndRedoRepeats) {
  load("abcdef");
  send(EDM_MOVECARET, 1, 0);
  keys("{S-Right}{S-Right}X");
  EXPECT_EQ(undoCaption(), "&Undo input and replace");
  send(EDM_UNDO);
  EXPECT_EQ(lines(), "abcdef");
  EXPECT_EQ(selection(), "1,0-3,0") << "the replaced text comes back selected";
  EXPECT_EQ(editor->undoCaption(false), "&Redo input and replace");
  EXPECT_EQ(send(EDM_GETREDOCOUNT), 1) << "one step for the pair";
  send(EDM_REDO);
  EXPECT_EQ(lines(), "aXdef");
  send(EDM_UNDO);
  send(EDM_UNDO);
  // take() keeps only lines starting with "beep" and clears the whole log.
  EXPECT_EQ(host.take({"beep"}), std::vector<std::string>{"beep"}) << "nothing left to undo";
  EXPECT_EQ(send(EM_CANUNDO), 0);

  // Overwrite at the end of a line: undo removes just that character.
  load("ab");
  // In overwrite mode at the end of "ab", X is appended, so undo must shorten the line rather than
  // restore a character.
  send(EDM_MOVECARET, 2, 0);
  keys("{Ins}X");
  send(EDM_UNDO);
  EXPECT_EQ(lines(), "ab");
}

// Pasted text is normalised before it is stored. A lone LF or lone CR becomes CR LF, "\r\r\n"
// gives a single break, and a pasted tab becomes four blanks wherever it lands: "q" at column 0
// gives "q    r", not a tab stop.
TEST_F(EditingTest, ClipboardNormalisesAndCutWithoutSelectionChangesNothing) {
  load("one\ntwo");
  send(EDM_MOVECARET, 3, 1);
  host.clipboard = "a\nb";
  send(WM_PASTE);
  EXPECT_EQ(lines(), "one\ntwoa\nb");
  EXPECT_EQ(undoCaption(), "&Undo paste");
  host.clipboard = "x\ry";  // a lone CR
  send(WM_PASTE);
  EXPECT_EQ(text(), "one\r\ntwoa\r\nbx\r\ny") << "no CR without LF reaches the store";
  host.clipboard = "p\r\r\nq\tr";
  send(WM_PASTE);
  EXPECT_EQ(lines(), "one\ntwoa\nbx\nyp\nq    r");

  // A cut with nothing selected changes nothing: the modify flag and undo count stay 0. Next, "b"
  // (offsets 1–2) is cut, leaving "ac". Then "ZZ" is pasted over "a", and undoing that paste gives
  // "ac" back.
  load("abc");
  send(EDM_SETMODIFY, 0);
  send(WM_CUT);
  EXPECT_EQ(lines(), "abc");
  EXPECT_EQ(send(EDM_GETMODIFY), 0);
  EXPECT_EQ(send(EDM_GETUNDOCOUNT), 0);
  send(EM_SETSEL, 1, 2);
  send(WM_CUT);
  EXPECT_EQ(*host.clipboard, "b");
  EXPECT_EQ(undoCaption(), "&Undo cut");
  host.clipboard = "ZZ";
  send(EM_SETSEL, 0, 1);
  send(WM_PASTE);
  EXPECT_EQ(lines(), "ZZc");
  EXPECT_EQ(undoCaption(), "&Undo paste");
  send(EDM_UNDO);
  EXPECT_EQ(lines(), "ac");
}

// Ctrl letters arrive from keys() as WM_CHAR codes 1–26 with ctrl held. They act only after
// EDM_SETCTRLKEYS 1. Ctrl+F2 marks the caret line, and EDM_GETBOOKMARK reports a marked line as
// -1.
TEST_F(EditingTest, ControlShortcutsOnlyWithCtrlKeys) {
  load("abc");
  keys("{C-a}");
  EXPECT_EQ(selection(), "") << "Ctrl+A does nothing with ctrlKeys off";
  send(EDM_SETCTRLKEYS, 1);
  keys("{C-a}{C-c}");
  EXPECT_EQ(selection(), "0,0-3,0");
  EXPECT_EQ(*host.clipboard, "abc");
  keys("X{C-z}");
  EXPECT_EQ(lines(), "abc");
  keys("{C-y}");
  EXPECT_EQ(lines(), "X");
  keys("{C-F2}");
  EXPECT_EQ(send(EDM_GETBOOKMARK, 0, 0), -1);
}

// A read-only control ignores typing, Enter, Tab, Backspace, Del, paste, and Ins (overwrite stays
// 0). Moving still works: End then Shift+Home selects 3,0-0,0, anchor first.
TEST_F(EditingTest, ReadOnlyIgnoresChangesButMoves) {
  load("abc");
  send(EDM_SETREADONLY, 1);
  keys("x{Enter}{Tab}{Back}{Del}{Ins}");
  host.clipboard = "p";
  send(WM_PASTE);
  EXPECT_EQ(lines(), "abc");
  EXPECT_EQ(send(EDM_GETOVERWRITE), 0);
  keys("{End}{S-Home}");
  EXPECT_EQ(selection(), "3,0-0,0");
}

// Backspace at column 0 of "b" joins it into "a" and drops the mark on "b". Del at the end of "ab"
// then joins "c" and drops the mark on "c".
TEST_F(EditingTest, BackspaceAndDeleteTakeBookmarksWithTheirLines) {
  load("a\nb\nc");
  send(EDM_TOGGLEBOOKMARK, 0, 1);  // "b"
  send(EDM_MOVECARET, 0, 1);
  keys("{Back}");
  EXPECT_EQ(send(EDM_GETBOOKMARKCOUNT), 0) << "the removed line's bookmark goes";
  send(EDM_TOGGLEBOOKMARK, 0, 1);  // "c"
  send(EDM_MOVECARET, 2, 0);
  keys("{Del}");
  EXPECT_EQ(lines(), "abc");
  EXPECT_EQ(send(EDM_GETBOOKMARKCOUNT), 0);
}

// Messages whose arguments are wider than 32 bits or at the ends of their range.
TEST_F(EditingTest, WideArgumentsClipInsteadOfWrapping) {
  // EDM_GETLINELENGTH takes 1-based lines and clips. INTPTR_MIN gives the first line ("first
  // line", 10), and INTPTR_MAX gives the last ("third", 5).
  load("first line\nsecond\nthird");
  EXPECT_EQ(send(EDM_GETLINELENGTH, INTPTR_MIN), 10) << "the smallest line number is the first line";
  EXPECT_EQ(send(EDM_GETLINELENGTH, INTPTR_MAX), 5);
  // Truncating 2^32 + 1 to 32 bits would give column 1; the editor clips it to the end of the
  // 10-character line instead.
  send(EDM_SETSELSTARTCOLUMN, (intptr_t{1} << 32) + 1);
  EXPECT_EQ(editor->state().selStart.column, 10) << "2^32 + 1 is past the end, not column 1";
  send(EDM_SETSELENDCOLUMN, (intptr_t{1} << 32) + 1);
  EXPECT_EQ(editor->state().selEnd.column, 10);
  send(EDM_SETSELENDCOLUMN, INTPTR_MIN);
  EXPECT_EQ(editor->state().selEnd.column, 0);

  // EDM_DELETESEL with wParam 1 deletes the whole text, which also clears bookmarks even though
  // the text was already empty.
  load("");
  send(EDM_TOGGLEBOOKMARK, 0, 0);
  ASSERT_EQ(send(EDM_GETBOOKMARKCOUNT), 1);
  send(EDM_DELETESEL, 1, 0);
  EXPECT_EQ(send(EDM_GETBOOKMARKCOUNT), 0) << "deleting the whole (empty) text clears bookmarks";
}

}  // namespace
}  // namespace vespra::editor::testing
