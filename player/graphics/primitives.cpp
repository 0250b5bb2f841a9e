/*
 * Draws 2D lines, rectangle outlines, filled rectangles and ellipses in OpenGL immediate mode, in
 * pixel coordinates. Line and outline vertices go through pixelVertex, which offsets them to the
 * pixel centre. Filled rectangles use whole-pixel corners widened by one pixel. Ellipses reuse the
 * flat quadric from drawingState().
 */
#include "graphics/primitives.h"

#include <utility>

#include "graphics/gl.h"
#include "graphics/screen.h"

namespace vespra {

namespace {

// Vertices at this offset into a pixel light exactly that pixel under the 2D projection.
constexpr float kPixelCentre = 0.375f;

}  // namespace

void pixelVertex(int32_t x, int32_t y) {
  glVertex2f(static_cast<float>(x) + kPixelCentre, static_cast<float>(y) + kPixelCentre);
}
// GL_LINES leaves a line's last pixel unlit, so the end moves one pixel past the target on each
// axis where they differ: from 3 to 7 gives 8, from 7 to 3 gives 2, and 5 to 5 stays 5.
int32_t lineEnd(int32_t from, int32_t to) { return to > from ? to + 1 : to < from ? to - 1 : to; }

void drawLine2d(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  glBegin(GL_LINES);
  pixelVertex(x1, y1);
  pixelVertex(lineEnd(x1, x2), lineEnd(y1, y2));
  glEnd();
}

void drawFilledRect2d(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  float r = static_cast<float>(x2), b = static_cast<float>(y2);
  // For x1=2, x2=5 the quad spans 2..6 and covers pixels 2..5; when x1 equals x2 the edge is not
  // widened, so the quad has zero width and draws nothing.
  if (x1 < x2) r += 1;
  if (y1 < y2) b += 1;
  const float l = static_cast<float>(x1), t = static_cast<float>(y1);
  glBegin(GL_QUADS);
  glVertex2f(l, t);
  glVertex2f(l, b);
  glVertex2f(r, b);
  glVertex2f(r, t);
  glEnd();
}

void drawRectOutline2d(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  glBegin(GL_LINE_LOOP);
  pixelVertex(x1, y1);
  pixelVertex(x1, y2);
  pixelVertex(x2, y2);
  pixelVertex(x2, y1);
  glEnd();
}

void drawEllipse2d(float x, float y, float rx, float ry, bool fill) {
  GLUquadric* q = drawingState().flatQuadric;
  // Without a screen, drawingState() answers an empty state whose quadric is null, so nothing is
  // drawn.
  if (!q) return;
  glPushMatrix();
  glTranslatef(x, y, 0);
  glScalef(rx, ry, 1);
  // The silhouette style is switched back to fill afterwards, so the shared flat quadric is left
  // in fill style.
  if (!fill) gluQuadricDrawStyle(q, GLU_SILHOUETTE);
  gluDisk(q, 0, 1, 30, 1);
  if (!fill) gluQuadricDrawStyle(q, GLU_FILL);
  glPopMatrix();
}

}  // namespace vespra
