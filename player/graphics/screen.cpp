/*
 * Owns the process's single screen. It opens and closes the window through the platform layer and
 * resets GL state. It builds the DrawingState (quadrics, pick slots, clip stack, scratch tables)
 * that the other drawing code reaches through drawingState(). That state exists only between a
 * successful openScreen and closeScreen. Clip rectangles nest on the stencil buffer: each level
 * increments the stencil inside its rectangle, and only pixels at the current depth pass. A
 * DrawingMark lets callers pop clips and matrix pushes back to an earlier point after an error.
 */
#include "graphics/screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "graphics/gl.h"
#include "platform/gl_window.h"
#include "platform/message_box.h"

namespace vespra {

namespace {

ScreenRecord gScreen;
// Null while no screen is open; drawingState() then answers gNoDrawing, whose empty pick and clip
// tables make recordLayer skip recording and pushClip return early.
std::unique_ptr<DrawingState> gDrawing;
DrawingState gNoDrawing;  // what drawingState() answers without a screen: writes go nowhere that matters

constexpr double kPi = 3.14159265358979323846;

void initDrawingState() {
  glClearColor(0, 0, 0, 0);
  glClearDepth(1.0);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glShadeModel(GL_SMOOTH);
  // Every listed capability starts off, so features such as the stencil test are switched on only
  // where code here enables them, as pushClip does.
  for (GLenum cap : {GL_POINT_SMOOTH, GL_LINE_SMOOTH, GL_POLYGON_SMOOTH, GL_SCISSOR_TEST, GL_ALPHA_TEST,
                     GL_STENCIL_TEST, GL_DEPTH_TEST, GL_BLEND, GL_DITHER, GL_LIGHTING, GL_CULL_FACE})
    glDisable(cap);
  for (GLenum hint : {GL_POINT_SMOOTH_HINT, GL_LINE_SMOOTH_HINT, GL_POLYGON_SMOOTH_HINT, GL_FOG_HINT,
                      GL_PERSPECTIVE_CORRECTION_HINT})
    glHint(hint, GL_NICEST);

  auto d = std::make_unique<DrawingState>();
  // Slot and clip tables are sized once and indexed without growing; clipStack has kClipLevels + 1
  // entries because level 0 is unused.
  d->pickSlots.assign(kPickSlots, PickSlot{});
  d->clipStack.assign(kClipLevels + 1, ClipEntry{});
  GLint units = 1;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  // The reported unit count is clamped to 1..32.
  d->unitCount = std::clamp<int32_t>(units, 1, 32);
  // The flat quadric has no normals and is used for 2D ellipses; the solid one has smooth normals,
  // and the textured one also generates texture coordinates.
  d->flatQuadric = gluNewQuadric();
  gluQuadricNormals(d->flatQuadric, GLU_NONE);
  d->solidQuadric = gluNewQuadric();
  gluQuadricNormals(d->solidQuadric, GLU_SMOOTH);
  d->texturedQuadric = gluNewQuadric();
  gluQuadricNormals(d->texturedQuadric, GLU_SMOOTH);
  gluQuadricTexture(d->texturedQuadric, GL_TRUE);
  d->scratchPixels.assign(static_cast<size_t>(kScratchSide) * kScratchSide * 4, 0);
  d->spanLeft.assign(kScratchSide, 0);
  d->spanRight.assign(kScratchSide, 0);
  d->fillStack.assign(kScratchSide, {0, 0});
  gDrawing = std::move(d);
}

void releaseDrawingState() {
  // Does nothing when no drawing state was built; closeScreen calls it before the window closes.
  if (!gDrawing) return;
  for (GLUquadric* q : {gDrawing->flatQuadric, gDrawing->solidQuadric, gDrawing->texturedQuadric})
    if (q) gluDeleteQuadric(q);
  gDrawing.reset();
}

const char* failureText(platform::WindowFailure f) {
  switch (f) {
    case platform::WindowFailure::DeviceContext: return "Unable to create an OpenGL device context";
    case platform::WindowFailure::PixelFormat: return "Unable to find a suitable PixelFormat";
    case platform::WindowFailure::SetPixelFormat: return "Unable to set the PixelFormat";
    case platform::WindowFailure::Context: return "Unable to create an OpenGL rendering context";
    case platform::WindowFailure::MakeCurrent: return "Unable to activate the OpenGL rendering context";
    default: return "Unable to create a window";
  }
}

void frustumFor(double fovy, double aspect, double zNear, double zFar) {
  // t is the top of the near plane. With fovy 90 and zNear 1, tan(pi/4) * 1 gives t = 1, and with
  // aspect 4/3 the sides are ±1.333.
  const double t = std::tan(kPi * fovy / 360.0) * zNear;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-t * aspect, t * aspect, -t, t, zNear, zFar);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// Fills the rectangle with colour writes off: only the stencil changes.
void stencilOnlyRect(float x1, float y1, float x2, float y2) {
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glRectf(x1, y1, x2, y2);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void strip(std::initializer_list<float> xy) {
  glBegin(GL_LINE_STRIP);
  // Each consecutive pair of values is one vertex.
  for (auto it = xy.begin(); it != xy.end(); it += 2) glVertex2f(it[0], it[1]);
  glEnd();
}

// The outline and bevel drawn around a clip rectangle, under the enclosing clip.
void clipDecoration(float x1, float y1, float x2, float y2, int32_t style) {
  // Style 1 draws a black outline one pixel out. Style 2 is a raised bevel (white top and left,
  // grey bottom and right) and style 3 a sunken one with the colours swapped; both get a black
  // outline three pixels out. Any other style draws nothing.
  if (style < 1 || style > 3) return;
  // Restores the caller's current colour after the decoration's colour changes.
  glPushAttrib(GL_CURRENT_BIT);
  const float o = 0.375f;
  auto outline = [&](float grow) {
    glColor4ub(0, 0, 0, 255);
    glBegin(GL_LINE_LOOP);
    glVertex2f(x1 - grow + o, y1 - grow + o);
    glVertex2f(x1 - grow + o, y2 + grow + o);
    glVertex2f(x2 + grow + o, y2 + grow + o);
    glVertex2f(x2 + grow + o, y1 - grow + o);
    glEnd();
  };
  if (style == 1) {
    outline(1);
  } else {
    const float a = x1 - 2 + o, b = y1 - 2 + o, c = x2 + 2 + o, d = y2 + 2 + o;
    const bool raised = style == 2;
    raised ? glColor4ub(255, 255, 255, 255) : glColor4ub(128, 128, 128, 255);
    strip({a, d, a, b, c + 1, b});
    strip({a + 1, d - 1, a + 1, b + 1, c, b + 1});
    raised ? glColor4ub(128, 128, 128, 255) : glColor4ub(255, 255, 255, 255);
    strip({c, b + 1, c, d, a, d});
    strip({c - 1, b + 2, c - 1, d - 1, a + 1, d - 1});
    outline(3);
  }
  glPopAttrib();
}

}  // namespace

ScreenRecord& screenRecord() { return gScreen; }
DrawingState& drawingState() { return gDrawing ? *gDrawing : gNoDrawing; }
bool screenOpen() { return gScreen.open; }

// True at once with an open screen; otherwise the platform's shared context decides.
bool ensureGl() { return gScreen.open || platform::ensureSharedContext(); }

bool openScreen(std::string_view title, int32_t width, int32_t height, int32_t colorBits, int32_t mode) {
  // Any earlier screen is closed first, so its drawing state is released before the new window's
  // context exists.
  closeScreen();
  platform::WindowRequest req;
  req.title = title;
  // Only the window request is clamped to 1; the projection and the record get the caller's
  // values.
  req.width = std::max<int32_t>(width, 1);
  req.height = std::max<int32_t>(height, 1);
  req.colorBits = colorBits;
  req.fullScreen = mode == kFullScreen;
  const platform::WindowResult r = platform::openScreenWindow(req);
  if (r.failure != platform::WindowFailure::None) {
    platform::showMessageBox("Vespra Player", failureText(r.failure), platform::kMessageBoxError);
    return false;
  }
  gScreen.open = true;
  setPerspectiveForSize(width, height);

  const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  // The multitexture entry points are fetched only when the extension string names it; otherwise
  // they stay null.
  if (ext && std::strstr(ext, "GL_ARB_multitexture")) {
    gScreen.activeTextureFn = reinterpret_cast<ActiveTextureFn>(platform::glEntryPoint("glActiveTextureARB"));
    gScreen.multiTexCoordFn =
        reinterpret_cast<MultiTexCoordFn>(platform::glEntryPoint("glMultiTexCoord2fARB"));
  }
  setVsync(true);
  initDrawingState();
  // The mode comes from the platform result, which can differ from the request.
  gScreen.screenMode = r.fullScreen ? kFullScreen : kWindowed;
  gScreen.screenWidth = width;
  gScreen.screenHeight = height;
  gScreen.colorBits = colorBits;
  return true;
}

void closeScreen() {
  if (!gScreen.open) return;
  releaseDrawingState();
  platform::closeScreenWindow();
  // Resetting the record clears open, the sizes and the multitexture pointers together.
  gScreen = ScreenRecord{};
}

void setPerspectiveForSize(int32_t width, int32_t height) {
  // Avoids a division by zero in the aspect ratio.
  if (height == 0) height = 1;
  glViewport(0, 0, width, height);
  frustumFor(45.0, static_cast<double>(width) / height, 1.0, 1000.0);
}

void setOrthoProjection() {
  glViewport(0, 0, gScreen.screenWidth, gScreen.screenHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Bottom is the height and top is 0, so y grows downward like pixel rows. Visible z runs from 0
  // to 65535, and a larger z is nearer the viewer.
  glOrtho(0, gScreen.screenWidth, gScreen.screenHeight, 0, -65535.0, 0.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void setPerspectiveProjection(float fovy, float aspect, float zNear, float zFar) {
  frustumFor(fovy, aspect, zNear, zFar);
}

void setVsync(bool enabled) {
  // A negative reading means the swap interval can't be queried, so nothing is changed; otherwise
  // it is set only when it differs.
  const int32_t now = platform::swapInterval();
  if (now < 0) return;
  if (enabled && now != 1) platform::setSwapInterval(1);
  if (!enabled && now != 0) platform::setSwapInterval(0);
}

// ---- depth layers ----

namespace {
void recordLayer(ObjectHandle entity, int32_t node) {
  DrawingState& d = drawingState();
  // Each layer sits one unit higher in z, so under the orthographic projection a later layer is
  // nearer than every earlier one.
  glTranslatef(0, 0, 1);
  // Layers past the table are drawn but not recorded: they pick as nothing.
  if (d.pickCount >= 0 && d.pickCount < kPickSlots && !d.pickSlots.empty())
    d.pickSlots[static_cast<size_t>(d.pickCount)] = {entity, node};
  // pickCount stops at kPickSlots, so later layers all share that count and are not recorded.
  if (d.pickCount < kPickSlots) ++d.pickCount;
}
}  // namespace

void newLayer(ObjectHandle entity) {
  DrawingState& d = drawingState();
  d.pickEntity = entity;
  d.pickNode = 0;
  recordLayer(entity, 0);
}

void newNodeLayer(int32_t node) {
  DrawingState& d = drawingState();
  d.pickNode = node;
  recordLayer(d.pickEntity, node);
}

void resetLayers() {
  DrawingState& d = drawingState();
  d.pickEntity = 0;
  d.pickNode = 0;
  d.pickCount = 1;
}

// ---- colour ----

void sendColour(uint32_t c) {
  const auto& m = drawingState().colorModulation;
  auto byte = [&](int i) {
    // Byte i (red at i = 0) is scaled by modulation i, rounded and clamped: a channel of 200 with
    // modulation 1.5 gives 300, stored as 255; with 0.5 it gives 100.
    const double v = std::nearbyint(m[static_cast<size_t>(i)] * static_cast<double>((c >> (8 * i)) & 0xFF));
    return static_cast<GLubyte>(std::clamp(v, 0.0, 255.0));
  };
  glColor4ub(byte(0), byte(1), byte(2), byte(3));
}

void sendColour(float r, float g, float b, float a) {
  const auto& m = drawingState().colorModulation;
  glColor4f(m[0] * r, m[1] * g, m[2] * b, m[3] * a);
}

// ---- clip rectangles ----

void pushClip(float x1, float y1, float x2, float y2, int32_t style, uint32_t colour) {
  DrawingState& d = drawingState();
  if (d.clipStack.empty()) return;
  settleTexturing();
  // When the clip on top belongs to the entity now drawing, it is popped first, so the entity's
  // new clip replaces it.
  if (d.clipDepth > 0 && d.clipStack[static_cast<size_t>(d.clipDepth)].owner == d.pickEntity) popClip();
  // Requests past 255 levels are ignored, since the 8-bit stencil can count no higher.
  if (d.clipDepth >= kClipLevels) return;
  // The rectangle covers the pixels x1..x2 and y1..y2 inclusive, whichever way round they are given.
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  // The first level starts the test at reference 0, so drawing passes where no clip has marked the
  // stencil.
  if (d.clipDepth == 0) {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 0, 255);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  }
  // The decoration is drawn before the increment, under the enclosing level's test.
  clipDecoration(x1, y1, x2, y2, style);
  // The test still compares against the parent depth, so only pixels inside both rectangles are
  // incremented, and nested clips intersect. Pixels at level 1 inside the new rectangle become 2.
  glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
  // A zero top byte (alpha) means no fill, so only the stencil is marked.
  if ((colour >> 24) != 0) {
    glPushAttrib(GL_CURRENT_BIT);
    sendColour(colour);
    // The +1 on the right and bottom covers the inclusive corner pixels.
    glRectf(x1, y1, x2 + 1, y2 + 1);
    glPopAttrib();
  } else {
    stencilOnlyRect(x1, y1, x2 + 1, y2 + 1);
  }
  ClipEntry& e = d.clipStack[static_cast<size_t>(++d.clipDepth)];
  e.owner = d.pickEntity;
  e.x1 = x1, e.y1 = y1, e.x2 = x2, e.y2 = y2;
  // The modelview matrix is kept so popClip can redraw the same rectangle in the same place after
  // later transforms.
  glGetDoublev(GL_MODELVIEW_MATRIX, e.matrix.data());
  glStencilFunc(GL_EQUAL, d.clipDepth, 255);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void popClip() {
  DrawingState& d = drawingState();
  if (d.clipDepth <= 0) return;
  settleTexturing();
  const ClipEntry& e = d.clipStack[static_cast<size_t>(d.clipDepth)];
  glStencilFunc(GL_EQUAL, d.clipDepth, 255);
  // Decrementing only pixels at this depth inside the rectangle returns them to the parent level
  // and leaves all others alone.
  glStencilOp(GL_DECR, GL_DECR, GL_DECR);
  glPushMatrix();
  glLoadMatrixd(e.matrix.data());
  stencilOnlyRect(e.x1, e.y1, e.x2 + 1, e.y2 + 1);
  glPopMatrix();
  // Leaving the last level turns the test off; otherwise drawing passes at the parent depth again.
  if (d.clipDepth == 1) {
    glDisable(GL_STENCIL_TEST);
  } else {
    glStencilFunc(GL_EQUAL, d.clipDepth - 1, 255);
  }
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  d.clipStack[static_cast<size_t>(d.clipDepth)] = ClipEntry{};
  --d.clipDepth;
}

void settleTexturing() {
  DrawingState& d = drawingState();
  // pushClip and popClip call this first, so their stencil rectangles are not drawn textured.
  if (!d.texturingLeftOn) return;
  d.texturingLeftOn = false;
  glDisable(GL_TEXTURE_2D);
}

void popClipOwnedBy(ObjectHandle owner) {
  DrawingState& d = drawingState();
  if (d.clipDepth > 0 && d.clipStack[static_cast<size_t>(d.clipDepth)].owner == owner) popClip();
}

void resetClips() {
  DrawingState& d = drawingState();
  // Only the recorded entries are cleared; stencil buffer contents are not touched here. The size
  // check covers the empty state used without a screen.
  for (int32_t i = 1; i <= d.clipDepth && static_cast<size_t>(i) < d.clipStack.size(); ++i)
    d.clipStack[static_cast<size_t>(i)] = ClipEntry{};
  d.clipDepth = 0;
  // GL state is changed only while a screen is open.
  if (gScreen.open) {
    glDisable(GL_STENCIL_TEST);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  }
}

// ---- unwinding ----

DrawingMark drawingMark() {
  const DrawingState& d = drawingState();
  return {d.userPushCount, d.clipDepth};
}

void unwindTo(const DrawingMark& mark) {
  DrawingState& d = drawingState();
  while (d.clipDepth > mark.clipDepth) popClip();
  glMatrixMode(GL_MODELVIEW);
  while (d.userPushCount > mark.userPushCount) {
    glPopMatrix();
    --d.userPushCount;
  }
}

void undoUserPushes() {
  DrawingState& d = drawingState();
  if (d.userPushCount <= 0) return;
  glMatrixMode(GL_MODELVIEW);
  // The current matrix is saved, every script push is popped, and the saved matrix is reloaded.
  // This restores the stack depth but keeps the current transform.
  glGetDoublev(GL_MODELVIEW_MATRIX, d.savedMatrix.data());
  for (; d.userPushCount > 0; --d.userPushCount) glPopMatrix();
  glLoadMatrixd(d.savedMatrix.data());
}

}  // namespace vespra
