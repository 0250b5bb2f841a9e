// Undo and redo: the document's records replayed through the store without
// recording, with the caret and selection each step leaves behind.
#include <algorithm>

#include "editor.h"

namespace vespra::editor {

namespace {
bool isReplaceAll(const UndoRecord& r) { return r.action == static_cast<int32_t>(Action::ReplaceAll); }
}  // namespace

// Puts the caret back on a remembered line and column. The line is clipped into the document and
// the column is cut to that line's length, so column 40 on a 12-character line becomes 12. Any
// selection is dropped.
void Editor::restoreCaretLine(int32_t line, int32_t column) {
  const int32_t l = store_.clipLine(line);
  s_.caret = {std::min(column, store_.lineLength(l)), l};
  deselect();
}

// Taking back an insertion removes its text and leaves the caret where the text began. Taking back
// a deletion restores its text and leaves the caret at its end, and with selectReinserted the
// restored span from..to is selected.
void Editor::undoRecord(size_t i, bool selectReinserted) {
  const UndoRecord& r = doc_.history().record(i);
  if (r.kind == UndoRecord::Insertion) {
    doc_.removeText(i);
    s_.caret = store_.clip(r.from);
    deselect();
    return;
  }
  doc_.restoreText(i);
  s_.caret = store_.clip(r.to);
  deselect();
  if (selectReinserted) {
    s_.selStart = store_.clip(r.from);
    s_.selEnd = s_.caret;
  }
}

void Editor::redoRecord(size_t i) {
  const UndoRecord& r = doc_.history().record(i);
  if (r.kind == UndoRecord::Insertion) {
    doc_.restoreText(i);
    s_.caret = store_.clip(r.to);
  } else {
    doc_.removeText(i);
    s_.caret = store_.clip(r.from);
  }
  deselect();
}

void Editor::undo() {
  UndoHistory& h = doc_.history();
  if (s_.readOnly) return;
  // With nothing to undo, the host beeps and takes focus. A read-only editor returns before even
  // that.
  if (h.position() == 0) {
    host_.beep();
    host_.takeFocus();
    return;
  }
  const Position before = s_.caret;
  const size_t top = h.position() - 1;
  // A top record with group 1 is taken back together with the record below it. The pair counts as
  // a replace-all if either record is one.
  const bool pair = h.record(top).group == 1 && top > 0;
  const bool replaceAll = isReplaceAll(h.record(top)) || (pair && isReplaceAll(h.record(top - 1)));
  // Top first; a deletion's text comes back selected unless it belongs to
  // a replace-all.
  undoRecord(top, !replaceAll);
  h.setPosition(top);
  // The position ends at lowest, and redo reads the pair flag from the record at that position.
  // That is why group and action are copied down to it below.
  size_t lowest = top;
  if (pair) {
    undoRecord(top - 1, !replaceAll);
    h.setPosition(top - 1);
    lowest = top - 1;
  }
  // Redo repeats the same group under the same caption.
  h.record(lowest).group = h.record(top).group;
  h.record(lowest).action = h.record(top).action;
  // A replace-all leaves the caret where it stood before the step, not where the records would put
  // it.
  if (replaceAll) restoreCaretLine(before.line, before.column);
  s_.paintMode = PaintMode::Everything;
  showCaretLine();
}

void Editor::redo() {
  UndoHistory& h = doc_.history();
  if (s_.readOnly) return;
  if (h.position() >= h.count()) {
    host_.beep();
    host_.takeFocus();
    return;
  }
  const Position before = s_.caret;
  const size_t bottom = h.position();
  // The record at the position is the lower one of a pair, so a group of 1 there also takes the
  // record above it, if that record exists.
  const bool pair = h.record(bottom).group == 1 && bottom + 1 < h.count();
  const bool replaceAll = isReplaceAll(h.record(bottom)) || (pair && isReplaceAll(h.record(bottom + 1)));
  redoRecord(bottom);
  h.setPosition(bottom + 1);
  if (pair) {
    redoRecord(bottom + 1);
    h.setPosition(bottom + 2);
  }
  if (replaceAll) restoreCaretLine(before.line, before.column);
  s_.paintMode = PaintMode::Everything;
  showCaretLine();
}

}  // namespace vespra::editor
