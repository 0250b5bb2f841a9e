// Loading files: line ends made by unix2dos/unix2mac, NUL bytes, tabs,
// colour mode from the name, missing files and files too large to hold.
#include <gtest/gtest.h>

#include "editor_fixture.h"

namespace vespra::editor::testing {
namespace {

// Unlike the fixture's load(), loadPath leaves the host log alone and passes takeFocus as lParam.
class LoadTest : public EditorTest {
 protected:
  intptr_t loadPath(const std::string& path, intptr_t takeFocus = 0) {
    return send(EDM_LOADFILE, ptr(path.c_str()), takeFocus);
  }
};

TEST_F(LoadTest, LfCrLfAndCrOnlyFilesLoadTheSameText) {
  const std::string expected = "Function main()\r\n    print \"hi\"\r\n\r\nEnd Function\r\nlast line without break";
  for (const char* name : {"lines_lf.vss", "lines_crlf.vss", "lines_cr.vss"}) {
    EXPECT_EQ(loadPath(fixturePath(name).string()), static_cast<intptr_t>(expected.size())) << name;
    EXPECT_EQ(text(), expected) << name;
    EXPECT_EQ(send(EDM_GETLINECOUNT), 5);
    EXPECT_EQ(send(EDM_GETLINELENGTH, 2), 14) << "the tab became four blanks";
    EXPECT_EQ(send(EDM_GETCOLOURMODE), 2);
    EXPECT_EQ(send(EDM_GETAUTOINDENT), 1);
    EXPECT_EQ(send(EDM_GETREADONLY), 0);
  }
}

// The text ends with a break, so the empty line after it counts: a, b, c, d, "", e, "", "" make 8
// lines.
TEST_F(LoadTest, MixedLineEndsEachBecomeOneBreak) {
  ASSERT_GT(loadPath(fixturePath("mixed_ends.txt").string()), 0);
  EXPECT_EQ(text(), "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n\r\n");
  EXPECT_EQ(send(EDM_GETLINECOUNT), 8);
}

TEST_F(LoadTest, TabWidthSetBeforeLoadingIsUsed) {
  send(EDM_SETTABWIDTH, 2);
  loadPath(fixturePath("lines_lf.vss").string());
  EXPECT_EQ(send(EDM_GETLINELENGTH, 2), 12);
}

// Loading NUL bytes turns on read-only. Focus then creates no caret, and paste, replace, clear,
// cut and delete leave the text and the modify flag as they were. Copy still puts "ab " (offsets
// 0–3) on the clipboard.
TEST_F(LoadTest, NulBytesMakeTheControlReadOnlyAndFrozen) {
  host.clipboard = "pasted";
  ASSERT_GT(loadPath(fixturePath("with_nuls.bin").string()), 0);
  // Pairs become two blanks, single NULs go (also between CR and LF).
  EXPECT_EQ(text(), "ab  cde\r\nf  g");
  EXPECT_EQ(send(EDM_GETREADONLY), 1);

  host.log.clear();
  send(WM_SETFOCUS);
  EXPECT_TRUE(host.take({"caret"}).empty()) << "a read-only control has no caret";

  send(EDM_SETSEL, 0, 3);
  send(WM_PASTE);
  send(EDM_REPLACESEL, ptr("x"), 1);
  send(WM_CLEAR);
  send(WM_CUT);
  send(EDM_DELETESEL, 1, 1);
  EXPECT_EQ(text(), "ab  cde\r\nf  g");
  EXPECT_EQ(send(EDM_GETMODIFY), 0);
  send(WM_COPY);
  EXPECT_EQ(host.clipboard, "ab ") << "copying still works";

  // Only 1344 clears it; a later clean load keeps it.
  loadPath(fixturePath("lines_lf.vss").string());
  EXPECT_EQ(send(EDM_GETREADONLY), 1);
}

// Colour mode 4 is set before each load, so each row shows the name overriding it. Matching
// ignores case. ".rc" and the dotless "vss" give mode 1. Auto-indent follows mode 2 only.
TEST_F(LoadTest, ColourModeAndAutoIndentFollowTheName) {
  const std::pair<const char*, int> cases[] = {
      {"a.VsS", 2}, {"b.vsc", 2}, {"c.TXT", 1}, {"d.htm", 3}, {"e.Html", 3}, {"f.rc", 1}, {"vss", 1},
  };
  for (const auto& [name, mode] : cases) {
    send(EDM_SETCOLOURMODE, 4);
    ASSERT_EQ(loadPath(writeTemp(name, "x").string()), 1) << name;
    EXPECT_EQ(send(EDM_GETCOLOURMODE), mode) << name;
    EXPECT_EQ(send(EDM_GETAUTOINDENT), mode == 2 ? 1 : 0) << name;
  }
}

// "real" is loaded before each bad path, so the empty one-line text with the caret at 0 comes from
// the failed load itself. Both a missing file and a directory return -1.
TEST_F(LoadTest, MissingOrUnreadablePathsReturnMinusOneAndLeaveAnEmptyText) {
  const std::string real = writeTemp("real.txt", "one\ntwo").string();
  const std::string cases[] = {real + ".missing", std::filesystem::path(real).parent_path().string()};
  for (const auto& path : cases) {
    ASSERT_EQ(loadPath(real), 8);
    EXPECT_EQ(loadPath(path), -1) << path;
    EXPECT_EQ(send(EDM_GETTEXTLENGTH), 0);
    EXPECT_EQ(send(EDM_GETLINECOUNT), 1);
    EXPECT_EQ(send(EDM_GETCARETOFFSET), 0);
  }
  // "one\r\ntwo" is 8 bytes, the same as the first load.
  EXPECT_EQ(loadPath(real + "/"), 8) << "a trailing separator is ignored";
}

// Loading resets the caret line, the first visible line and the modify flag. With takeFocus 1 the
// host sees, in this order, an immediate paint, parent message 1624 with 0 and 1, and focus.
TEST_F(LoadTest, LoadResetsCaretUndoStateAndRefreshes) {
  loadLines(40);
  send(EDM_GOTOLINE, 30);
  send(EDM_SETMODIFY, -1);
  host.log.clear();
  EXPECT_EQ(loadPath(fixturePath("lines_lf.vss").string(), 1), 72);
  EXPECT_EQ(send(EDM_GETCARETLINE), 0);
  EXPECT_EQ(send(EDM_GETFIRSTVISIBLELINE), 0);
  EXPECT_EQ(send(EDM_GETMODIFY), 0);
  EXPECT_EQ(host.take({"paint", "parent", "focus"}),
            (std::vector<std::string>{"paint now", "parent 1624 0 1", "focus"}));
}

// An empty path is not an error: it returns 0 and leaves mode 1 with auto-indent off.
TEST_F(LoadTest, EmptyPathGivesAnEmptyPlainText) {
  loadLines(3);
  EXPECT_EQ(send(EDM_LOADFILE, ptr("")), 0);
  EXPECT_EQ(send(EDM_GETTEXTLENGTH), 0);
  EXPECT_EQ(send(EDM_GETCOLOURMODE), 1);
  EXPECT_EQ(send(EDM_GETAUTOINDENT), 0);
}

// make(16) replaces the editor with a 16-byte limit. "0123456789abc\n\n" is 15 bytes, but its two
// LFs become CR LF, giving 17, so it is refused; 14 bytes give exactly 16. "fits.txt" is loaded
// before each row so that a refusal visibly empties the text.
TEST_F(LoadTest, TextTooLargeForTheStoreIsRefusedNotTruncated) {
  make(16);
  // 16 bytes fit exactly; 17 do not; 15 bytes whose LFs grow to 17 do not.
  const std::pair<std::string, intptr_t> cases[] = {
      {"0123456789abcdef", 16},
      {"0123456789abcdefg", -1},
      {"0123456789abc\n\n", -1},
      {"0123456789ab\n\n", 16},
  };
  for (const auto& [bytes, result] : cases) {
    loadPath(writeTemp("fits.txt", "x").string());
    EXPECT_EQ(loadPath(writeTemp("big.txt", bytes).string()), result) << bytes;
    EXPECT_EQ(send(EDM_GETTEXTLENGTH), result < 0 ? 0 : result);
  }
  // Edits cannot push it past the limit either.
  host.clipboard = "more";
  // The text is already at 16 bytes, so pasting "more" beeps and the length stays the same.
  send(WM_PASTE);
  EXPECT_EQ(send(EDM_GETTEXTLENGTH), 16);
  EXPECT_FALSE(host.take({"beep"}).empty());
}

}  // namespace
}  // namespace vespra::editor::testing
