// The keyboard: characters (WM_CHAR) and keys (WM_KEYDOWN).
#include <algorithm>
#include <array>
#include <string>

#include "editor.h"
#include "text_case.h"

namespace vespra::editor {

namespace {

// substr clips to the string's length, so a string shorter than the prefix simply compares
// unequal.
bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool endsWith(std::string_view s, std::string_view p) { return s.size() >= p.size() && s.substr(s.size() - p.size()) == p; }

// A line after which Enter indents one step further.
bool opensBlock(std::string_view line) {
  // Only spaces are trimmed, and the comparison ignores case. For example, "  If x Then  " becomes
  // "IF X THEN" and matches. An all-space line never opens a block.
  const size_t a = line.find_first_not_of(' ');
  if (a == std::string_view::npos) return false;
  // a is a real index here, so find_last_not_of also finds a space-free byte. The slice runs from
  // the first to the last non-space byte inclusive.
  std::string t(line.substr(a, line.find_last_not_of(' ') - a + 1));
  toUpper(t);
  static constexpr std::array<std::string_view, 19> kOpeners = {
      "FUNCTION ", "TYPE ", "CLASS ", "ABSTRACT CLASS ", "FINAL CLASS ", "PRIVATE", "PROTECTED",
      "PUBLIC",    "IMPLEMENT ", "METHOD ", "NAMESPACE ", "SCOPE ", "WITH ", "ELSEIF ", "WHILE ",
      "SELECT ",   "CASE ", "DO ", "FOR ",
  };
  // Openers written with a trailing space need something after the keyword, because the trailing
  // spaces were trimmed: "FOR" alone does not match, "FOR I" does. "PRIVATE", "PROTECTED" and
  // "PUBLIC" have no space and match as bare prefixes.
  for (auto p : kOpeners)
    if (startsWith(t, p)) return true;
  // A one-line "IF a THEN b" does not end with THEN and so does not indent.
  if (startsWith(t, "IF ") && endsWith(t, " THEN")) return true;
  // These keywords count only as the whole line, so "ELSE x" does not indent here.
  for (auto w : {"ELSE", "DO", "TRY", "CATCH", "FINALLY", "PREPARE"})
    if (t == w) return true;
  return false;
}

}  // namespace

// WM_CHAR delivers Ctrl+A, C, V, X, Y and Z as the codes 1, 3, 22, 24, 25 and 26. They become
// shortcuts only while ctrlKeys is set.
void Editor::onChar(intptr_t code) {
  // The paint mode is reset first, so a one-line scroll mode left by the last key cannot apply to
  // a repaint after typing.
  s_.paintMode = PaintMode::Everything;
  const bool ctrl = host_.isKeyHeld(HeldKey::Control);
  if (s_.ctrlKeys && ctrl) {
    switch (code) {
      // Select-all goes through EM_SETSEL, so the start of 0 also brings the repaint.
      case 1: send(EM_SETSEL, 0, -1); return;
      case 3: copySelection(true); return;
      case 22: paste(); return;
      case 24: cut(); return;
      case 25: redo(); refresh(true); return;
      case 26: undo(); refresh(true); return;
      case 127: return;
      default: break;
    }
  } else if (code == 127 && ctrl) {
    return;  // Ctrl+Backspace is a key, not a character
  }
  // Escape reaches the parent as IDCANCEL even in a read-only control.
  if (code == 27) {
    host_.sendParent(WM_COMMAND, IDCANCEL, host_.window());
    return;
  }
  if (s_.readOnly) return;
  // typeTab does its own caret update and refresh, so it skips the common tail below.
  if (code == 9) {
    typeTab();
    return;
  }
  // Other control codes are ignored here, including 8 for Backspace, which onKeyDown handles as
  // VK_BACK.
  if (code == 13)
    typeEnter();
  else if (code >= 32 && code <= 255)
    typeCharacter(static_cast<char>(code));
  else
    return;
  deselect();
  s_.caret = store_.clip(s_.caret);
  // desiredColumn follows the typed position, so a later Up or Down returns to this column.
  s_.desiredColumn = s_.caret.column;
  showCaretLine();
  refresh(true);
}

// The line break is CR LF, the pair that typeTab looks for to detect a multi-line selection.
void Editor::typeEnter() {
  std::string text = "\r\n";
  if (s_.autoIndent) {
    // The caret line is read before anything is inserted, and the whole text is built while this
    // view of the store is still current.
    const std::string_view line = store_.bytes(store_.lineStart(s_.caret.line), store_.lineEnd(s_.caret.line));
    // Copied spaces never reach past the caret. For line "    IF a THEN" with the caret at column
    // 2 and tab width 4, lead is 2, and opensBlock adds 4 for "\r\n" plus 6 spaces. opensBlock
    // judges the whole line, including the part after the caret.
    const size_t lead = std::min<size_t>(line.find_first_not_of(' ') == std::string_view::npos
                                             ? line.size()
                                             : line.find_first_not_of(' '),
                                         static_cast<size_t>(s_.caret.column));
    text.append(lead, ' ');
    if (opensBlock(line)) text.append(static_cast<size_t>(std::max(0, s_.tabWidth)), ' ');
  }
  // A selection is not replaced; it is dropped afterwards.
  insertAtCaret(text, true, Action::NewLine);
}

// A selection containing a CR is block-indented or outdented as lines. A selection inside one line
// is replaced by spaces to the next tab stop.
void Editor::typeTab() {
  const int32_t tw = s_.tabWidth;
  const bool shift = host_.isKeyHeld(HeldKey::Shift);
  if (hasSelection()) {
    uint32_t a = store_.offsetOf(s_.selStart), b = store_.offsetOf(s_.selEnd);
    if (a > b) std::swap(a, b);
    if (store_.bytes(a, b).find('\r') != std::string_view::npos) {
      lineOperation(shift ? 3 : 2, 0);
      return;
    }
  }
  // With no width a tab has nothing to insert or remove.
  if (tw > 0) {
    // This counts the spaces to the next tab stop. With width 4 and the caret at column 6, that is
    // 2 spaces, ending at column 8.
    const auto n = static_cast<size_t>(tw - s_.caret.column % tw);
    if (hasSelection()) {
      deleteSelection(Action::Delete);
      // The width is computed again because deleteSelection has moved the caret to the selection's
      // start, which makes n stale.
      if (insertAtCaret(std::string(static_cast<size_t>(tw - s_.caret.column % tw), ' '), true, Action::Tab))
        doc_.groupWithPrevious();
    } else if (!shift) {
      insertAtCaret(std::string(n, ' '), true, Action::Tab);
    } else if (s_.caret.column >= tw) {
      // Shift+Tab steps back to the previous tab stop. From column 6 with width 4 it removes 2
      // columns, and from column 8 it removes a full 4. Columns below the width do nothing.
      const int32_t k = s_.caret.column % tw == 0 ? tw : s_.caret.column % tw;
      const uint32_t at = store_.offsetOf(s_.caret);
      const std::string_view before = store_.bytes(at - static_cast<uint32_t>(k), at);
      // Only pure spaces are removed, so text before the caret is never eaten.
      if (before.find_first_not_of(' ') == std::string_view::npos)
        eraseRange({s_.caret.column - k, s_.caret.line}, s_.caret, Action::Delete);
    }
  }
  s_.desiredColumn = s_.caret.column;
  showCaretLine();
  refresh(true);
}

// Replacing a selection and overwriting a character each give two records grouped as one undo
// step. At or past the line end, overwrite only inserts.
void Editor::typeCharacter(char c) {
  const std::string_view one(&c, 1);
  if (hasSelection()) {
    deleteSelection(Action::Delete);
    refresh(false);
    if (insertAtCaret(one, false, Action::InputAndReplace)) doc_.groupWithPrevious();
  } else if (!s_.overwrite) {
    insertAtCaret(one, false, Action::InputText);
  } else if (s_.caret.column < store_.lineLength(s_.caret.line)) {
    eraseRange(s_.caret, {s_.caret.column + 1, s_.caret.line}, Action::Delete);
    if (insertAtCaret(one, false, Action::InputAndReplace)) doc_.groupWithPrevious();
  } else {
    insertAtCaret(one, false, Action::InputAndReplace);
  }
  // insertAtCaret was told not to move the caret, so the column is advanced here. onChar then
  // clips the caret.
  s_.caret.column += 1;
}

// For example, in "foo  bar" with the caret at column 5, the loops skip two spaces to 3 and "foo"
// to 0. At column 0 the caret goes to the end of the previous line.
Position Editor::wordLeft() const {
  const Position c = s_.caret;
  if (c.column == 0) return c.line == 0 ? c : Position{store_.lineLength(c.line - 1), c.line - 1};
  const std::string_view line = store_.bytes(store_.lineStart(c.line), store_.lineEnd(c.line));
  // The caret may stand past the line's end, so the scan starts no further than the last byte.
  int32_t i = std::min<int32_t>(c.column, static_cast<int32_t>(line.size()));
  while (i > 0 && line[static_cast<size_t>(i - 1)] == ' ') --i;
  while (i > 0 && line[static_cast<size_t>(i - 1)] != ' ') --i;
  return {i, c.line};
}

Position Editor::wordRight() const {
  const Position c = s_.caret;
  const int32_t len = store_.lineLength(c.line);
  // On the last line, Ctrl+Right goes straight to the line's end without stepping over words.
  if (c.line == store_.lastLine()) return {len, c.line};
  if (c.column >= len) return {0, c.line + 1};
  const std::string_view line = store_.bytes(store_.lineStart(c.line), store_.lineEnd(c.line));
  // The scan starts one past the caret, so the caret always advances. For "foo  bar" from column
  // 0, the non-space skip reaches 3 and the space skip reaches 5.
  auto i = static_cast<size_t>(c.column) + 1;
  while (i < line.size() && line[i] != ' ') ++i;
  while (i < line.size() && line[i] == ' ') ++i;
  return {static_cast<int32_t>(i), c.line};
}

// Up, Down, Page Up and Page Down: a caret outside the view first comes to
// its nearest visible row; the column returns towards desiredColumn.
void Editor::moveVertically(int32_t lines, bool page) {
  const int32_t last = store_.lastLine();
  const int32_t lowest = std::min(last, s_.firstVisibleLine + s_.visibleLines - 1);
  s_.caret.line = std::clamp(s_.caret.line, s_.firstVisibleLine, std::max(s_.firstVisibleLine, lowest));
  s_.caret = store_.clip(s_.caret);
  const int32_t target = std::clamp(s_.caret.line + lines, 0, last);
  int32_t column = s_.caret.column;
  // The column only grows back towards desiredColumn and is capped by the target line's length.
  // With desiredColumn 12, the caret at column 3 and a target 20 bytes long, the column becomes
  // 12.
  if (column < s_.desiredColumn) column = std::min(store_.lineLength(target), s_.desiredColumn);
  const bool shift = host_.isKeyHeld(HeldKey::Shift);
  if (page) {
    const int32_t bottom = std::max(0, last - s_.visibleLines + 1);
    // A page moves the view by the same amount as the caret, clamped so the last line can end the
    // view but never scroll above it.
    s_.firstVisibleLine = std::clamp(s_.firstVisibleLine + lines, 0, bottom);
  }
  const int32_t firstBefore = s_.firstVisibleLine;
  const bool selectedBefore = hasSelection();
  moveCaret(column, target);
  if (page && !shift) invalidate(false);
  // A one-line scroll with nothing selected moves the picture by one line.
  if (!page && !shift && s_.autoScrollTimer == 0 && !selectedBefore && !hasSelection()) {
    if (s_.firstVisibleLine == firstBefore + 1) s_.paintMode = PaintMode::ViewUpOneLine;
    if (s_.firstVisibleLine == firstBefore - 1) s_.paintMode = PaintMode::ViewDownOneLine;
  }
}

void Editor::afterEdit() {
  s_.caret = store_.clip(s_.caret);
  const int32_t c = s_.caret.column;
  // The view keeps 10 columns of slack around the caret. With hScroll 8, the caret at column 3
  // gives hScroll 0. With 80 visible columns, column 100 gives 30.
  if (c < s_.hScroll || c > s_.hScroll + s_.visibleColumns)
    setHScroll(c < s_.hScroll ? std::max(0, c - 10) : c - s_.visibleColumns + 10);
  updateScrollBars();
  invalidate(false);
  placeCaret();
  // The parent is told of a change after every Insert, Delete and Backspace key, even in a
  // read-only control or when nothing was removed.
  host_.sendParent(EDM_NOTIFY_CHANGED, 0, 1);
}

void Editor::keyDelete() {
  const Position c = s_.caret;
  if (hasSelection()) {
    // Shift+Delete on a selection cuts it to the clipboard instead of discarding it.
    if (host_.isKeyHeld(HeldKey::Shift))
      cut();
    else
      clearSelection(false, true);
    return;
  }
  const int32_t len = store_.lineLength(c.line);
  if (c.column < len) {
    eraseRange(c, {c.column + 1, c.line}, Action::Delete);
  } else if (c.line < store_.lastLine()) {
    // At a line's end, deleting up to column 0 of the next line removes the break and joins the
    // two lines.
    eraseRange(c, {0, c.line + 1}, Action::Delete);
    showCaretLine();
    s_.paintMode = PaintMode::Everything;
  } else {
    // At the very end of the text there is nothing to delete, and the last line's bookmark is
    // cleared.
    host_.beep();
    store_.setBookmark(c.line, false);
  }
}

void Editor::keyBackspace() {
  const Position c = s_.caret;
  if (hasSelection()) {
    clearSelection(false, true);
    return;
  }
  if (c.column == 0 && c.line == 0) {
    host_.beep();
    if (store_.lineLength(0) == 0) store_.setBookmark(0, false);
  } else if (c.column == 0) {
    // The caret line goes with its bookmark; the line above keeps its own.
    const bool above = store_.hasBookmark(c.line - 1);
    eraseRange({store_.lineLength(c.line - 1), c.line - 1}, c, Action::Backspace);
    // After the erase, the caret stands on the joined line, which takes over the bookmark state of
    // the line above.
    store_.setBookmark(s_.caret.line, above);
  } else {
    eraseRange({c.column - 1, c.line}, c, Action::Backspace);
  }
  deselect();
  showCaretLine();
}

void Editor::keyCtrlBackspace() {
  if (hasSelection()) {
    clearSelection(false, true);
    return;
  }
  if (s_.caret.column == 0 && s_.caret.line == 0) {
    host_.beep();
    if (store_.lineLength(0) == 0) store_.setBookmark(0, false);
    return;
  }
  // At column 0, wordLeft returns the end of the line above, so this also joins the lines.
  eraseRange(wordLeft(), s_.caret, Action::Delete);
  deselect();
  showCaretLine();
}

void Editor::onKeyDown(intptr_t key) {
  s_.paintMode = PaintMode::Everything;
  const bool ctrl = host_.isKeyHeld(HeldKey::Control), shift = host_.isKeyHeld(HeldKey::Shift);
  const Position c = s_.caret;
  const int32_t last = store_.lastLine();
  const bool navigation = key == VK_HOME || key == VK_END || key == VK_PRIOR || key == VK_NEXT || key == VK_LEFT ||
                          key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
  // With Scroll Lock on, the navigation keys scroll the view and leave the caret where it is.
  if (navigation && s_.scrollLock) {
    switch (key) {
      case VK_HOME: vScroll(SB_TOP, 0); break;
      case VK_END: vScroll(SB_BOTTOM, 0); break;
      case VK_PRIOR: vScroll(SB_PAGEUP, 0); break;
      case VK_NEXT: vScroll(SB_PAGEDOWN, 0); break;
      case VK_LEFT: hScroll(SB_LINELEFT, 0); break;
      case VK_RIGHT: hScroll(SB_LINERIGHT, 0); break;
      case VK_UP: vScroll(SB_LINEUP, 0); break;
      case VK_DOWN: vScroll(SB_LINEDOWN, 0); break;
    }
    return;
  }
  switch (key) {
    case VK_HOME:
      // Ctrl+Home leaves desiredColumn unchanged. Plain Home skips the move when the caret is
      // already at the text's start.
      if (ctrl) {
        moveCaret(0, 0);
      } else if (c.column != 0 || c.line != 0) {
        s_.desiredColumn = 0;
        moveCaret(0, c.line);
      }
      return;
    case VK_END:
      if (ctrl)
        moveCaret(store_.lineLength(last), last);
      else if (c.line != last || c.column != store_.lineLength(last))
        moveCaret(store_.lineLength(c.line), c.line);
      return;
    case VK_PRIOR:
      if (ctrl)
        moveCaret(c.column, 0);
      else
        moveVertically(-std::max(1, s_.visibleLines - 1), true);
      return;
    case VK_NEXT:
      if (ctrl)
        moveCaret(c.column, last);
      else if (c.line != last)
        moveVertically(std::max(1, s_.visibleLines - 1), true);
      return;
    case VK_LEFT: {
      Position p = c;
      if (ctrl) {
        p = wordLeft();
      } else if (c.column > 0) {
        p.column = c.column - 1;
      } else if (c.line > 0) {
        p = {store_.lineLength(c.line - 1), c.line - 1};
      }
      // At the edges nothing moves and the caret is left alone. With Ctrl, moveCaret runs even
      // when the caret stays in place.
      if (p == c && !ctrl) return;
      s_.desiredColumn = p.column;
      moveCaret(p.column, p.line);
      return;
    }
    case VK_RIGHT: {
      Position p = c;
      if (ctrl) {
        p = wordRight();
      } else if (c.column < store_.lineLength(c.line)) {
        p.column = c.column + 1;
      } else if (c.line < last) {
        p = {0, c.line + 1};
      }
      if (p == c && !ctrl) return;
      s_.desiredColumn = p.column;
      moveCaret(p.column, p.line);
      return;
    }
    case VK_UP:
      if (c.line > 0) moveVertically(-1, false);
      return;
    case VK_DOWN:
      if (c.line < last) moveVertically(1, false);
      return;
    // Ctrl+Insert copies, Shift+Insert pastes, and plain Insert toggles overwrite. afterEdit
    // follows in all three cases.
    case VK_INSERT:
      if (ctrl) {
        copySelection(true);
      } else if (shift) {
        paste();
      } else if (!s_.readOnly) {
        s_.overwrite = !s_.overwrite;
        if (s_.caretCreated) makeCaret();
      }
      afterEdit();
      return;
    case VK_DELETE:
      if (!s_.readOnly) keyDelete();
      afterEdit();
      return;
    case VK_BACK:
      if (!s_.readOnly) {
        if (ctrl)
          keyCtrlBackspace();
        else
          keyBackspace();
      }
      afterEdit();
      return;
    case VK_F2:
      // Ctrl+F2 toggles the caret line's bookmark, F2 finds the next one, and Shift+F2 the
      // previous one.
      if (!s_.ctrlKeys) return;
      if (ctrl)
        toggleBookmark(0);
      else
        gotoBookmark(0, !shift);
      return;
    case VK_CAPITAL:
    // The control keeps no Caps Lock or Num Lock state and only tells the parent.
    case VK_NUMLOCK: host_.sendParent(EDM_NOTIFY_CHANGED, 0, 1); return;
    case VK_SCROLL:
      // The key toggles the lock, so its state is read again for the Scroll Lock test at the top
      // of this method.
      s_.scrollLock = host_.isLockOn(LockKey::ScrollLock);
      showCaretLine();
      refresh(true);
      return;
    default: return;
  }
}

}  // namespace vespra::editor
