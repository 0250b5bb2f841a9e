// The mouse: selecting by characters, whole lines (from the gutter) and
// words (after a double click), with automatic scrolling while dragging
// outside the window.
#include <algorithm>
#include <cmath>

#include "editor.h"
#include "word_bytes.h"

namespace vespra::editor {

// Rounds x to the nearest column edge and floors y to a row, then clips the line and clamps the
// column to that line's length; with textOriginX 68 and charWidth 3, x = 73 gives 5 / 3 = 1.67, so
// column 2.
Position Editor::pointToPosition(int x, int y) const {
  // The nearest cell edge; rows below and above the window count on.
  const double column = std::round(static_cast<double>(x - s_.textOriginX) / s_.charWidth);
  const int64_t line = static_cast<int64_t>(std::floor(static_cast<double>(y) / s_.lineHeight)) + s_.firstVisibleLine;
  const int32_t l = store_.clipLine(line);
  return {static_cast<int32_t>(std::clamp<double>(column, 0, store_.lineLength(l))), l};
}

intptr_t Editor::onLButtonDown(int x, int y) {
  host_.takeFocus();
  const int32_t last = store_.lastLine();
  Position p = pointToPosition(x, y);
  // A click below the last shown row lands on that row, and never past the text's last line.
  p.line = std::min(p.line, std::min(last, s_.firstVisibleLine + s_.visibleLines - 1));
  p = store_.clip(p);
  s_.caret = p;
  const bool shift = host_.isKeyHeld(HeldKey::Shift);
  if (inGutter(x)) {
    if (!shift) {
      s_.selStart = {0, p.line};
      // The whole line is selected with its line break, ending at the start of the next line; only
      // the last line, which has no break, ends at its own end.
      s_.selEnd = p.line < last ? Position{0, p.line + 1} : Position{store_.lineLength(p.line), p.line};
      s_.caret = s_.selEnd;
      s_.dragAnchorLine = p.line;
    } else {
      // Shift in the gutter extends the line selection: a line above the start moves the start,
      // and any other line moves the end to that line's end and puts the caret at the start's
      // column on that line.
      if (p.line < s_.selStart.line) {
        s_.selStart = {0, p.line};
      } else {
        s_.selEnd = {store_.lineLength(p.line), p.line};
        s_.caret = store_.clip({s_.selStart.column, p.line});
      }
      // A drag that follows keeps the selection's first line fixed.
      s_.dragAnchorLine = s_.selStart.line;
    }
    s_.mouseMode = MouseMode::Lines;
  } else {
    // Shift keeps selStart as the anchor and moves only the moving end to the click.
    if (shift)
      s_.selEnd = s_.caret;
    else
      deselect();
    s_.mouseMode = MouseMode::Characters;
  }
  refresh(false);
  return host_.notifyParent(NM_CLICK);
}

void Editor::stopAutoScroll() {
  if (s_.autoScrollTimer == 0) return;
  host_.killTimer(s_.autoScrollTimer);
  s_.autoScrollTimer = 0;
}

void Editor::onMouseMove(int x, int y, bool leftButton) {
  // The cursor is left alone while lines are dragged, and the host is called only when the wanted
  // shape differs from the one shown.
  if (s_.mouseMode != MouseMode::Lines) {
    const TextCursor wanted = inGutter(x) ? TextCursor::Gutter : s_.readOnly ? TextCursor::Arrow : TextCursor::IBeam;
    if (wanted != s_.cursorShown) {
      s_.cursorShown = wanted;
      host_.setTextCursor(wanted);
    }
  }
  const MouseMode mode = s_.mouseMode;
  // Only a held left button in one of the three drag modes changes the selection; None and
  // GutterDoubleClick stop here.
  if (!leftButton || (mode != MouseMode::Characters && mode != MouseMode::Lines && mode != MouseMode::Words)) return;

  int timer = 0;
  // Within 3 pixels of the top, or just above the bottom scroll bar, a repeating timer starts; a
  // timer that is already running is left as it is.
  if (y < 3)
    timer = kTimerScrollUp;
  else if (y > s_.clientHeight - 2 - host_.scrollBarWidth())
    timer = kTimerScrollDown;
  if (timer == 0) {
    stopAutoScroll();
  } else if (s_.autoScrollTimer == 0) {
    s_.autoScrollTimer = timer;
    host_.setTimer(timer, 10);
  }

  const int32_t last = store_.lastLine();
  // Above the window, rows count upwards: with lineHeight 6, y = -1 gives firstVisibleLine - 1 and
  // y = -7 gives firstVisibleLine - 2.
  int64_t line = y < 0 ? static_cast<int64_t>(s_.firstVisibleLine) - (-y / s_.lineHeight) - 1
                       : static_cast<int64_t>(y / s_.lineHeight) + s_.firstVisibleLine;
  // The drag may reach one row past the last visible row, so the caret can pull the view down.
  line = std::clamp<int64_t>(line, 0, std::min<int64_t>(last, s_.firstVisibleLine + s_.visibleLines));
  const auto l = static_cast<int32_t>(line);
  const int32_t column =
      x < 3 ? 0
            : static_cast<int32_t>(std::clamp<double>(
                  std::round(static_cast<double>(x - s_.textOriginX) / s_.charWidth), 0, store_.lineLength(l)));
  const Position target{column, l};
  const bool inText = !inGutter(x) && x < s_.clientWidth && y >= 0 && y < s_.clientHeight;
  // Inside the text area a move that stays in the same cell does nothing; outside the area every
  // move goes on, so the view keeps following.
  if (inText && target == s_.caret) return;

  s_.caret = target;
  showCaretLine();
  switch (mode) {
    case MouseMode::Characters: s_.selEnd = s_.caret; break;
    case MouseMode::Lines: {
      // Both the anchor line and the pointer line stay wholly selected, whichever is on top; the
      // anchor is held to the last line.
      const int32_t anchor = std::min(s_.dragAnchorLine, last);
      if (l >= anchor) {
        s_.selStart = {0, anchor};
        s_.selEnd = l < last ? Position{0, l + 1} : Position{store_.lineLength(last), last};
      } else {
        s_.selEnd = {0, l};
        s_.selStart = anchor < last ? Position{0, anchor + 1} : Position{store_.lineLength(last), last};
      }
      s_.caret = s_.selEnd;
      break;
    }
    case MouseMode::Words: {
      // Before the word, the selection runs from the word's end back to the caret; behind the
      // word, from its start to the caret; inside it, the selection is the word itself with the
      // caret at its end.
      const Position ws = store_.clip(s_.wordAnchorStart), we = store_.clip(s_.wordAnchorEnd);
      const uint32_t at = store_.offsetOf(s_.caret);
      if (at < store_.offsetOf(ws)) {
        s_.selStart = we;
        s_.selEnd = s_.caret;
      } else if (at > store_.offsetOf(we)) {
        s_.selStart = ws;
        s_.selEnd = s_.caret;
      } else {
        s_.selStart = ws;
        s_.selEnd = s_.caret = we;
      }
      break;
    }
    default: break;
  }
  refresh(false);
}

// Each tick moves the caret one line, as the arrow keys do, until stopAutoScroll ends the timer.
void Editor::onTimer(intptr_t id) {
  if (id == kTimerScrollUp) onKeyDown(VK_UP);
  if (id == kTimerScrollDown) onKeyDown(VK_DOWN);
}

void Editor::onLButtonUp() {
  // Vertical moves after the drag keep this column.
  s_.desiredColumn = s_.caret.column;
  s_.mouseMode = MouseMode::None;
  stopAutoScroll();
}

intptr_t Editor::onLButtonDblClk(int x, int y) {
  // Unlike a single click, the point is not held to the visible rows.
  s_.caret = pointToPosition(x, y);
  if (inGutter(x)) {
    s_.mouseMode = MouseMode::GutterDoubleClick;
    toggleBookmark(s_.caret.line);  // 0 means the caret line, which is line 0 then
  } else {
    s_.mouseMode = MouseMode::Words;
    selectWordAtCaret();
  }
  showCaretLine();
  // A drag after the double click keeps this selection as its fixed core.
  s_.wordAnchorStart = s_.selStart;
  s_.wordAnchorEnd = s_.selEnd;
  s_.dragAnchorLine = s_.caret.line;
  refresh(false);
  return host_.notifyParent(NM_DBLCLK);
}

void Editor::selectWordAtCaret() {
  const Position c = s_.caret;
  const std::string_view line = store_.bytes(store_.lineStart(c.line), store_.lineEnd(c.line));
  const auto len = static_cast<int32_t>(line.size());
  const auto at = [&](int32_t i) { return static_cast<unsigned char>(line[static_cast<size_t>(i)]); };
  // A click just behind a word selects that word.
  int32_t i = c.column;
  // The caret byte is checked first; at the end of a line, or on a byte that is not alphanumeric,
  // the scan starts one byte back.
  if ((i >= len || !isAlphanumeric1252(at(i))) && i > 0) --i;
  while (i >= 0 && i < len && !isWordDelimiter(at(i))) --i;
  int32_t start = std::min(i + 1, c.column);
  // A leading apostrophe or hyphen is left out: with start 0 in "'abc" and the caret at 2, start
  // moves to 1.
  if (start < len && (at(start) == '\'' || at(start) == '-') && start < c.column) ++start;
  const std::string_view head = line.substr(static_cast<size_t>(start), static_cast<size_t>(c.column - start));
  // A double hyphen before the caret cuts the word: with start 0 in "a--bc" and the caret at 4,
  // rfind gives 1 and start becomes 0 + 1 + 2 = 3.
  if (const size_t dashes = head.rfind("--"); dashes != std::string_view::npos)
    start += static_cast<int32_t>(dashes) + 2;
  int32_t end = c.column;
  while (end < len && !isWordDelimiter(at(end))) ++end;
  const std::string_view tail = line.substr(static_cast<size_t>(c.column), static_cast<size_t>(end - c.column));
  // In the same way, the first double hyphen after the caret ends the word there.
  if (const size_t dashes = tail.find("--"); dashes != std::string_view::npos)
    end = c.column + static_cast<int32_t>(dashes);
  s_.selStart = {start, c.line};
  s_.selEnd = s_.caret = {end, c.line};
}

}  // namespace vespra::editor
