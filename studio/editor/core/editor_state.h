// The control's state record: everything the messages read and change,
// apart from the text store. Painting, keyboard and mouse code read it too.
#pragma once

#include <cstdint>
#include <string>

#include "editor_host.h"
#include "text_store.h"

namespace vespra::editor {

enum class ColourMode : int32_t { Plain = 1, Script = 2, Html = 3, ResourceScript = 4 };

// Partial-repaint hint for the painter.
enum class PaintMode : int32_t { Everything = 0, CaretLine = 1, ViewUpOneLine = 2, ViewDownOneLine = 3 };

enum class MouseMode : int32_t { None = 0, Characters = 1, Lines = 2, Words = 3, GutterDoubleClick = 4 };

struct EditorState {
  intptr_t userValue = 0;
  bool autoIndent = true;
  bool overwrite = false;
  MouseMode mouseMode = MouseMode::None;

  int32_t lineHeight = 6;
  int32_t charWidth = 3;
  int32_t visibleColumns = 1;
  int32_t visibleLines = 1;
  int32_t clientWidth = 0;
  int32_t clientHeight = 0;
  int32_t firstVisibleLine = 0;
  int32_t previousFirstLine = 0;  // first line at the last paint
  int32_t leftMargin = 68;        // gutter width in pixels
  int32_t textOriginX = 68;       // x of column 0
  int32_t hScroll = 0;
  int32_t hScrollMax = 1023;
  int32_t autoScrollTimer = 0;  // running drag timer id, 0 none

  bool lineTip = true;
  std::string lineTipPrefix = "Line";
  bool lineTipShown = false;

  int32_t desiredColumn = 0;
  Position caret;
  Position selStart;  // the anchor
  Position selEnd;    // the moving end
  int32_t dragAnchorLine = 0;            // line dragging from the gutter
  Position wordAnchorStart, wordAnchorEnd;  // the double-clicked word
  TextCursor cursorShown = TextCursor::IBeam;

  Colour backgroundColour = 0;
  Colour textBackgroundColour = 0;
  Colour textColour = 0;
  Colour keywordColour = 0xFF0000;  // blue
  Colour commentColour = 0x008000;  // dark green
  Colour stringColour = 0x0000FF;   // red
  Colour gridColour = 0;
  Colour bookmarkColour = 0x0000FF;  // red
  Colour scrollBarColour = 0;        // gutter strip and its right edge
  Colour highlightColour = 0;        // the strip's dots

  intptr_t normalFont = 0;

  ColourMode colourMode = ColourMode::Script;
  bool ctrlKeys = false;
  bool scrollLock = false;  // navigation keys scroll the view
  bool readOnly = false;
  PaintMode paintMode = PaintMode::Everything;
  int32_t paintedHScroll = 0;  // hScroll at the last paint
  bool paintPending = false;   // invalidated since the last paint
  bool grid = false;
  bool showWhitespace = false;
  bool colouring = true;
  int32_t keywordCase = 1;  // 0 as typed, 1 upper, 2 capitalised, 3 lower
  int32_t tabWidth = 4;

  bool hasFocus = false;
  bool caretCreated = false;
};

}  // namespace vespra::editor
