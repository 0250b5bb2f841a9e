// The view: refresh, keeping the caret line visible, moving the caret,
// scrolling, size, font and focus.
#include <algorithm>
#include <cmath>
#include <string>

#include "editor.h"

namespace vespra::editor {

namespace {
// Horizontal page: a third of the visible columns, rounded.
int32_t thirdOf(int32_t columns) { return static_cast<int32_t>(std::lround(columns / 3.0)); }
}  // namespace

// Scrolls by whole columns. If the caret or a selection end lies more than one column left of the
// view, the caret is placed 10 columns in. A caret past the right edge leaves 10 columns of room,
// and one within 7 columns of the edge leaves 17. For example, with 80 visible columns, hScroll 0
// and the caret at 78, hScroll becomes 15.
void Editor::adjustHScrollForCaret() {
  const int32_t c = s_.caret.column, vc = s_.visibleColumns;
  if (c < s_.hScroll - 1 || s_.selStart.column < s_.hScroll - 1 || s_.selEnd.column < s_.hScroll - 1)
    s_.hScroll = std::max(0, c - 10);
  if (c > s_.hScroll + vc) s_.hScroll = c - vc + 10;
  if (c > s_.hScroll + vc - 7) s_.hScroll = c - vc + 17;
  // textOriginX is the pixel x of column 0 and turns negative once the view is scrolled;
  // placeCaret measures from it.
  s_.textOriginX = s_.leftMargin - s_.charWidth * s_.hScroll;
}

// The origin is settled before the caret is placed, because placeCaret reads textOriginX.
void Editor::refresh(bool takeFocus) {
  adjustHScrollForCaret();
  invalidate(true);
  placeCaret();
  updateScrollBars();
  host_.sendParent(EDM_NOTIFY_CHANGED, 0, 1);
  if (takeFocus) host_.takeFocus();
}

void Editor::placeCaret() {
  if (!s_.caretCreated) return;
  host_.placeCaret(s_.textOriginX + s_.charWidth * s_.caret.column,
                   s_.lineHeight * (s_.caret.line - s_.firstVisibleLine));
}

void Editor::updateScrollBars() {
  host_.setScrollBar(ScrollBar::Horizontal, 0, s_.hScrollMax, thirdOf(s_.visibleColumns), s_.hScroll);
  host_.setScrollBar(ScrollBar::Vertical, 0, std::max(0, store_.lastLine()), s_.visibleLines,
                     s_.firstVisibleLine);
}

void Editor::showCaretLine() {
  const int32_t last = store_.lastLine(), vl = s_.visibleLines, line = s_.caret.line;
  int32_t& first = s_.firstVisibleLine;
  if (line > first + vl - 1)
    first = std::min(last - vl + 1, line - vl + 1);
  else if (line < first)
    first = std::max(0, line);
  // Never scroll past the last page.
  first = std::min(first, std::max(0, last - vl + 1));
}

void Editor::moveCaret(intptr_t column, intptr_t line) {
  const int32_t l = store_.clipLine(line);
  const auto c = static_cast<int32_t>(std::clamp<intptr_t>(column, 0, store_.lineLength(l)));
  // desiredColumn only grows here.
  s_.desiredColumn = std::max(s_.desiredColumn, c);
  s_.caret = {c, l};

  // A caret left of the view or past its right edge scrolls the view so that 10 columns of room
  // remain.
  if (c < s_.hScroll || c > s_.hScroll + s_.visibleColumns) {
    setHScroll(c < s_.hScroll ? std::max(0, c - 10) : c - s_.visibleColumns + 10);
    invalidate(false);
  }

  // A held Shift, a running auto-scroll timer or word mouse mode extends the selection. Only the
  // selection's end follows the caret; its start stays put.
  const bool extend = s_.autoScrollTimer != 0 || host_.isKeyHeld(HeldKey::Shift) || s_.mouseMode == MouseMode::Words;
  if (extend) {
    s_.selEnd = s_.caret;
    showCaretLine();
    invalidate(false);
  } else if (hasSelection()) {
    deselect();
    // A move that drops the selection must still show where the caret went.
    showCaretLine();
    invalidate(false);
  } else {
    deselect();
    const int32_t before = s_.firstVisibleLine;
    showCaretLine();
    // With no selection to clear, the view is repainted only if it scrolled.
    if (s_.firstVisibleLine != before) invalidate(false);
  }

  updateScrollBars();
  placeCaret();
  // lParam is 0 here, while refresh and onSetFocus send 1.
  host_.sendParent(EDM_NOTIFY_CHANGED, 0, 0);
  s_.paintMode = PaintMode::Everything;
}

void Editor::setHScroll(int32_t column) {
  s_.hScroll = column;
  s_.textOriginX = s_.leftMargin - s_.hScroll * s_.charWidth;
}

void Editor::vScroll(int code, int trackPos) {
  const int32_t last = store_.lastLine(), vl = s_.visibleLines, first = s_.firstVisibleLine;
  // bottom is the first line of the last page. It goes negative when the document is shorter than
  // a page, and the max(0) below catches that.
  const int32_t bottom = last - vl + 1;
  int32_t next = first;
  switch (code) {
    case SB_LINEDOWN:
      next = std::min(bottom, first + 1);
      if (!hasSelection() && s_.previousFirstLine < last - vl) s_.paintMode = PaintMode::ViewUpOneLine;
      break;
    case SB_LINEUP:
      next = std::max(0, first - 1);
      if (!hasSelection() && s_.previousFirstLine > 0) s_.paintMode = PaintMode::ViewDownOneLine;
      break;
    case SB_PAGEDOWN: next = std::min(bottom, first + vl); break;
    case SB_PAGEUP: next = std::max(0, first - vl); break;
    case SB_THUMBTRACK: next = std::min(trackPos, std::max(0, bottom)); break;
    case SB_TOP: next = 0; break;
    case SB_BOTTOM: next = bottom; break;
    case SB_THUMBPOSITION:
    case SB_ENDSCROLL:
      // Ending a drag only removes the line tip. The view stays where tracking put it.
      if (s_.lineTipShown) host_.destroyLineTip();
      s_.lineTipShown = false;
      return;
    default: return;
  }
  s_.firstVisibleLine = std::max(0, next);
  host_.setScrollBar(ScrollBar::Vertical, 0, std::max(0, last), vl, s_.firstVisibleLine);
  invalidate(false);
  placeCaret();

  if (code == SB_THUMBTRACK && s_.lineTip) {
    const std::string text = s_.lineTipPrefix + " " + std::to_string(s_.firstVisibleLine + 1) + " -" + " " +
                             std::to_string(s_.firstVisibleLine + vl);
    host_.showLineTip(text, s_.clientWidth - 105, s_.clientHeight / 2 - 9);
    s_.lineTipShown = true;
  }
}

void Editor::hScroll(int code, int trackPos) {
  int32_t next = s_.hScroll;
  switch (code) {
    case SB_LINELEFT: next -= 1; break;
    case SB_LINERIGHT: next += 1; break;
    case SB_PAGELEFT: next -= thirdOf(s_.visibleColumns); break;
    case SB_PAGERIGHT: next += thirdOf(s_.visibleColumns); break;
    case SB_THUMBTRACK: next = trackPos; break;
    default: break;
  }
  // Every code ends clamped into 0..hScrollMax. An unchanged value returns before any repaint.
  next = std::clamp(next, 0, s_.hScrollMax);
  if (next == s_.hScroll) return;
  setHScroll(next);
  host_.setScrollBar(ScrollBar::Horizontal, 0, s_.hScrollMax, thirdOf(s_.visibleColumns), s_.hScroll);
  invalidate(false);
  placeCaret();
}

void Editor::onSize(intptr_t kind, int width, int height) {
  // A minimised window keeps its previous size and its visible counts.
  if (kind == SIZE_MINIMIZED) return;
  s_.clientWidth = width;
  s_.clientHeight = height;
  const int bar = host_.scrollBarWidth();
  // With width 800, a scroll bar of 17 and charWidth 8, 783/8 - 1 = 96.875 rounds to 97 columns.
  // With height 600 and lineHeight 16, integer division gives 583/16 + 1 = 37 lines. hScrollMax is
  // then 1024 - 97 = 927.
  const double columns = static_cast<double>(width - bar) / s_.charWidth - 1;
  s_.visibleColumns = std::max(1, static_cast<int32_t>(std::lround(columns)));
  s_.visibleLines = std::max(1, (height - bar) / s_.lineHeight + 1);
  s_.hScrollMax = std::max(0, 1024 - s_.visibleColumns);
  setHScroll(std::min(s_.hScroll, s_.hScrollMax));
  updateScrollBars();
  invalidate(false);
}

void Editor::onSetFont(intptr_t font) {
  const auto metrics = host_.fontMetrics(font);
  // A null font, or one without metrics, changes nothing. The minimums keep the divisions in
  // onSize away from zero.
  if (font == 0 || !metrics) return;
  s_.charWidth = std::max(metrics->averageCharWidth, 3);
  s_.lineHeight = std::max(metrics->charHeight, 6);
  // Re-sends the stored client size, width in the low 16 bits and height in the high 16, so the
  // visible counts are recomputed with the new metrics. For example, 800 x 600 packs to
  // 0x02580320.
  send(WM_SIZE, 0, (s_.clientWidth & 0xFFFF) | ((s_.clientHeight & 0xFFFF) << 16));
}

void Editor::makeCaret() {
  if (s_.caretCreated) host_.destroyCaret();
  // Overwrite mode gets a caret one character wide, otherwise 2 pixels. Any existing caret is
  // destroyed first.
  host_.createCaret(s_.overwrite ? s_.charWidth : 2, s_.lineHeight);
  s_.caretCreated = true;
  placeCaret();
  host_.showCaret();
}

void Editor::onSetFocus() {
  s_.hasFocus = true;
  adjustHScrollForCaret();
  if (!s_.readOnly) makeCaret();
  updateScrollBars();
  host_.sendParent(EDM_NOTIFY_CHANGED, 0, 1);
  host_.notifyParent(NM_SETFOCUS);
}

void Editor::onKillFocus() {
  s_.hasFocus = false;
  host_.notifyParent(NM_KILLFOCUS);
  // The caret is destroyed only if one was made, and onSetFocus makes none while read-only.
  if (!s_.readOnly && s_.caretCreated) {
    host_.hideCaret();
    host_.destroyCaret();
    s_.caretCreated = false;
  }
}

}  // namespace vespra::editor
