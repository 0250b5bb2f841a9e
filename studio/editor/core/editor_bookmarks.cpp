// Bookmark messages. The entries themselves live in the text store, which
// moves them with their lines.
#include <algorithm>

#include "editor.h"

namespace vespra::editor {

void Editor::toggleBookmark(intptr_t line) {
  const intptr_t l = line <= 0 ? s_.caret.line : line;
  // A line outside the text has no entry to toggle.
  if (l > store_.lastLine()) return;
  const auto i = static_cast<int32_t>(l);
  store_.setBookmark(i, !store_.hasBookmark(i));
  refresh(true);
}

void Editor::gotoBookmark(intptr_t startLine, bool forward) {
  if (store_.bookmarkCount() == 0) return;
  const int32_t last = store_.lastLine();
  const int32_t start = startLine == 0 ? s_.caret.line : store_.clipLine(startLine);
  int32_t found = -1;
  if (forward) {
    for (int32_t i = start + 1; i <= last && found < 0; ++i)
      if (store_.hasBookmark(i)) found = i;
    if (found < 0) {
      host_.beep();  // wrapped round
      for (int32_t i = 0; i <= last && found < 0; ++i)
        if (store_.hasBookmark(i)) found = i;
    }
  } else {
    for (int32_t i = start - 1; i >= 0 && found < 0; --i)
      if (store_.hasBookmark(i)) found = i;
    if (found < 0) {
      host_.beep();
      for (int32_t i = last; i >= 0 && found < 0; --i)
        if (store_.hasBookmark(i)) found = i;
    }
  }
  s_.caret = {0, found};
  deselect();
  s_.firstVisibleLine = std::min(found, std::max(0, last - s_.visibleLines + 1));
  refresh(true);
}

}  // namespace vespra::editor
