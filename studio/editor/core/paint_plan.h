// The paint planner turns the visible part of the text into a display list
// that a host draws in order onto its back buffer: fills, text runs whose
// characters sit on fixed cells, lines, bookmark marks, inverted selection
// cells and grid lines. Planning needs no toolkit, so what a paint shows is
// tested headless.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor_host.h"
#include "editor_state.h"
#include "line_scanner.h"
#include "text_store.h"

namespace vespra::editor {

struct PaintRect {
  int32_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const PaintRect&, const PaintRect&) = default;
};

enum class PaintOpKind : uint8_t {
  Fill,          // rect with colour, or with the gutter strip pattern
  Text,          // bytes from x, one per charWidth cell, baseline at the row's font ascent
  Line,          // a one-pixel line from (x, y) over width (horizontal) or height (vertical)
  Bookmark,      // the triangle inside rect: (x, y), (x + width, y + height / 2), (x, y + height)
  Invert,        // invert the colours of rect
};

enum class FillPattern : uint8_t {
  Solid,
  // 8 x 8: colour, with back at x = 0, 2, 4, 6 in even rows and 1, 3, 5, 7 in odd rows.
  GutterStrip,
};

struct PaintOp {
  PaintOpKind kind = PaintOpKind::Fill;
  FillPattern pattern = FillPattern::Solid;
  FontStyle font = FontStyle::Normal;
  bool opaque = false;       // text: cells filled with back first
  PaintRect rect;
  Colour colour = 0;         // fill, line or text colour; bookmark fill
  Colour back = 0;           // text background; pattern's second colour; bookmark outline
  uint32_t textOffset = 0;   // text: bytes in PaintPlan::bytes
  uint32_t textLength = 0;
};

struct PaintPlan {
  int32_t width = 0, height = 0;  // client size; the back buffer has it
  bool newBackBuffer = false;     // the old picture is not used at all
  int32_t scrollBy = 0;           // move the old picture by this many pixels (negative: up) first
  PaintRect band;                 // the part that is drawn afresh
  int32_t charWidth = 0, lineHeight = 0;
  std::vector<PaintOp> ops;
  std::string bytes;              // the text of all Text ops

  std::string_view text(const PaintOp& op) const { return std::string_view(bytes).substr(op.textOffset, op.textLength); }
  void clear();
};

// What the planner needs beyond the state and the text.
struct PaintContext {
  int32_t width = 0, height = 0;
  bool haveBackBuffer = false;  // the host still holds the previous picture at this size
  int32_t lastPaintedHScroll = 0;
  Colour scrollBarColour = 0xC8C8C8;
  Colour highlightColour = 0xFFFFFF;
};

inline constexpr Colour kGutterColour = 0xFFA0FF;      // (255, 160, 255)
inline constexpr Colour kBookmarkOutline = 0x000080;   // dark red
inline constexpr Colour kBlack = 0x000000;
inline constexpr char kPilcrow = '\xB6';
inline constexpr char kMiddleDot = '\xB7';

void planPaint(const EditorState& s, const TextStore& store, const PaintContext& context, PaintPlan& plan);

// One line per operation, for tests and for looking at a plan by eye.
std::string describePlan(const PaintPlan& plan);

}  // namespace vespra::editor
