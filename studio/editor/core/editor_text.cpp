// Loading, the editing primitives, replacing, deleting and the clipboard.
// Every text that comes in through a message is normalised before it
// reaches the document, and every change goes through insertAtCaret and
// eraseRange, which the document records.
#include <algorithm>
#include <new>
#include <optional>

#include "editor.h"
#include "file_reader.h"
#include "text_normalise.h"

namespace vespra::editor {

intptr_t Editor::loadFile(const char* path, bool takeFocus) {
  try {
    // reset can run out of memory; the control then reports it and loads nothing.
    store_.reset();
  } catch (const std::bad_alloc&) {
    notifyOutOfMemory();
    return -1;
  }
  s_.caret = s_.selStart = s_.selEnd = {};
  s_.firstVisibleLine = 0;
  doc_.history().clear();

  const std::string_view p = path != nullptr ? path : "";
  if (!p.empty()) {
    std::string raw;
    // A file that cannot be read leaves the text empty, and -1 is returned.
    if (readWholeFile(p, store_.maxLength(), raw) != ReadResult::Ok) return -1;
    // The check runs before normalising, which turns NULs into blanks, so a file containing a NUL
    // opens read-only.
    const bool hadNul = raw.find('\0') != std::string::npos;
    // Line breaks and tabs can make the text longer than the file.
    const auto text = normaliseText(raw, {.tabWidth = s_.tabWidth,
                                          .nuls = NulHandling::PairsToBlanks,
                                          .collapseCrCrLf = false,
                                          .maxLength = store_.maxLength()});
    if (!text) return -1;
    // The raw bytes are freed before the insert.
    raw = {};
    if (hadNul) setReadOnly(true);
    try {
      doc_.insert({0, 0}, *text, Action::None);
    } catch (const std::bad_alloc&) {
      // A failed insert leaves an empty store rather than part of the file.
      store_.reset();
      notifyOutOfMemory();
      return -1;
    }
  }
  // An empty path also gets a colour mode; only Script turns automatic indent on.
  s_.colourMode = colourModeForPath(p);
  s_.autoIndent = s_.colourMode == ColourMode::Script;
  s_.desiredColumn = 0;
  s_.caret = {};
  doc_.modified = 0;
  // Cleared again after the insert, so the loaded text is not a step that undo could take back.
  doc_.history().clear();
  deselect();
  s_.paintMode = PaintMode::Everything;
  refresh(takeFocus);
  return store_.length();
}

void Editor::setReadOnly(bool on) {
  s_.readOnly = on;
  // Only switching read-only on destroys the caret; switching it off creates no caret here.
  if (on && s_.caretCreated) {
    host_.hideCaret();
    host_.destroyCaret();
    s_.caretCreated = false;
  }
  s_.cursorShown = on ? TextCursor::Arrow : TextCursor::IBeam;
  host_.setTextCursor(s_.cursorShown);
}

void Editor::invalidate(bool now) {
  s_.paintPending = true;
  host_.invalidate(now);
}

// One row is enough only when nothing else waits to be painted.
void Editor::requestCaretLinePaint() {
  s_.paintMode = s_.paintPending ? PaintMode::Everything : PaintMode::CaretLine;
}

bool Editor::insertAtCaret(std::string_view normalised, bool moveCaret, Action action) {
  const Position at = s_.caret;
  const auto end = doc_.insert(at, normalised, action);
  // A missing end position means nothing was inserted, and the caller gets false.
  if (!end) {
    host_.beep();  // the text would outgrow the store
    return false;
  }
  if (moveCaret) {
    s_.caret = *end;
    deselect();
  }
  // A recorded edit that stays on one line repaints only that row; unrecorded inserts and edits
  // that span lines repaint everything.
  if (action != Action::None && end->line == at.line)
    requestCaretLinePaint();
  else
    s_.paintMode = PaintMode::Everything;
  s_.desiredColumn = s_.caret.column;
  return true;
}

bool Editor::eraseRange(Position from, Position to, Action action) {
  from = store_.clip(from);
  to = store_.clip(to);
  // The two ends may come in either order; the caret lands on the earlier one, where the text
  // closes up.
  if (store_.offsetOf(to) < store_.offsetOf(from)) std::swap(from, to);
  if (!doc_.erase(from, to, action)) return false;
  s_.caret = from;
  if (action != Action::None && from.line == to.line)
    requestCaretLinePaint();
  else
    s_.paintMode = PaintMode::Everything;
  return true;
}

bool Editor::deleteSelection(Action action) {
  if (!hasSelection()) return false;
  Position from = s_.selStart, to = s_.selEnd;
  if (store_.offsetOf(to) < store_.offsetOf(from)) std::swap(from, to);
  // Measured before erasing, because the offsets change afterwards.
  const bool wholeText = store_.offsetOf(from) == 0 && store_.offsetOf(to) == store_.length();
  eraseRange(from, to, action);
  if (wholeText) store_.clearBookmarks();
  deselect();
  return true;
}

intptr_t Editor::replaceSelection(const char* text, bool refreshWithFocus) {
  // Returns 0 in every case; read-only text, a null text or the lack of a selection change
  // nothing.
  if (s_.readOnly) return 0;
  if (text != nullptr && hasSelection()) {
    const auto t = normaliseText(text, {.tabWidth = s_.tabWidth, .maxLength = store_.maxLength()});
    // Only the growth has to fit: a 10-byte text over a 4-byte selection needs room for 6 more
    // bytes, and a shorter text needs none.
    if (t && store_.fits(t->size() > selectionLength() ? t->size() - selectionLength() : 0)) {
      deleteSelection(Action::Delete);
      // The deletion and the insertion become one undo step.
      if (insertAtCaret(*t, true, Action::Replace)) doc_.groupWithPrevious();
    } else {
      host_.beep();
    }
  }
  showCaretLine();
  if (refreshWithFocus) refresh(true);
  return 0;
}

bool Editor::copySelection(bool wholeTextWhenNone) {
  // getText is given false only when nothing is selected and wholeTextWhenNone is set; an empty
  // result leaves the clipboard untouched and returns false.
  const std::string text = getText(hasSelection() || !wholeTextWhenNone);
  if (text.empty()) return false;
  return host_.setClipboardText(text);
}

void Editor::cut() {
  if (s_.readOnly || !hasSelection()) return;
  // Text that did not reach the clipboard is not deleted.
  if (!copySelection(false)) return;
  deleteSelection(Action::Cut);
  showCaretLine();
  refresh(true);
}

void Editor::paste() {
  if (s_.readOnly) return;
  const std::optional<std::string> clip = host_.clipboardText();
  if (!clip) return;
  // Every line end, a lone CR included, becomes CR LF like any other text
  // entering the store.
  const auto t = normaliseText(*clip, {.tabWidth = s_.tabWidth,
                                       .nuls = NulHandling::EachToBlank,
                                       .collapseCrCrLf = true,
                                       .maxLength = store_.maxLength()});
  // The size is checked before anything is deleted, so a paste that does not fit leaves the
  // selection in place.
  const uint32_t freed = selectionLength();
  if (!t || !store_.fits(t->size() > freed ? t->size() - freed : 0)) {
    host_.beep();
    return;
  }
  if (hasSelection()) {
    deleteSelection(Action::Delete);
    if (insertAtCaret(*t, true, Action::PasteOver)) doc_.groupWithPrevious();
  } else {
    insertAtCaret(*t, true, Action::Paste);
  }
  s_.paintMode = PaintMode::Everything;
  showCaretLine();
  refresh(true);
}

void Editor::clearSelection(bool wholeText, bool refreshWithFocus) {
  if (s_.readOnly) return;
  // With wholeText, the selection first spans everything from {0, 0} to the end of the last line.
  if (wholeText) {
    s_.selStart = {0, 0};
    s_.selEnd = {store_.lineLength(store_.lastLine()), store_.lastLine()};
    // Deleting the whole text clears every bookmark, an empty text's too.
    store_.clearBookmarks();
  }
  deleteSelection(Action::Delete);
  deselect();
  showCaretLine();
  if (refreshWithFocus) refresh(true);
}

}  // namespace vespra::editor
