// The drawing canvas every texture offers: points, lines, curves, filled shapes, flood fill, the
// turtle, copies of other images, text from a charset's cells and the whole-image edits. All of it
// works on the pixel buffer of a TextureState in CPU memory and only marks it dirty; the upload is
// the texture's. The console in bitmap mode and the bitmap layer draw through these same functions.
//
// Coordinates are image coordinates (y down from the top). Script numbers are widened to 64 bits
// before any arithmetic, so huge or negative values clip instead of wrapping, and every figure skips
// the parts of itself that cannot reach the clip rectangle, so no figure costs more than the pixels it
// can touch. A canvas without a buffer ignores every drawing call.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "graphics/texture.h"

namespace vespra::canvas {

enum BrushOp : int32_t {
  kBrushCopy = 0,
  kBrushBlend,
  kBrushDarken,
  kBrushLighten,
  kBrushAnd,
  kBrushOr,
  kBrushXor,
  kBrushAdd,
  kBrushSubtract,
  kBrushAverage,
  kBrushPaintBlack,
  kBrushPaintColour,
  kBrushSkipTransparent,
  kBrushOpCount
};

// Seeds the flood fill's span stack holds; a fill that needs more stops where it is.
constexpr int32_t kFillStackSeeds = 1022;

// One colour s combined with the pixel p through brush op (0..12) under mask m.
uint32_t combine(int32_t op, uint32_t s, uint32_t p, uint32_t m);

// ---- state ----
// False (nothing changed) for an op outside 0..12.
bool setBrush(TextureState& t, int32_t op, uint32_t mask);
// False (clip unchanged) when a corner lies outside the image; the corners are sorted.
bool setClip(TextureState& t, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// ---- points and lines (clipped, through the brush with the ink) ----
void plot(TextureState& t, int32_t x, int32_t y);            // pen to (x, y)
uint32_t point(const TextureState& t, int32_t x, int32_t y);  // 0 outside the clip
void drawTo(TextureState& t, int32_t x, int32_t y);          // from the pen; pen to (x, y)
void line(TextureState& t, int32_t x1, int32_t y1, int32_t x2, int32_t y2);  // pen to (x2, y2)
void lineAngle(TextureState& t, float degrees, float length);                // from the pen; pen kept
void hline(TextureState& t, int32_t x1, int32_t x2, int32_t y);              // pen to (x2, y)
void vline(TextureState& t, int32_t x, int32_t y1, int32_t y2);              // pen to (x, y2)
void bezier(TextureState& t, const std::array<int32_t, 8>& p);               // pen kept

// ---- shapes (clipped, through the brush with the ink) ----
void rect(TextureState& t, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool filled);
void circle(TextureState& t, int32_t cx, int32_t cy, int32_t r, bool filled);  // pen to the centre
void ellipse(TextureState& t, int32_t cx, int32_t cy, int32_t a, int32_t b, bool filled);  // pen to the centre
void triangle(TextureState& t, const std::array<int32_t, 6>& xy, bool filled);
// Scanline fill of the 4-connected area of the seed's colour with the ink (no brush).
void floodFill(TextureState& t, int32_t x, int32_t y);
void fill(TextureState& t, uint32_t colour);  // the whole image through the brush
void cls(TextureState& t);                    // the whole image 0, the clip the whole image

// ---- turtle ----
void home(TextureState& t);
void setPosition(TextureState& t, float x, float y);  // draws from the old position when the pen is down
void goForward(TextureState& t, float distance);      // negative: backwards

// ---- images ----
// The source drawn through the brush, bottom-left corners aligned, over the overlap (not clipped).
void copyFrom(TextureState& t, const TextureState& source);
// The source centred on (x, y), clipped.
void stamp(TextureState& t, const TextureState& source, int32_t x, int32_t y);

// The cells of a bitmap charset as drawtext reads them.
struct GlyphCells {
  enum Kind : uint8_t { kUnmapped = 0, kCell, kAdvanceOnly };
  const PixelImage* image = nullptr;  // the cell texture's buffer
  int32_t cellWidth = 0, cellHeight = 0;
  std::array<uint8_t, 256> kind{};
  std::array<int32_t, 256> cellX{};    // image column of the cell's left edge
  std::array<int32_t, 256> cellTop{};  // buffer row (counted from the bottom) of the cell's top row
};
// Unmapped bytes are skipped and take no room; each other byte advances x by cellWidth.
void drawText(TextureState& t, const GlyphCells& glyphs, int32_t x, int32_t y, std::string_view text);

// The charset class answers drawtext's question "which cells does this charset object have";
// false for anything that is not a charset.
using CharsetCellsLookup = bool (*)(Runtime& rt, ObjectHandle charset, GlyphCells* out);
void setCharsetCellsLookup(CharsetCellsLookup lookup);
CharsetCellsLookup charsetCellsLookup();

// ---- whole-image edits ----
void grayscale(TextureState& t);
void sepia(TextureState& t);
void negative(TextureState& t);
void mirrorX(TextureState& t);
void mirrorY(TextureState& t);
void flip180(TextureState& t);
enum ScrollDirection : int32_t { kScrollUp = 1, kScrollDown, kScrollLeft, kScrollRight };
// Moves the region (corners in any order, limited to the image) by `steps` pixels; what leaves re-enters
// on the other side when wrap is set, else 0 fills in. False for a bad direction or steps <= 0.
bool scroll(TextureState& t, int32_t direction, int32_t steps, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
            bool wrap);

}  // namespace vespra::canvas
