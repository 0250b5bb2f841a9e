// Selection: the anchor (selStart) and the moving end (selEnd) are kept
// unordered; their distance is derived, so it cannot disagree with them.
#include <algorithm>

#include "editor.h"

namespace vespra::editor {

uint32_t Editor::selectionLength() const {
  const uint32_t a = store_.offsetOf(s_.selStart), b = store_.offsetOf(s_.selEnd);
  // The anchor may lie behind the moving end, so the smaller unsigned offset is subtracted from
  // the larger.
  return a > b ? a - b : b - a;
}

void Editor::deselect() { s_.selStart = s_.selEnd = s_.caret; }

void Editor::setSelection(intptr_t start, intptr_t end) {
  // A negative start removes the selection, and a negative end selects the whole text without
  // moving the caret; otherwise the caret goes to end.
  if (start < 0) {
    deselect();
  } else if (end < 0) {
    s_.selStart = {0, 0};
    s_.selEnd = {store_.lineLength(store_.lastLine()), store_.lastLine()};
  } else {
    s_.selStart = store_.positionOf(start);
    s_.selEnd = store_.positionOf(end);
    s_.caret = s_.selEnd;
  }
}

void Editor::selectLine(intptr_t line) {
  const int32_t l = line < 0 ? s_.caret.line : store_.clipLine(line);
  s_.selStart = {0, l};
  s_.selEnd = {store_.lineLength(l), l};
  s_.caret = s_.selEnd;
}

intptr_t Editor::gotoLine(intptr_t n) {
  int32_t line;
  // n counts lines from 1; 0 moves down one line and a negative n moves up one, and the view is
  // scrolled so the line sits three rows below the top where the text allows.
  if (n >= 1)
    line = store_.clipLine(n - 1);
  else if (n == 0)
    line = store_.clipLine(static_cast<int64_t>(s_.caret.line) + 1);
  else
    line = std::max(0, s_.caret.line - 1);
  s_.caret = {0, line};
  s_.firstVisibleLine = std::max(0, line - 3);
  deselect();
  showCaretLine();
  return s_.caret.line;
}

}  // namespace vespra::editor
