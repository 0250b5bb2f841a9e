// Block operations, case changes, sorting, word count, bookmarks and find
// and replace.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "editor_fixture.h"

namespace vespra::editor::testing {
namespace {

// The editor fixture with a helper that selects whole lines.
class TextOpsTest : public EditorTest {
 protected:
  // Selects from the start of line from (or from offset 0 if that line does not exist) to one byte
  // past the start of line to.
  void selectLines(int from, int to) {
    send(EDM_SETSEL, send(EDM_GETLINECOUNT) > from ? static_cast<intptr_t>(editor->store().lineStart(from)) : 0,
         static_cast<intptr_t>(editor->store().lineStart(to)) + 1);
  }
};

// Op codes as the cases use them: 0 comments, 1 uncomments, 2 indents, 3 outdents. Each case
// selects everything, applies the op, checks the undo caption, and checks that one undo restores
// the text.
TEST_F(TextOpsTest, BlockOperations) {
  struct Case { const char* name; const char* text; int op; const char* expected; const char* caption; };
  const Case cases[] = {
      {"comment skips empty lines", "a\n\nb", 0, ";a\n\n;b", "&Undo comment"},
      {"uncomment keeps the blanks", "    ; x\n;;y\nz", 1, "     x\n;y\nz", "&Undo uncomment"},
      {"indent", "a\n\n  b", 2, "    a\n\n      b", "&Undo indent"},
      {"outdent by one when a line is short", "    a\n  b", 3, "   a\n b", "&Undo outdent"},
      {"outdent by a tab", "    a\n        b", 3, "a\n    b", "&Undo outdent"},
      {"outdent stops at a letter", "    a\nb", 3, "    a\nb", "Nothing to &undo"},
  };
  for (const auto& c : cases) {
    load(c.text);
    send(EDM_SETSEL, 0, -1);
    send(EDM_BLOCKOP, 0, c.op);
    EXPECT_EQ(lines(), c.expected) << c.name;
    EXPECT_EQ(undoCaption(), c.caption) << c.name;
    send(EDM_UNDO);
    EXPECT_EQ(lines(), c.text) << c.name << ": one undo";
  }
  // The selection is kept, shifted with the text, on whole lines.
  load("abc\ndef\nghi");
  send(EDM_SETSEL, 1, 7);  // "b" to "e"
  send(EDM_BLOCKOP, 0, 2);
  EXPECT_EQ(selection(), "5,0-6,1");
  // Tab and Shift+Tab on a selection across lines indent and outdent.
  keys("{Tab}");
  EXPECT_EQ(lines(), "        abc\n        def\nghi");
  keys("{S-Tab}{S-Tab}");
  EXPECT_EQ(lines(), "abc\ndef\nghi");
}

// Every conversion runs on the whole text with lParam 1 and leaves no selection. The apostrophe
// and hyphen cases show where capitalizing starts a word.
TEST_F(TextOpsTest, CaseConversionsOfTheSelection) {
  struct Case { uint32_t msg; const char* expected; const char* caption; };
  const Case cases[] = {
      {EDM_UPPERCASE, "O'NEIL-SMITH A1B \xC0", "&Undo upper case"},
      {EDM_LOWERCASE, "o'neil-smith a1b \xE0", "&Undo lower case"},
      {EDM_TOGGLECASE, "O'NEIL-smith A1B \xC0", "&Undo toggle case"},
      {EDM_CAPITALIZE, "O'neil-smith A1B \xC0", "&Undo capitalize words"},
  };
  for (const auto& c : cases) {
    load("o'neil-SMITH a1b \xE0");
    send(EDM_SETSEL, 0, -1);
    send(c.msg, 0, 1);
    EXPECT_EQ(lines(), c.expected);
    EXPECT_EQ(undoCaption(), c.caption);
    EXPECT_EQ(selection(), "");
  }
  load("abc");
  send(EDM_SETSEL, 0, -1);
  send(EDM_UPPERCASE, 0, 0);
  // With lParam 0 the conversion does nothing.
  EXPECT_EQ(lines(), "abc") << "lParam must be non-zero";
}

// Compares against sort in the C locale, with -s keeping equal lines in input order. Orders 0 to 3
// map to the options below: plain, case-folded, reversed, and folded reversed. "b" and "B" are
// added so that folding has a tie to keep.
TEST_F(TextOpsTest, SortingAgreesWithCSort) {
  // A real word list, shuffled, in ASCII so that both sides fold the same letters.
  std::ifstream in("/usr/share/dict/words");
  std::vector<std::string> words;
  for (std::string w; std::getline(in, w) && words.size() < 3000;)
    if (std::all_of(w.begin(), w.end(), [](char c) { return c > 32 && c < 127; })) words.push_back(w);
  if (words.size() < 100) GTEST_SKIP() << "no word list";
  std::shuffle(words.begin(), words.end(), std::mt19937(42));
  words.push_back("b");
  words.push_back("B");
  std::string file;
  for (const auto& w : words) file += w + "\n";
  const auto path = writeTemp("words.txt", file);
  const char* options[] = {"", "-f", "-r", "-f -r"};
  for (int order = 0; order < 4; ++order) {
    // The path is single-quoted for the shell.
    const std::string command = std::string("LC_ALL=C sort -s ") + options[order] + " '" + path.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string expected;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) expected.append(buffer, n);
    ASSERT_EQ(pclose(pipe), 0);
    // The text is loaded without its final LF, so sort's final LF is dropped as well.
    expected.pop_back();  // the last line has no break in the editor
    load(file.substr(0, file.size() - 1));
    send(EDM_SETSEL, 0, -1);
    send(EDM_SORTLINES, order);
    EXPECT_EQ(lines(), expected) << "order " << order;
    EXPECT_EQ(undoCaption(), order < 2 ? "&Undo sort ascending" : "&Undo sort descending");
  }
  // Under folding "b" and "B" are equal, so input order decides and "b" stays first.
  load("b\nB\na");
  send(EDM_SETSEL, 0, -1);
  send(EDM_SORTLINES, 1);
  EXPECT_EQ(lines(), "a\nb\nB") << "equal lines keep their order";
  // Sorting one line records no undo step.
  load("single");
  send(EDM_SETSEL, 0, -1);
  send(EDM_SORTLINES, 0);
  EXPECT_EQ(send(EDM_GETUNDOCOUNT), 0);
}

// lParam 0 counts words in the whole text. lParam 1 counts only the selection.
TEST_F(TextOpsTest, WordCount) {
  struct Case { const char* text; intptr_t words; };
  const Case cases[] = {
      {"a b c", 1}, {"it's a dog-eat-dog world", 4}, {"'quoted' -dash _under", 3}, {"y E \xE0 \xE1 \xE2", 4},
      {"", 0},      {"one, two;three\nfour", 4},
  };
  for (const auto& c : cases) {
    load(c.text);
    EXPECT_EQ(send(EDM_COUNTWORDS, 0, 0), c.words) << c.text;
  }
  load("one two three");
  // Offsets 0 to 7 cover "one two", which gives 2.
  send(EDM_SETSEL, 0, 7);
  EXPECT_EQ(send(EDM_COUNTWORDS, 0, 1), 2);
}

TEST_F(TextOpsTest, BookmarksWrapWithABeep) {
  load("a\nb\nc\nd");
  send(EDM_TOGGLEBOOKMARK, 0, 1);
  send(EDM_TOGGLEBOOKMARK, 0, 3);
  send(EDM_MOVECARET, 0, 3);
  host.log.clear();
  send(EDM_NEXTBOOKMARK);
  EXPECT_EQ(caret(), "0,1");
  EXPECT_EQ(host.take({"beep"}).size(), 1u);
  // F2 and Shift+F2 step through bookmarks only after this message.
  send(EDM_SETCTRLKEYS, 1);
  keys("{F2}");
  EXPECT_EQ(caret(), "0,3");
  keys("{S-F2}");
  EXPECT_EQ(caret(), "0,1");
  EXPECT_EQ(send(EDM_GETBOOKMARKCOUNT), 2);
  send(EDM_CLEARBOOKMARKS);
  EXPECT_EQ(send(EDM_GETBOOKMARKCOUNT), 0);
}

// find returns the match's start offset plus one, or 0 when there is none. For example "beta" at
// offset 6 gives 7, and the CR at offset 10 found by "^p" gives 11. Selections read
// "column,line-column,line".
TEST_F(TextOpsTest, Find) {
  load("alpha beta\nalphabet beta\nend");
  struct Case { const char* what; bool up, matchCase, wholeWord; int from; intptr_t found; const char* selection; };
  const Case cases[] = {
      {"beta", false, false, false, 0, 7, "6,0-10,0"},
      {"BETA", false, true, false, 0, 0, ""},
      {"bet", false, false, true, 0, 0, ""},         // part of longer words on either side
      {"alpha", false, false, true, 1, 0, ""},       // "alphabet" is not the whole word
      {"^p", false, false, false, 0, 11, "10,0-0,1"},  // a line break
      {"beta", true, false, false, 23, 7, "6,0-10,0"},
      {"zzz", false, false, false, 0, 0, ""},
      {"", false, false, false, 0, 0, ""},
  };
  for (const auto& c : cases) {
    send(EDM_SETCARETOFFSET, c.from);
    EXPECT_EQ(editor->find(c.what, c.up, c.matchCase, c.wholeWord, false), c.found) << c.what;
    if (c.found != 0) {
      EXPECT_EQ(selection(), c.selection) << c.what;
    }
  }
  // Upwards from a selected match finds the one before it, never past the start.
  send(EDM_SETCARETOFFSET, 12);
  EXPECT_EQ(editor->find("beta", false, false, false, false), 22);
  EXPECT_EQ(editor->find("beta", true, false, false, false), 7);
  EXPECT_EQ(editor->find("beta", true, false, false, false), 0);
  EXPECT_EQ(editor->find("^^p", false, false, false, false), 0) << "two circumflexes: the letters themselves";
}

// replaceAll returns the number of matches. The third and fourth arguments are match case and
// whole word.
TEST_F(TextOpsTest, ReplaceAll) {
  load("aba");
  EXPECT_EQ(editor->replaceAll("a", "cc", true, false), 2);
  EXPECT_EQ(lines(), "ccbcc");
  EXPECT_EQ(undoCaption(), "&Undo replace all");
  send(EDM_UNDO);
  EXPECT_EQ(lines(), "aba");

  load("one two\none");
  bool cancel = true;
  // With cancel set to true the matches are only counted and the text is unchanged.
  EXPECT_EQ(editor->replaceAll("ONE", "1", false, true, &cancel), 2) << "counted only";
  EXPECT_EQ(lines(), "one two\none");
  // "^p" in the replacement inserts a line break.
  EXPECT_EQ(editor->replaceAll("ONE", "1^p", false, true), 2);
  EXPECT_EQ(lines(), "1\n two\n1\n");

  // Emptying the text is one step that undo takes back.
  load("xx\nxx");
  // The first call removes "xx" and its break, leaving "xx". The second empties the text. Each
  // call is one undo step.
  EXPECT_EQ(editor->replaceAll("xx^p", "", true, false), 1);
  EXPECT_EQ(editor->replaceAll("xx", "", true, false), 1);
  EXPECT_EQ(lines(), "");
  send(EDM_UNDO);
  EXPECT_EQ(lines(), "xx");
  send(EDM_UNDO);
  EXPECT_EQ(lines(), "xx\nxx");

  send(EDM_SETREADONLY, 1);
  // A read-only editor replaces nothing and returns 0.
  EXPECT_EQ(editor->replaceAll("x", "y", true, false), 0);
}

TEST_F(TextOpsTest, MouseSelection) {
  load("alpha beta\nsecond line\nthird");
  const int gutter = 20, row = 16, cell = 8, origin = 68;
  // Packs x into the low 16 bits and y into the high 16 bits. The + 4 puts y inside the row.
  const auto at = [&](int column, int line) { return (origin + column * cell) | ((line * row + 4) << 16); };
  // A click in the gutter selects the whole line with its break.
  send(WM_LBUTTONDOWN, MK_LBUTTON, gutter | ((row + 4) << 16));
  EXPECT_EQ(selection(), "0,1-0,2");
  send(WM_MOUSEMOVE, MK_LBUTTON, gutter | ((2 * row + 4) << 16));
  send(WM_LBUTTONUP);
  // Dragging onto the last line extends the selection to its end, column 5 of "third".
  EXPECT_EQ(selection(), "0,1-5,2") << "dragged down over the last line";
  // A drag in the text selects characters.
  send(WM_LBUTTONDOWN, MK_LBUTTON, at(2, 0));
  send(WM_MOUSEMOVE, MK_LBUTTON, at(4, 1));
  send(WM_LBUTTONUP);
  EXPECT_EQ(selection(), "2,0-4,1");
  // A double click selects the word; a double click just behind it too.
  send(WM_LBUTTONDBLCLK, MK_LBUTTON, at(7, 0));
  EXPECT_EQ(selection(), "6,0-10,0");
  send(WM_LBUTTONUP);
  // Column 5 lies just past "alpha", which is still selected.
  send(WM_LBUTTONDBLCLK, MK_LBUTTON, at(5, 0));
  EXPECT_EQ(selection(), "0,0-5,0");
  send(WM_LBUTTONUP);
  // A double click in the gutter toggles the line's bookmark.
  send(WM_LBUTTONDBLCLK, MK_LBUTTON, gutter | ((2 * row + 4) << 16));
  // -1 is the value reported for a marked line.
  EXPECT_EQ(send(EDM_GETBOOKMARK, 0, 2), -1);
  send(WM_LBUTTONUP);
}

TEST_F(TextOpsTest, DoubleClickWordRules) {
  struct Case { const char* line; int column; const char* selection; };
  const Case cases[] = {
      {"one--two", 1, "0,0-3,0"},   {"one--two", 6, "5,0-8,0"}, {"obj.method(x)", 6, "4,0-10,0"},
      {"'quoted'", 3, "1,0-8,0"},   {"a = b", 2, "2,0-2,0"},
  };
  for (const auto& c : cases) {
    load(c.line);
    // The + 1 puts x inside the cell of the given column. On "a = b" the click lands on "=", which
    // selects nothing.
    send(WM_LBUTTONDBLCLK, MK_LBUTTON, (68 + c.column * 8 + 1) | (4 << 16));
    send(WM_LBUTTONUP);
    const auto& s = editor->state();
    EXPECT_EQ(std::to_string(s.selStart.column) + ",0-" + std::to_string(s.selEnd.column) + ",0", c.selection)
        << c.line << " at " << c.column;
  }
}

TEST_F(TextOpsTest, DraggingBelowTheWindowScrollsWithATimer) {
  loadLines(50);
  send(WM_LBUTTONDOWN, MK_LBUTTON, 68 | (4 << 16));
  host.log.clear();
  // The drag starts a timer with id 23. Each WM_TIMER then scrolls one line and extends the
  // selection.
  send(WM_MOUSEMOVE, MK_LBUTTON, 100 | (200 << 16));  // below the 160-pixel client area
  EXPECT_EQ(host.take({"timer"}), std::vector<std::string>{"timer 23 10"});
  const intptr_t firstBefore = send(EDM_GETFIRSTVISIBLELINE);
  for (int i = 0; i < 5; ++i) send(WM_TIMER, 23);
  EXPECT_EQ(send(EDM_GETFIRSTVISIBLELINE), firstBefore + 5);
  EXPECT_GT(send(EDM_GETSELLENGTH), 0) << "the selection grows while scrolling";
  send(WM_LBUTTONUP);
  // Releasing the button kills the same timer.
  EXPECT_EQ(host.take({"kill"}), std::vector<std::string>{"kill timer 23"});
}

}  // namespace
}  // namespace vespra::editor::testing
