// The immediate drawing API of `%app`: the gx methods. Each checks its scene mode (and that a screen is
// open) and silently does nothing outside it; getters then answer 0.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/native.h"
#include "core/pending_error.h"
#include "core/program_init.h"
#include "core/runtime.h"
#include "graphics/app_state.h"
#include "graphics/gl.h"
#include "graphics/primitives.h"
#include "graphics/scene_hooks.h"
#include "graphics/screen.h"

namespace vespra {

namespace {

// Tessellation and ring counts beyond these draw nothing more that a screen could show; the caps
// keep a hostile argument from stalling the frame.
constexpr int32_t kMostSlices = 512;
constexpr int32_t kMostRings = 16384;

// Bit flags: kBoth has both bits set, so it matches either scene mode.
enum Modes { k2d = 1, k3d = 2, kBoth = 3 };

// False with no app state or no open screen. Otherwise the current scene mode must have its bit in
// modes. For example, in kScene3d a k2d method answers false.
bool inMode(NativeCall& c, Modes modes) {
  const AppState* s = appState(c.rt, c.self);
  if (!s || !screenOpen()) return false;
  return (s->sceneMode == kScene2d && (modes & k2d)) || (s->sceneMode == kScene3d && (modes & k3d));
}

// Reinterprets the int argument's bits as a packed colour.
uint32_t colourArg(NativeCall& c, int n) { return static_cast<uint32_t>(c.intArg(n)); }

// Sends float coordinates straight to GL, not through pixelVertex.
void vertex(float x, float y) { glVertex2f(x, y); }


// ---- both modes: colour, state, matrices, lists, rendering ----

int32_t gxcls(NativeCall& c) {
  if (inMode(c, kBoth)) glClear(GL_COLOR_BUFFER_BIT);
  return 0;
}

int32_t gxclsdepth(NativeCall& c) {
  if (inMode(c, kBoth)) glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  return 0;
}

int32_t gxinkInt(NativeCall& c) {
  if (inMode(c, kBoth)) sendColour(colourArg(c, 1));
  return 0;
}

int32_t gxinkRgb(NativeCall& c) {
  if (inMode(c, kBoth)) sendColour(c.floatArg(1), c.floatArg(2), c.floatArg(3), 1.0f);
  return 0;
}

int32_t gxinkRgba(NativeCall& c) {
  if (inMode(c, kBoth)) sendColour(c.floatArg(1), c.floatArg(2), c.floatArg(3), c.floatArg(4));
  return 0;
}

// Channel i of the current colour goes into byte i, so red is the low byte. Each channel is
// rounded and clamped to 0..255. For example, (1, 0.5, 0, 1) gives 255, 128, 0, 255, which packs
// to 0xFF0080FF.
int32_t gxgetink(NativeCall& c) {
  if (!inMode(c, kBoth)) return c.returnInt(0), 0;
  GLfloat v[4] = {0, 0, 0, 0};
  glGetFloatv(GL_CURRENT_COLOR, v);
  uint32_t packed = 0;
  for (int i = 0; i < 4; ++i) {
    const long b = std::clamp<long>(std::lround(255.0 * v[i]), 0, 255);
    packed |= static_cast<uint32_t>(b) << (8 * i);
  }
  c.returnInt(static_cast<int32_t>(packed));
  return 0;
}

// Only stored in the app state; nothing is sent to GL here.
int32_t gxpaper(NativeCall& c) {
  if (inMode(c, kBoth)) appState(c.rt, c.self)->paper = colourArg(c, 1);
  return 0;
}

int32_t gxgetpaper(NativeCall& c) {
  c.returnInt(inMode(c, kBoth) ? static_cast<int32_t>(appState(c.rt, c.self)->paper) : 0);
  return 0;
}

// Reads a single float of GL state, giving 0 if GL writes nothing.
float floatState(GLenum what) {
  GLfloat v = 0;
  glGetFloatv(what, &v);
  return v;
}

int32_t gxpointsize(NativeCall& c) {
  if (inMode(c, kBoth)) glPointSize(c.floatArg(1));
  return 0;
}

int32_t gxgetpointsize(NativeCall& c) {
  c.returnFloat(inMode(c, kBoth) ? floatState(GL_POINT_SIZE) : 0.0);
  return 0;
}

int32_t gxlinewidth(NativeCall& c) {
  if (inMode(c, kBoth)) glLineWidth(c.floatArg(1));
  return 0;
}

int32_t gxgetlinewidth(NativeCall& c) {
  c.returnFloat(inMode(c, kBoth) ? floatState(GL_LINE_WIDTH) : 0.0);
  return 0;
}

// Argument 1 is the repeat factor and the low 16 bits of argument 2 are the pattern. Stippling is
// enabled at once.
int32_t gxlinestipple(NativeCall& c) {
  if (!inMode(c, kBoth)) return 0;
  glLineStipple(c.intArg(1), static_cast<GLushort>(c.intArg(2)));
  glEnable(GL_LINE_STIPPLE);
  return 0;
}

int32_t gxnolinestipple(NativeCall& c) {
  if (inMode(c, kBoth)) glDisable(GL_LINE_STIPPLE);
  return 0;
}

// Any nonzero argument enables the capability. M limits the modes: lighting passes k3d, and the
// others default to both modes.
template <GLenum Cap, Modes M = kBoth>
int32_t enableCap(NativeCall& c) {
  if (inMode(c, M)) c.intArg(1) ? glEnable(Cap) : glDisable(Cap);
  return 0;
}

// Outside the allowed modes it answers false without querying GL.
template <GLenum Cap, Modes M = kBoth>
int32_t isCapEnabled(NativeCall& c) {
  c.returnBool(inMode(c, M) && glIsEnabled(Cap));
  return 0;
}

int32_t gxalphafunc(NativeCall& c) {
  if (inMode(c, kBoth)) glAlphaFunc(static_cast<GLenum>(c.intArg(1)), c.floatArg(2));
  return 0;
}

int32_t gxblendfunc(NativeCall& c) {
  if (inMode(c, kBoth)) glBlendFunc(static_cast<GLenum>(c.intArg(1)), static_cast<GLenum>(c.intArg(2)));
  return 0;
}

int32_t gxdepthfunc(NativeCall& c) {
  if (inMode(c, kBoth)) glDepthFunc(static_cast<GLenum>(c.intArg(1)));
  return 0;
}

int32_t gxloadidentity(NativeCall& c) {
  if (inMode(c, kBoth)) glLoadIdentity();
  return 0;
}

// Pushes beyond kUserPushLimit are ignored silently. Only pushes made here are counted.
int32_t gxpushmatrix(NativeCall& c) {
  if (!inMode(c, kBoth)) return 0;
  DrawingState& d = drawingState();
  if (d.userPushCount >= kUserPushLimit) return 0;
  glPushMatrix();
  ++d.userPushCount;
  return 0;
}

// Pops only what gxpushmatrix counted, so script code cannot pop matrices it did not push.
int32_t gxpopmatrix(NativeCall& c) {
  if (!inMode(c, kBoth)) return 0;
  DrawingState& d = drawingState();
  if (d.userPushCount <= 0) return 0;
  glPopMatrix();
  --d.userPushCount;
  return 0;
}

// Only one list may record at a time. A second gxnewlist raises kErrDenied, as does a failed
// glGenLists (id 0). The nonzero id is kept in listRecording and returned.
int32_t gxnewlist(NativeCall& c) {
  if (!inMode(c, kBoth)) return c.returnInt(0), 0;
  DrawingState& d = drawingState();
  if (d.listRecording) {
    c.raise(kErrDenied);
    return 0;
  }
  const GLuint list = glGenLists(1);
  if (!list) {
    c.raise(kErrDenied);
    return 0;
  }
  glNewList(list, GL_COMPILE);
  d.listRecording = list;
  c.returnInt(static_cast<int32_t>(list));
  return 0;
}

// Ends whichever list is recording; with none recording it raises kErrDenied.
int32_t gxendlist(NativeCall& c) {
  if (!inMode(c, kBoth)) return 0;
  DrawingState& d = drawingState();
  if (!d.listRecording) {
    c.raise(kErrDenied);
    return 0;
  }
  glEndList();
  d.listRecording = 0;
  return 0;
}

int32_t gxcalllist(NativeCall& c) {
  if (inMode(c, kBoth)) glCallList(static_cast<GLuint>(c.intArg(1)));
  return 0;
}

// The hook is chosen by the current mode: render2d in 2D, render3d in 3D.
int32_t gxrenderAll(NativeCall& c) {
  if (!inMode(c, kBoth)) return 0;
  const bool is2d = appState(c.rt, c.self)->sceneMode == kScene2d;
  if (auto render = is2d ? sceneHooks().render2d : sceneHooks().render3d) render(c.rt, c.self);
  return 0;
}

// A null entity or a 3D scene skips the hook; gxrenderEntity3d mirrors this for 3D.
int32_t gxrenderEntity(NativeCall& c) {
  const ObjectHandle e = c.objectArg(1);
  if (e && inMode(c, k2d))
    if (auto render = sceneHooks().renderEntity) render(c.rt, e);
  return 0;
}

int32_t gxrenderEntity3d(NativeCall& c) {
  const ObjectHandle e = c.objectArg(1);
  if (e && inMode(c, k3d))
    if (auto render = sceneHooks().renderEntity3d) render(c.rt, e);
  return 0;
}

// ---- 2D primitives ----

int32_t gxplot(NativeCall& c) {
  if (!inMode(c, k2d)) return 0;
  glBegin(GL_POINTS);
  pixelVertex(c.intArg(1), c.intArg(2));
  glEnd();
  return 0;
}

int32_t gxline(NativeCall& c) {
  if (!inMode(c, k2d)) return 0;
  drawLine2d(c.intArg(1), c.intArg(2), c.intArg(3), c.intArg(4));
  return 0;
}

// Argument 5 colours the first endpoint and argument 6 the second. GL blends between them along
// the line.
int32_t gxgouraudline(NativeCall& c) {
  if (!inMode(c, k2d)) return 0;
  const int32_t x1 = c.intArg(1), y1 = c.intArg(2), x2 = c.intArg(3), y2 = c.intArg(4);
  glBegin(GL_LINES);
  sendColour(colourArg(c, 5));
  pixelVertex(x1, y1);
  sendColour(colourArg(c, 6));
  pixelVertex(lineEnd(x1, x2), lineEnd(y1, y2));
  glEnd();
  return 0;
}

// A nonzero argument 5 fills the rectangle; zero draws its outline.
int32_t gxrect(NativeCall& c) {
  if (!inMode(c, k2d)) return 0;
  const int32_t x1 = c.intArg(1), y1 = c.intArg(2), x2 = c.intArg(3), y2 = c.intArg(4);
  if (c.intArg(5))
    drawFilledRect2d(x1, y1, x2, y2);
  else
    drawRectOutline2d(x1, y1, x2, y2);
  return 0;
}

// Arguments 5 to 8 colour the corners in the order (x1,y1), (x2,y1), (x2,y2), (x1,y2).
int32_t gxgouraudrect(NativeCall& c) {
  if (!inMode(c, k2d)) return 0;
  const int32_t x1 = c.intArg(1), y1 = c.intArg(2);
  const float x2 = static_cast<float>(lineEnd(x1, c.intArg(3))), y2 = static_cast<float>(lineEnd(y1, c.intArg(4)));
  const float fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1);
  glBegin(GL_QUADS);
  sendColour(colourArg(c, 5));
  vertex(fx1, fy1);
  sendColour(colourArg(c, 6));
  vertex(x2, fy1);
  sendColour(colourArg(c, 7));
  vertex(x2, y2);
  sendColour(colourArg(c, 8));
  vertex(fx1, y2);
  glEnd();
  return 0;
}

// Argument 7 chooses filled triangles, sent as raw floats, or an outline loop, sent through
// pixelVertex.
int32_t gxtriangle(NativeCall& c) {
  if (!inMode(c, k2d)) return 0;
  const bool fill = c.intArg(7) != 0;
  glBegin(fill ? GL_TRIANGLES : GL_LINE_LOOP);
  for (int i = 0; i < 3; ++i) {
    const int32_t x = c.intArg(1 + 2 * i), y = c.intArg(2 + 2 * i);
    fill ? vertex(static_cast<float>(x), static_cast<float>(y)) : pixelVertex(x, y);
  }
  glEnd();
  return 0;
}

// A circle is an ellipse with both radii equal to argument 3; argument 4 fills it.
int32_t gxcircle(NativeCall& c) {
  if (!inMode(c, k2d)) return 0;
  const auto r = static_cast<float>(c.intArg(3));
  drawEllipse2d(static_cast<float>(c.intArg(1)), static_cast<float>(c.intArg(2)), r, r, c.intArg(4) != 0);
  return 0;
}

int32_t gxellipse(NativeCall& c) {
  if (!inMode(c, k2d)) return 0;
  drawEllipse2d(static_cast<float>(c.intArg(1)), static_cast<float>(c.intArg(2)), static_cast<float>(c.intArg(3)),
       static_cast<float>(c.intArg(4)), c.intArg(5) != 0);
  return 0;
}

// Evaluates the cubic Bezier in polynomial form at 32 evenly spaced t, from 0 to 1 inclusive,
// rounding each point. For example, on x with control points 0, 0, 30, 30: c=0, b=90, a=-60, so
// t=0.5 gives 22.5-7.5=15. At t=1 it gives 0+90-60=30, the last control point.
int32_t gxbeziercurve(NativeCall& c) {
  if (!inMode(c, k2d)) return 0;
  double p[4][2];
  for (int i = 0; i < 4; ++i) p[i][0] = c.intArg(1 + 2 * i), p[i][1] = c.intArg(2 + 2 * i);
  glBegin(GL_LINE_STRIP);
  for (int k = 0; k < 32; ++k) {
    const double t = k / 31.0;
    double v[2];
    for (int a = 0; a < 2; ++a) {
      const double cc = 3 * (p[1][a] - p[0][a]);
      const double b = 3 * (p[2][a] - p[1][a]) - cc;
      const double aa = p[3][a] - p[0][a] - cc - b;
      v[a] = std::nearbyint(p[0][a] + cc * t + b * t * t + aa * t * t * t);
    }
    vertex(static_cast<float>(v[0]), static_cast<float>(v[1]));
  }
  glEnd();
  return 0;
}

// Draws rings+1 nested outlines, each one pixel further in. The x1 and y1 edges use colour 5 and
// the x2 and y2 edges use colour 6. For example, rings=2 draws insets 0, 1 and 2.
int32_t gxframe(NativeCall& c) {
  if (!inMode(c, k2d)) return 0;
  const int32_t x1 = c.intArg(1), y1 = c.intArg(2), x2 = c.intArg(3), y2 = c.intArg(4);
  const uint32_t c1 = colourArg(c, 5), c2 = colourArg(c, 6);
  // The count is capped at kMostRings. A negative count draws nothing, because the loop needs i=0
  // to be at most rings.
  const int32_t rings = std::min(c.intArg(7), kMostRings);
  for (int32_t i = 0; i <= rings; ++i) {
    const int32_t a = x1 + i, b = y1 + i, cx = x2 - i, d = y2 - i;
    sendColour(c1);
    glBegin(GL_LINE_STRIP);
    pixelVertex(a, d);
    pixelVertex(a, b);
    pixelVertex(cx + 1, b);
    glEnd();
    sendColour(c2);
    glBegin(GL_LINE_STRIP);
    pixelVertex(cx, b + 1);
    pixelVertex(cx, d);
    pixelVertex(a, d);
    glEnd();
  }
  return 0;
}

int32_t gxtranslate2d(NativeCall& c) {
  if (inMode(c, k2d)) glTranslatef(static_cast<float>(c.intArg(1)), static_cast<float>(c.intArg(2)), 0);
  return 0;
}

int32_t gxrotate2d(NativeCall& c) {
  if (inMode(c, k2d)) glRotatef(c.floatArg(1), 0, 0, 1);
  return 0;
}

int32_t gxscale2d(NativeCall& c) {
  if (inMode(c, k2d)) glScalef(c.floatArg(1), c.floatArg(2), 1);
  return 0;
}

int32_t gxnode(NativeCall& c) {
  if (inMode(c, k2d)) newNodeLayer(c.intArg(1));
  return 0;
}

int32_t gxcliprect(NativeCall& c) {
  if (!inMode(c, k2d)) return 0;
  pushClip(static_cast<float>(c.intArg(1)), static_cast<float>(c.intArg(2)), static_cast<float>(c.intArg(3)),
           static_cast<float>(c.intArg(4)), c.intArg(5), colourArg(c, 6));
  return 0;
}

// Pops the clip belonging to the current pick entity.
int32_t gxnocliprect(NativeCall& c) {
  if (inMode(c, k2d)) popClipOwnedBy(drawingState().pickEntity);
  return 0;
}

// ---- textures and text in 2D ----

int32_t gxstamp(NativeCall& c) {
  const ObjectHandle t = c.objectArg(1);
  if (t && inMode(c, k2d))
    if (auto stamp = sceneHooks().stampTexture) stamp(c.rt, t, c.intArg(2), c.intArg(3));
  return 0;
}

int32_t gxtexrect(NativeCall& c) {
  const ObjectHandle t = c.objectArg(1);
  if (t && inMode(c, k2d))
    if (auto draw = sceneHooks().drawTextureRect) draw(c.rt, t, c.intArg(2), c.intArg(3), c.intArg(4), c.intArg(5));
  return 0;
}

int32_t gxtexquad(NativeCall& c) {
  const ObjectHandle t = c.objectArg(1);
  if (!t || !inMode(c, k2d)) return 0;
  int32_t xy[8];
  for (int i = 0; i < 8; ++i) xy[i] = c.intArg(2 + i);
  if (auto draw = sceneHooks().drawTextureQuad) draw(c.rt, t, xy);
  return 0;
}

// Nothing is printed when the printable text comes out empty.
int32_t gxprint(NativeCall& c) {
  const ObjectHandle font = c.objectArg(1);
  if (!font || !inMode(c, k2d)) return 0;
  const std::string text = printableText(c.textArg(4));
  if (auto print = sceneHooks().print; print && !text.empty()) print(c.rt, font, c.intArg(2), c.intArg(3), text);
  return 0;
}

// A negative align gives 0, zero centres with -size/2 (truncated), and a positive align gives
// -size. For example, width 41 with align 0 shifts by -20.
int32_t alignOffset(int32_t align, int32_t size) { return align < 0 ? 0 : align == 0 ? -(size / 2) : -size; }

// All three hooks are needed: the print hook, plus textWidth and fontHeight to work out the
// offsets.
int32_t gxalignprint(NativeCall& c) {
  const ObjectHandle font = c.objectArg(1);
  if (!font || !inMode(c, k2d)) return 0;
  const std::string text = printableText(c.textArg(6));
  const SceneHooks& h = sceneHooks();
  if (text.empty() || !h.print || !h.textWidth || !h.fontHeight) return 0;
  const int32_t dx = alignOffset(c.intArg(2), h.textWidth(c.rt, font, text));
  const int32_t dy = alignOffset(c.intArg(3), h.fontHeight(c.rt, font));
  h.print(c.rt, font, c.intArg(4) + dx, c.intArg(5) + dy, text);
  return 0;
}

// (font, x, y, code); centred: the character's middle on (x, y).
int32_t printChar(NativeCall& c, bool centred) {
  if (!inMode(c, k2d)) return 0;
  const int32_t code = c.intArg(4);
  if (code < 0 || code > 255) {
    c.raise(kErrIllegalQuantity);
    return 0;
  }
  const ObjectHandle font = c.objectArg(1);
  const SceneHooks& h = sceneHooks();
  if (!font || !h.printChar) return 0;
  int32_t x = c.intArg(2), y = c.intArg(3);
  if (centred) {
    if (!h.charWidth || !h.fontHeight) return 0;
    x -= h.charWidth(c.rt, font, code) / 2;
    y -= h.fontHeight(c.rt, font) / 2;
  }
  h.printChar(c.rt, font, x, y, code);
  return 0;
}

int32_t gxprintchar(NativeCall& c) { return printChar(c, false); }
int32_t gxcenterchar(NativeCall& c) { return printChar(c, true); }

// ---- 3D ----

int32_t gxbegin(NativeCall& c) {
  if (inMode(c, k3d)) glBegin(static_cast<GLenum>(c.intArg(1)));
  return 0;
}

int32_t gxend(NativeCall& c) {
  if (inMode(c, k3d)) glEnd();
  return 0;
}

int32_t gxvertex(NativeCall& c) {
  if (inMode(c, k3d)) glVertex3f(c.floatArg(1), c.floatArg(2), c.floatArg(3));
  return 0;
}

int32_t gxnormal(NativeCall& c) {
  if (inMode(c, k3d)) glNormal3f(c.floatArg(1), c.floatArg(2), c.floatArg(3));
  return 0;
}

int32_t gxtexcoord(NativeCall& c) {
  if (inMode(c, k3d)) glTexCoord2f(c.floatArg(1), c.floatArg(2));
  return 0;
}

// Units 1 to 32 map to GL_TEXTURE0+unit-1; for example, unit 2 gives GL_TEXTURE1. Without the
// function pointer, or with another unit, it falls back to a plain texture coordinate.
int32_t gxmultitexcoord(NativeCall& c) {
  if (!inMode(c, k3d)) return 0;
  const int32_t unit = c.intArg(1);
  const MultiTexCoordFn fn = screenRecord().multiTexCoordFn;
  if (fn && unit >= 1 && unit <= 32)
    fn(GL_TEXTURE0 + static_cast<uint32_t>(unit - 1), c.floatArg(2), c.floatArg(3));
  else
    glTexCoord2f(c.floatArg(2), c.floatArg(3));
  return 0;
}

int32_t gxedgeflag(NativeCall& c) {
  if (inMode(c, k3d)) glEdgeFlag(c.intArg(1) ? GL_TRUE : GL_FALSE);
  return 0;
}

int32_t gxtranslate3d(NativeCall& c) {
  if (inMode(c, k3d)) glTranslatef(c.floatArg(1), c.floatArg(2), c.floatArg(3));
  return 0;
}

int32_t gxrotate3d(NativeCall& c) {
  if (inMode(c, k3d)) glRotatef(c.floatArg(1), c.floatArg(2), c.floatArg(3), c.floatArg(4));
  return 0;
}

int32_t gxscale3d(NativeCall& c) {
  if (inMode(c, k3d)) glScalef(c.floatArg(1), c.floatArg(2), c.floatArg(3));
  return 0;
}

int32_t gxlookat(NativeCall& c) {
  if (!inMode(c, k3d)) return 0;
  double v[9];
  for (int i = 0; i < 9; ++i) v[i] = c.floatArg(1 + i);
  gluLookAt(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
  return 0;
}

// Chooses the textured quadric while texture mapping is on; either one may be null.
GLUquadric* quadric3d() {
  const DrawingState& d = drawingState();
  return d.textureMapped ? d.texturedQuadric : d.solidQuadric;
}

// Clamps a tessellation count to 0..512. For example, 1000 becomes 512 and -5 becomes 0.
GLint slices(int32_t n) { return std::clamp(n, 0, kMostSlices); }

// Without a quadric nothing is drawn; the cylinder and disk methods below follow the same rule.
int32_t gxsphere(NativeCall& c) {
  if (!inMode(c, k3d) || !quadric3d()) return 0;
  gluSphere(quadric3d(), c.floatArg(1), slices(c.intArg(2)), slices(c.intArg(3)));
  return 0;
}

int32_t gxcylinder(NativeCall& c) {
  if (!inMode(c, k3d) || !quadric3d()) return 0;
  gluCylinder(quadric3d(), c.floatArg(1), c.floatArg(2), c.floatArg(3), slices(c.intArg(4)), slices(c.intArg(5)));
  return 0;
}

int32_t gxdisk(NativeCall& c) {
  if (!inMode(c, k3d) || !quadric3d()) return 0;
  gluDisk(quadric3d(), c.floatArg(1), c.floatArg(2), slices(c.intArg(3)), slices(c.intArg(4)));
  return 0;
}

int32_t gxpartialdisk(NativeCall& c) {
  if (!inMode(c, k3d) || !quadric3d()) return 0;
  gluPartialDisk(quadric3d(), c.floatArg(1), c.floatArg(2), slices(c.intArg(3)), slices(c.intArg(4)), c.floatArg(5),
                 c.floatArg(6));
  return 0;
}

// The active unit's bit is 1<<(unit-1), so unit 3 gives 0x4; a unit outside 1..32 gives 0 and
// leaves the mask unchanged. A null texture turns mapping off. If the bind hook is missing or
// fails, all state stays as it was.
int32_t gxtexmap(NativeCall& c) {
  if (!inMode(c, k3d)) return 0;
  DrawingState& d = drawingState();
  const uint32_t bit = d.activeUnit >= 1 && d.activeUnit <= 32 ? 1u << (d.activeUnit - 1) : 0;
  const ObjectHandle t = c.objectArg(1);
  if (!t) {
    glDisable(GL_TEXTURE_2D);
    d.textureMapped = false;
    d.enabledUnits &= ~bit;
    return 0;
  }
  auto bind = sceneHooks().bindTexture;
  if (!bind || !bind(c.rt, t)) return 0;
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  d.textureMapped = true;
  d.enabledUnits |= bit;
  return 0;
}

// Only units 1 to unitCount are accepted. The unit is recorded even when there is no function
// pointer to switch GL's active unit.
int32_t gxactivetexture(NativeCall& c) {
  if (!inMode(c, k3d)) return 0;
  DrawingState& d = drawingState();
  const int32_t unit = c.intArg(1);
  if (unit < 1 || unit > d.unitCount) return 0;
  if (const ActiveTextureFn fn = screenRecord().activeTextureFn) fn(GL_TEXTURE0 + static_cast<uint32_t>(unit - 1));
  d.activeUnit = unit;
  return 0;
}

// Passes 0 as the texture, which is how it differs from the textured overload below.
int32_t gxprint3d(NativeCall& c) {
  const ObjectHandle font = c.objectArg(1);
  if (!font || !inMode(c, k3d)) return 0;
  if (auto print = sceneHooks().print3d)
    print(c.rt, font, 0, c.floatArg(2), c.floatArg(3), printableText(c.textArg(4)));
  return 0;
}

int32_t gxprint3dTextured(NativeCall& c) {
  const ObjectHandle font = c.objectArg(1), texture = c.objectArg(2);
  if (!font || !texture || !inMode(c, k3d)) return 0;
  if (auto print = sceneHooks().print3d)
    print(c.rt, font, texture, c.floatArg(3), c.floatArg(4), printableText(c.textArg(5)));
  return 0;
}

// Overloads are told apart by signature. For example, gxtranslate(int,int) is the 2D form and
// gxtranslate(float,float,float) the 3D form.
const NativeBindings kBindings{
    {"%app", ":gxcls()", gxcls},
    {"%app", ":gxclsdepth()", gxclsdepth},
    {"%app", ":gxink(int)", gxinkInt},
    {"%app", ":gxink(float,float,float)", gxinkRgb},
    {"%app", ":gxink(float,float,float,float)", gxinkRgba},
    {"%app", "int:gxgetink()", gxgetink},
    {"%app", ":gxpaper(int)", gxpaper},
    {"%app", "int:gxgetpaper()", gxgetpaper},
    {"%app", ":gxpointsize(float)", gxpointsize},
    {"%app", "float:gxgetpointsize()", gxgetpointsize},
    {"%app", ":gxlinewidth(float)", gxlinewidth},
    {"%app", "float:gxgetlinewidth()", gxgetlinewidth},
    {"%app", ":gxlinestipple(int,int)", gxlinestipple},
    {"%app", ":gxnolinestipple()", gxnolinestipple},
    {"%app", ":gxalphatest(boolean)", enableCap<GL_ALPHA_TEST>},
    {"%app", "boolean:gxisalphatest()", isCapEnabled<GL_ALPHA_TEST>},
    {"%app", ":gxalphafunc(int,float)", gxalphafunc},
    {"%app", ":gxblend(boolean)", enableCap<GL_BLEND>},
    {"%app", "boolean:gxisblend()", isCapEnabled<GL_BLEND>},
    {"%app", ":gxblendfunc(int,int)", gxblendfunc},
    {"%app", ":gxdepthtest(boolean)", enableCap<GL_DEPTH_TEST>},
    {"%app", "boolean:gxisdepthtest()", isCapEnabled<GL_DEPTH_TEST>},
    {"%app", ":gxdepthfunc(int)", gxdepthfunc},
    {"%app", ":gxloadidentity()", gxloadidentity},
    {"%app", ":gxpushmatrix()", gxpushmatrix},
    {"%app", ":gxpopmatrix()", gxpopmatrix},
    {"%app", "int:gxnewlist()", gxnewlist},
    {"%app", ":gxendlist(int)", gxendlist},
    {"%app", ":gxcalllist(int)", gxcalllist},
    {"%app", ":gxrender()", gxrenderAll},
    {"%app", ":gxrender(entity)", gxrenderEntity},
    {"%app", ":gxrender(entity3d)", gxrenderEntity3d},
    {"%app", ":gxplot(int,int)", gxplot},
    {"%app", ":gxline(int,int,int,int)", gxline},
    {"%app", ":gxgouraudline(int,int,int,int,int,int)", gxgouraudline},
    {"%app", ":gxrect(int,int,int,int,int)", gxrect},
    {"%app", ":gxgouraudrect(int,int,int,int,int,int,int,int)", gxgouraudrect},
    {"%app", ":gxtriangle(int,int,int,int,int,int,int)", gxtriangle},
    {"%app", ":gxcircle(int,int,int,int)", gxcircle},
    {"%app", ":gxellipse(int,int,int,int,int)", gxellipse},
    {"%app", ":gxbeziercurve(int,int,int,int,int,int,int,int)", gxbeziercurve},
    {"%app", ":gxframe(int,int,int,int,int,int,int)", gxframe},
    {"%app", ":gxtranslate(int,int)", gxtranslate2d},
    {"%app", ":gxrotate(float)", gxrotate2d},
    {"%app", ":gxscale(float,float)", gxscale2d},
    {"%app", ":gxnode(int)", gxnode},
    {"%app", ":gxcliprect(int,int,int,int,int,int)", gxcliprect},
    {"%app", ":gxnocliprect()", gxnocliprect},
    {"%app", ":gxstamp(texture,int,int)", gxstamp},
    {"%app", ":gxtexrect(texture,int,int,int,int)", gxtexrect},
    {"%app", ":gxtexquad(texture,int,int,int,int,int,int,int,int)", gxtexquad},
    {"%app", ":gxprint(font,int,int,string)", gxprint},
    {"%app", ":gxalignprint(font,int,int,int,int,string)", gxalignprint},
    {"%app", ":gxprintchar(font,int,int,int)", gxprintchar},
    {"%app", ":gxcenterchar(font,int,int,int)", gxcenterchar},
    {"%app", ":gxbegin(int)", gxbegin},
    {"%app", ":gxend()", gxend},
    {"%app", ":gxvertex(float,float,float)", gxvertex},
    {"%app", ":gxnormal(float,float,float)", gxnormal},
    {"%app", ":gxtexcoord(float,float)", gxtexcoord},
    {"%app", ":gxmultitexcoord(int,float,float)", gxmultitexcoord},
    {"%app", ":gxedgeflag(boolean)", gxedgeflag},
    {"%app", ":gxtranslate(float,float,float)", gxtranslate3d},
    {"%app", ":gxrotate(float,float,float,float)", gxrotate3d},
    {"%app", ":gxscale(float,float,float)", gxscale3d},
    {"%app", ":gxlookat(float,float,float,float,float,float,float,float,float)", gxlookat},
    {"%app", ":gxsphere(float,int,int)", gxsphere},
    {"%app", ":gxcylinder(float,float,float,int,int)", gxcylinder},
    {"%app", ":gxdisk(float,float,int,int)", gxdisk},
    {"%app", ":gxpartialdisk(float,float,int,int,float,float)", gxpartialdisk},
    {"%app", ":gxlighting(boolean)", enableCap<GL_LIGHTING, k3d>},
    {"%app", "boolean:gxislighting()", isCapEnabled<GL_LIGHTING, k3d>},
    {"%app", ":gxtexmap(texture)", gxtexmap},
    {"%app", ":gxactivetexture(int)", gxactivetexture},
    {"%app", ":gxprint(font3d,float,float,string)", gxprint3d},
    {"%app", ":gxprint(font3d,texture,float,float,string)", gxprint3dTextured},
};

}  // namespace

}  // namespace vespra
