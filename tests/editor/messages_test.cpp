// Positions, selection, settings, editing and bookmark messages.
#include <gtest/gtest.h>

#include "editor_fixture.h"

namespace vespra::editor::testing {
namespace {

using Log = std::vector<std::string>;

// This selection() replaces the fixture's string form with six numbers: the selection start column
// and line, the end column and line, then the caret column and line.
class MessagesTest : public EditorTest {
 protected:
  std::vector<intptr_t> selection() {
    return {send(EDM_GETSELSTARTCOLUMN), send(EDM_GETSELSTARTLINE), send(EDM_GETSELENDCOLUMN),
            send(EDM_GETSELENDLINE),     send(EDM_GETCARETCOLUMN),  send(EDM_GETCARETLINE)};
  }
};

// An empty control still has one line, and offset 5 clips to 0. EDM_COPY with no text neither
// changes the clipboard nor logs "clipboard set".
TEST_F(MessagesTest, EmptyControlHasOneLineAndCopiesNothing) {
  EXPECT_EQ(send(EDM_GETLINECOUNT), 1);
  EXPECT_EQ(send(EDM_GETTEXTLENGTH), 0);
  send(EDM_SETCARETOFFSET, 5);
  EXPECT_EQ(send(EDM_GETCARETOFFSET), 0);
  send(EDM_COPY);
  EXPECT_EQ(host.clipboard, std::nullopt);
  EXPECT_EQ(host.take({"clipboard"}), Log{});
}

TEST_F(MessagesTest, LineLengthTakesOneBasedLinesAndClips) {
  load("abc\nde\n\nfghi");
  const std::pair<intptr_t, intptr_t> cases[] = {{0, 3}, {1, 3}, {2, 2}, {3, 0}, {4, 4}, {99, 4}, {-5, 3}};
  for (const auto& [line, length] : cases) EXPECT_EQ(send(EDM_GETLINELENGTH, line), length) << line;
}

TEST_F(MessagesTest, CaretOffsetsAndFieldsStayWithinTheText) {
  load("abc\r\nde\r\nfghi");  // lines start at 0, 5, 9; length 13
  struct Case { uint32_t msg; intptr_t value; intptr_t column, line; };
  const Case cases[] = {
      {EDM_SETCARETOFFSET, 6, 1, 1},   {EDM_SETCARETOFFSET, 4, 0, 1},  // the LF of a break
      {EDM_SETCARETOFFSET, 99, 4, 2},  {EDM_SETCARETOFFSET, -3, 0, 0},
      {EDM_SETCARETLINE, -1, 0, 2},    {EDM_SETCARETLINE, 77, 0, 2},
      {EDM_SETCARETCOLUMN, -1, 4, 2},  {EDM_SETCARETCOLUMN, 50, 4, 2},
  };
  for (const auto& c : cases) {
    send(EDM_SETCARETOFFSET, 0);
    if (c.msg == EDM_SETCARETCOLUMN) send(EDM_SETCARETLINE, 2);
    send(c.msg, c.value);
    EXPECT_EQ(send(EDM_GETCARETCOLUMN), c.column) << c.msg << " " << c.value;
    EXPECT_EQ(send(EDM_GETCARETLINE), c.line) << c.msg << " " << c.value;
  }
  send(EDM_SETCARETOFFSET, 11);
  EXPECT_EQ(send(EDM_GETCARETOFFSET), 11);
}

// EDM_SETSEL 0, -1 selects all 13 bytes and leaves the caret at 1,1. With 11, 2 the anchor is
// offset 11 (2,2) and the caret follows the moving end to 2,0. The text between is 9 bytes.
// EM_SETSEL repaints and takes focus, but only when it selects; EDM_SETSEL does neither.
TEST_F(MessagesTest, SetSelVariants) {
  load("abc\r\nde\r\nfghi");
  send(EDM_SETCARETOFFSET, 6);
  send(EDM_SETSEL, 0, -1);  // select all, the caret stays
  EXPECT_EQ(selection(), (std::vector<intptr_t>{0, 0, 4, 2, 1, 1}));
  EXPECT_EQ(send(EDM_GETSELLENGTH), 13);
  send(EDM_SETSEL, 11, 2);  // anchor after the moving end
  EXPECT_EQ(selection(), (std::vector<intptr_t>{2, 2, 2, 0, 2, 0}));
  EXPECT_EQ(send(EDM_GETSELLENGTH), 9);
  EXPECT_EQ(editor->getText(true), "c\r\nde\r\nfg");
  send(EDM_SETSEL, -1, 5);  // deselect
  EXPECT_EQ(send(EDM_GETSELLENGTH), 0);

  host.log.clear();
  send(EM_SETSEL, 0, 3);
  EXPECT_EQ(host.take({"paint", "focus"}), (Log{"paint now", "focus"}));
  send(EM_SETSEL, -1, 0);
  EXPECT_EQ(host.take({"paint", "focus"}), Log{}) << "no refresh when deselecting";
  send(EDM_SETSEL, 1, 4);
  EXPECT_EQ(host.take({"paint", "focus"}), Log{});
}

TEST_F(MessagesTest, SelectionEndsAndLineSelection) {
  load("abc\r\nde\r\nfghi");
  send(EDM_SETSELSTARTOFFSET, 1);
  send(EDM_SETSELENDOFFSET, 7);
  EXPECT_EQ(send(EDM_GETSELLENGTH), 6);
  send(EDM_SETSELENDLINE, 9);
  send(EDM_SETSELENDCOLUMN, 9);
  EXPECT_EQ(send(EDM_GETSELENDOFFSET), 13) << "fields are kept within the text";
  send(EDM_SELECTLINE, 1, 1);
  EXPECT_EQ(selection(), (std::vector<intptr_t>{0, 1, 2, 1, 2, 1}));
  send(EDM_SELECTLINE, 40);
  EXPECT_EQ(selection(), (std::vector<intptr_t>{0, 2, 4, 2, 4, 2}));
  send(EDM_DESELECT, 1);
  EXPECT_EQ(selection(), (std::vector<intptr_t>{4, 2, 4, 2, 4, 2}));
}

TEST_F(MessagesTest, GotoLine) {
  loadLines(30);
  struct Case { intptr_t from, n, line, first; };
  const Case cases[] = {
      {10, 5, 4, 1}, {10, 1, 0, 0}, {10, 100, 29, 20}, {10, 0, 11, 8},
      {29, 0, 29, 20}, {10, -1, 9, 6}, {0, -1, 0, 0},
  };
  for (const auto& c : cases) {
    send(EDM_SETCARETLINE, c.from);
    EXPECT_EQ(send(EDM_GOTOLINE, c.n), c.line) << c.from << " " << c.n;
    EXPECT_EQ(send(EDM_GETFIRSTVISIBLELINE), c.first) << c.from << " " << c.n;
    EXPECT_EQ(send(EDM_GETCARETCOLUMN), 0);
  }
}

// Replacing "ne\r\ntw": CR and LF each become a break, and the tab becomes four blanks. The caret
// ends after the inserted text at offset 12, since "oX\r\nY    Z\r\n" is 2 + 2 + 6 + 2 bytes.
TEST_F(MessagesTest, ReplaceSelNormalisesTheTextItInserts) {
  load("one\ntwo\nthree");
  send(EDM_REPLACESEL, ptr("ignored"), 0);
  EXPECT_EQ(text(), "one\r\ntwo\r\nthree") << "nothing without a selection";
  send(EDM_SETSEL, 1, 7);  // "ne\r\ntw"
  send(EDM_REPLACESEL, ptr("X\rY\tZ\n"), 1);
  EXPECT_EQ(text(), "oX\r\nY    Z\r\no\r\nthree");
  EXPECT_EQ(send(EDM_GETLINECOUNT), 4);
  EXPECT_EQ(send(EDM_GETCARETOFFSET), 12);
  EXPECT_EQ(send(EDM_GETSELLENGTH), 0);
  EXPECT_EQ(send(EDM_GETMODIFY), -1);
}

// "ab\r\ncd" is 6 bytes; a size of 5 copies nothing, and 6 copies the text with no terminator
// written.
TEST_F(MessagesTest, GetTextCopiesOnlyIntoABufferOfTheExactLength) {
  load("ab\ncd");
  std::string buffer(10, '.');
  send(EDM_GETTEXT, ptr(buffer.data()), 5);
  EXPECT_EQ(buffer, "..........");
  send(EDM_GETTEXT, ptr(buffer.data()), 6);
  EXPECT_EQ(buffer, "ab\r\ncd....");
}

// WM_COPY copies only a selection, while EDM_COPY copies the whole text. A cut whose copy fails
// keeps the text. The 11-byte clipboard ends in a NUL: CR, LF and "\r\r\n" each give one break,
// and the tab with the NUL leave five blanks. The text after the clear is 23 bytes.
TEST_F(MessagesTest, ClipboardCopyCutPasteAndDelete) {
  load("alpha\nbeta\ngamma");
  send(WM_COPY);
  EXPECT_EQ(host.clipboard, std::nullopt) << "WM_COPY needs a selection";
  send(EDM_COPY);
  EXPECT_EQ(host.clipboard, "alpha\r\nbeta\r\ngamma");

  send(EDM_SETSEL, 2, 9);  // "pha\r\nbe"
  host.clipboardOpens = false;
  send(WM_CUT);
  EXPECT_EQ(text(), "alpha\r\nbeta\r\ngamma") << "text that could not be copied is kept";
  host.clipboardOpens = true;
  send(WM_CUT);
  EXPECT_EQ(host.clipboard, "pha\r\nbe");
  EXPECT_EQ(text(), "alta\r\ngamma");

  host.clipboard = std::string("1\r2\n3\r\r\n4\t\0", 11);
  send(EDM_SETCARETOFFSET, 2);
  send(WM_PASTE);
  EXPECT_EQ(text(), "al1\r\n2\r\n3\r\n4     ta\r\ngamma");
  EXPECT_EQ(send(EDM_GETLINECOUNT), 5);

  send(EDM_SETSEL, 0, 3);
  send(WM_CLEAR);
  EXPECT_EQ(text(), "\r\n2\r\n3\r\n4     ta\r\ngamma");
  send(EDM_DELETESEL, 0, 0);
  EXPECT_EQ(send(EDM_GETTEXTLENGTH), 23) << "nothing selected, nothing deleted";
  send(EDM_DELETESEL, 1, 0);
  EXPECT_EQ(send(EDM_GETTEXTLENGTH), 0);
  EXPECT_EQ(send(EDM_GETMODIFY), -1);
}

// lParam 0 means the caret line, and a line past the text is ignored. EDM_GETBOOKMARK returns -1
// for a marked line and 0 otherwise.
TEST_F(MessagesTest, BookmarksToggleCountAndMoveWithTheirLines) {
  loadLines(30);
  send(EDM_SETCARETLINE, 4);
  send(EDM_TOGGLEBOOKMARK, 0, 0);  // 0: the caret line
  send(EDM_TOGGLEBOOKMARK, 0, 12);
  send(EDM_TOGGLEBOOKMARK, 0, 25);
  send(EDM_TOGGLEBOOKMARK, 0, 99);  // outside the text: ignored
  EXPECT_EQ(send(EDM_GETBOOKMARKCOUNT), 3);
  EXPECT_EQ(send(EDM_GETBOOKMARK, 0, 12), -1);
  EXPECT_EQ(send(EDM_GETBOOKMARK, 0, 99), 0);

  // Two lines inserted at the start of line 12 push its mark to 14.
  send(EDM_GOTOLINE, 13);
  send(EDM_SETSEL, send(EDM_GETCARETOFFSET), send(EDM_GETCARETOFFSET) + 1);
  send(EDM_REPLACESEL, ptr("a\nb\nl"));
  EXPECT_EQ(send(EDM_GETBOOKMARK, 0, 12), 0);
  EXPECT_EQ(send(EDM_GETBOOKMARK, 0, 14), -1);

  struct Case { uint32_t msg; intptr_t start; intptr_t line; bool beep; };
  const Case cases[] = {
      {EDM_NEXTBOOKMARK, 5, 14, false}, {EDM_NEXTBOOKMARK, 14, 27, false}, {EDM_NEXTBOOKMARK, 27, 4, true},
      {EDM_PREVBOOKMARK, 14, 4, false}, {EDM_PREVBOOKMARK, 4, 27, true},
  };
  // Next and previous look strictly past the start line. From 27 the next mark wraps to 4 with a
  // beep, and from 4 the previous one wraps to 27, also with a beep. There are now 32 lines, so
  // the top line is at most 22.
  for (const auto& c : cases) {
    host.log.clear();
    send(c.msg, 0, c.start);
    EXPECT_EQ(send(EDM_GETCARETLINE), c.line) << c.start;
    EXPECT_EQ(send(EDM_GETFIRSTVISIBLELINE), std::min<intptr_t>(c.line, 22)) << c.start;
    EXPECT_EQ(host.take({"beep"}).size(), c.beep ? 1u : 0u) << c.start;
  }
  send(EDM_CLEARBOOKMARKS);
  EXPECT_EQ(send(EDM_GETBOOKMARKCOUNT), 0);
  send(EDM_NEXTBOOKMARK, 0, 3);
  EXPECT_EQ(send(EDM_GETCARETLINE), 27) << "no bookmark: nothing moves";
}

// Each colour is stored with lParam 0 and no repaint; lParam 1 repaints at once but takes no
// focus. Colours count up from 0x102030, so each getter must return its own setter's value.
TEST_F(MessagesTest, ColourSettersAndGettersPair) {
  const std::pair<uint32_t, uint32_t> pairs[] = {
      {EDM_SETKEYWORDCOLOUR, EDM_GETKEYWORDCOLOUR}, {EDM_SETCOMMENTCOLOUR, EDM_GETCOMMENTCOLOUR},
      {EDM_SETSTRINGCOLOUR, EDM_GETSTRINGCOLOUR},   {EDM_SETBACKCOLOUR, EDM_GETBACKCOLOUR},
      {EDM_SETTEXTCOLOUR, EDM_GETTEXTCOLOUR},       {EDM_SETTEXTBACKCOLOUR, EDM_GETTEXTBACKCOLOUR},
      {EDM_SETGRIDCOLOUR, EDM_GETGRIDCOLOUR},
  };
  EXPECT_EQ(send(EDM_GETKEYWORDCOLOUR), 0xFF0000);
  EXPECT_EQ(send(EDM_GETGRIDCOLOUR), 0xC0C0C0) << "the system button face";
  intptr_t colour = 0x102030;
  for (const auto& [set, get] : pairs) {
    send(set, ++colour, 0);
    EXPECT_EQ(host.take({"paint"}), Log{}) << set;
    send(set, colour, 1);
    EXPECT_EQ(host.take({"paint", "focus"}), Log{"paint now"}) << "refresh without focus: " << set;
  }
  colour = 0x102030;
  for (const auto& [set, get] : pairs) EXPECT_EQ(send(get), ++colour) << get;
}

// Out-of-range settings are clipped or refused. Tab width -3 becomes 0, while keyword case 9 and
// colour mode 0 leave the previous 3 and 4 in place. EDM_USERVALUE stores only with lParam 1,
// reads with 0, and starts at 0. EDM_ISKEYWORD looks up the string at lParam, ignoring case.
TEST_F(MessagesTest, SettingsAndQueries) {
  struct Case { uint32_t set, get; intptr_t value, expected; };
  const Case cases[] = {
      {EDM_SETTABWIDTH, EDM_GETTABWIDTH, 2, 2},      {EDM_SETTABWIDTH, EDM_GETTABWIDTH, -3, 0},
      {EDM_SETMARGIN, EDM_GETMARGIN, 40, 40},        {EDM_SETAUTOINDENT, EDM_GETAUTOINDENT, 0, 0},
      {EDM_SETKEYWORDCASE, EDM_GETKEYWORDCASE, 3, 3}, {EDM_SETKEYWORDCASE, EDM_GETKEYWORDCASE, 9, 3},
      {EDM_SETCOLOURMODE, EDM_GETCOLOURMODE, 4, 4},  {EDM_SETCOLOURMODE, EDM_GETCOLOURMODE, 0, 4},
      {EDM_SETGRID, EDM_GETGRID, 1, 1},              {EDM_SETSHOWWHITESPACE, EDM_GETSHOWWHITESPACE, 1, 1},
      {EDM_SETCOLOURING, EDM_GETCOLOURING, 0, 0},    {EDM_SETMODIFY, EDM_GETMODIFY, -1, -1},
  };
  for (const auto& c : cases) {
    send(c.set, c.value);
    EXPECT_EQ(send(c.get), c.expected) << c.set << " " << c.value;
  }
  EXPECT_EQ(send(EDM_USERVALUE, 77, 0), 0);
  EXPECT_EQ(send(EDM_USERVALUE, 77, 1), 77);
  EXPECT_EQ(send(EDM_USERVALUE), 77);
  host.capsLock = true;
  EXPECT_EQ(send(EDM_GETCAPSLOCK), 1);
  EXPECT_EQ(send(EDM_GETNUMLOCK), 1);
  EXPECT_EQ(send(EDM_GETSCROLLLOCK), 0);
  for (const char* word : {"function", "Text3D", "ENDIF", "ifx", "é", ""})
    EXPECT_EQ(send(EDM_ISKEYWORD, 0, ptr(word)), std::string_view(word) == "function" || std::string_view(word) == "Text3D")
        << word;
}

// Key-up and right-button messages notify the parent with codes -4, -5 and -6 and return its
// answer. WM_COMMAND goes to the parent unchanged. WM_GETDLGCODE asks for all keys only when
// lParam is nonzero.
TEST_F(MessagesTest, StandardMessagesReachTheParent) {
  host.notifyAnswer = 5;
  EXPECT_EQ(send(WM_KEYUP, 'A'), 5);
  EXPECT_EQ(send(WM_RBUTTONDOWN), 5);
  EXPECT_EQ(send(WM_RBUTTONDBLCLK), 5);
  send(WM_COMMAND, 40001, 9);
  EXPECT_EQ(host.take(), (Log{"notify -4", "notify -5", "notify -6", "parent 273 40001 9"}));
  EXPECT_EQ(send(WM_ERASEBKGND), 1);
  EXPECT_EQ(send(WM_GETDLGCODE, 0, 0), 0);
  EXPECT_EQ(send(WM_GETDLGCODE, 0, 1), DLGC_WANTALLKEYS);
}

// With zero arguments, none of these messages may reach defaultMessage; an unknown message reaches
// it exactly once.
TEST_F(MessagesTest, EveryControlMessageIsAnsweredAndOnlyOthersFallThrough) {
  for (uint32_t msg : {EDM_UNDO, EDM_REDO, EDM_GETUNDOCOUNT, EDM_GETREDOCOUNT, EDM_EMPTYUNDO, EM_CANUNDO, WM_UNDO,
                       EM_UNDO, EDM_UPPERCASE, EDM_CAPITALIZE, EDM_LOWERCASE, EDM_TOGGLECASE, EDM_SORTLINES,
                       EDM_BLOCKOP, EDM_COUNTWORDS, WM_KEYDOWN, WM_CHAR, WM_LBUTTONUP, WM_TIMER}) {
    send(msg, 0, 0);
    for (const auto& line : host.take()) EXPECT_NE(line.rfind("default", 0), 0u) << msg;
  }
  send(9999u, 0, 0);
  EXPECT_EQ(host.take(), Log{"default 9999"});
}

}  // namespace
}  // namespace vespra::editor::testing
