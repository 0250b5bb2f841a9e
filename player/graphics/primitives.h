// The 2D geometry rules that the drawing API and the ready-made entities share: pixel centres, the
// one-pixel extension of a line's end, filled rectangles covering their corner pixels, outlines and
// ellipses through the screen's flat quadric. Coordinates are pixels of the current 2D space.
#pragma once
#include <cstdint>

namespace vespra {

// A vertex at the centre of pixel (x, y), where it lights exactly that pixel.
void pixelVertex(int32_t x, int32_t y);
// A line's end point moved one pixel further from the start on the axis where they differ.
int32_t lineEnd(int32_t from, int32_t to);

// A line from (x1, y1) to (x2, y2) whose end moves one pixel further on each axis where they differ,
// so both end pixels are lit.
void drawLine2d(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// A filled rectangle covering both corners (corners in any order; a flat one draws nothing).
void drawFilledRect2d(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The outline through the four corner pixels.
void drawRectOutline2d(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// An ellipse around (x, y) with radii rx, ry, filled or as its outline.
void drawEllipse2d(float x, float y, float rx, float ry, bool fill);

}  // namespace vespra
