/*
 * Runs the frame cycle of a scene program. flipFrame ends the current frame, runs the message
 * queue, timers and deferred deletions, then picks, pumps window events, draws the overlays and
 * swaps. It then counts the frame and the frame rate, clears, and opens the next frame with
 * beginFrame. beginFrame sets an orthographic (2D) or perspective (3D) projection and resets
 * drawing state, and endFrame undoes what the frame enabled or pushed. The file-level counters
 * below keep the flip count and the frame-rate window from one call to the next.
 */
#include "graphics/frame.h"

#include <cmath>
#include <string>

#include "core/globals_state.h"
#include "core/messages.h"
#include "core/object_store.h"
#include "core/runtime.h"
#include "graphics/app_state.h"
#include "graphics/capture.h"
#include "graphics/gl.h"
#include "graphics/scene_hooks.h"
#include "graphics/screen.h"
#include "platform/clock.h"
#include "platform/gl_window.h"
#include "platform/input_events.h"

namespace vespra {

namespace {

// Frames counted by flipFrame, with or without an open screen.
int64_t gFlips = 0;
uint32_t gFpsFrames = 0;
// Millisecond clock reading at which the current frame-rate window began.
uint32_t gFpsSince = 0;
bool gFpsStarted = false;

// Whatever an error left pushed on the model-view stack goes before a frame begins.
void dropStrayMatrices() {
  glMatrixMode(GL_MODELVIEW);
  GLint depth = 1;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  // Pops down to depth 1, because the bottom matrix of the stack cannot be popped.
  for (; depth > 1; --depth) glPopMatrix();
}

}  // namespace

void clearWithPaper(uint32_t paper) {
  // The paper's low byte is red, then green, then blue. For example, 0x00FF8000 clears to red 0,
  // green 128/255 and blue 1.
  glClearColor((paper & 0xFF) / 255.0f, ((paper >> 8) & 0xFF) / 255.0f, ((paper >> 16) & 0xFF) / 255.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void drawDebugOverlay(Runtime& rt) {
  const PointerState& p = rt.task.events.pointer;
  // Only depth and stencil are cleared, so the overlay is drawn on top of the finished frame's
  // colours.
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  resetClips();
  setOrthoProjection();
  reset2dState();
  resetLayers();
  newLayer(0);
  glColor4f(0, 0, 0, 0.5f);
  glRectf(10, 6, 121, 67);
  glColor4f(0, 0, 0, 1);
  glBegin(GL_LINE_LOOP);
  glVertex2f(10.375f, 6.375f);
  glVertex2f(10.375f, 66.375f);
  glVertex2f(120.375f, 66.375f);
  glVertex2f(120.375f, 6.375f);
  glEnd();
  const std::string lines[3] = {
      "Object: " + std::to_string(p.mouseOverEntity) + " Node: " + std::to_string(p.mouseOverNode),
      "[" + std::to_string(p.mouseX) + ", " + std::to_string(p.mouseY) + "]",
      "FPS: " + std::to_string(framesPerSecond()),
  };
  // Each line is drawn twice: first in black, offset by one pixel in x and y, then in white, which
  // gives the text a shadow.
  for (int i = 0; i < 3; ++i) {
    glColor4f(0, 0, 0, 1);
    drawOverlayText(21, 21 + 20 * i, lines[i].c_str());
    glColor4f(1, 1, 1, 1);
    drawOverlayText(20, 20 + 20 * i, lines[i].c_str());
  }
}

void countFrameRate() {
  const uint32_t now = platform::millisecondClock();
  if (!gFpsStarted) {
    gFpsStarted = true;
    gFpsSince = now;
  }
  ++gFpsFrames;
  // Unsigned subtraction keeps the elapsed time right even when the millisecond clock wraps
  // around.
  const uint32_t elapsed = now - gFpsSince;
  if (elapsed > 1000) {
    // For example, 61 frames over 1016 ms gives lround(60.04) = 60, and then a new window starts
    // at now.
    framesPerSecond() = static_cast<int32_t>(std::lround(gFpsFrames / (elapsed / 1000.0)));
    gFpsFrames = 0;
    gFpsSince = now;
  }
}

// Mouse-over tracking sends the object under the mouse its message; otherwise the object under the
// mouse is only refreshed while the left button is held.
void pickStep(Runtime& rt) {
  auto pick = sceneHooks().pick;
  // Without a pick hook, the object under the mouse is never refreshed.
  if (!pick) return;
  PointerState& p = rt.task.events.pointer;
  if (p.mouseFeedback) {
    pick(rt);
    // The message is sent only when pick left a nonzero entity that the object store still holds,
    // and its text is the node number.
    if (p.mouseOverEntity && rt.objects->valid(p.mouseOverEntity))
      send(rt, 0, p.mouseOverEntity, kEventMouseOver, std::to_string(p.mouseOverNode));
  } else if (p.buttonDown) {
    pick(rt);
  }
}

void sampleMouseForNextFrame(Runtime& rt) {
  const platform::MouseSample m = platform::sampleMouse();
  PointerState& p = rt.task.events.pointer;
  p.mouseDesktopX = m.desktopX;
  p.mouseDesktopY = m.desktopY;
  p.mouseX = m.clientX;
  p.mouseY = m.clientY;
}

int64_t flipCount() { return gFlips; }

void reset2dState() {
  DrawingState& d = drawingState();
  d.colorModulation = {1, 1, 1, 1};
  glColor4f(1, 1, 1, 1);
  glPointSize(1);
  glLineWidth(1);
  glDisable(GL_LINE_STIPPLE);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_NOTEQUAL, 0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
}

void beginFrame(Runtime& rt, ObjectHandle app, AppState& s) {
  if (!screenOpen() || s.sceneMode == kNoSceneMode) return;
  DrawingState& d = drawingState();
  dropStrayMatrices();
  resetClips();
  if (s.sceneMode == kScene2d) {
    setOrthoProjection();
    reset2dState();
    resetLayers();
    resetMousePointerNumber();
    glLoadIdentity();
    newLayer(app);  // what the program draws itself picks as the program
  } else {
    const ScreenRecord& scr = screenRecord();
    // A screen height of 0 is divided as 1, so the aspect ratio stays finite.
    setPerspectiveProjection(45.0f, static_cast<float>(scr.screenWidth) / static_cast<float>(scr.screenHeight ? scr.screenHeight : 1),
                             1.0f, 1000.0f);
    reset2dState();
    glDepthFunc(GL_LESS);
    glEdgeFlag(GL_TRUE);
    resetLayers();
    resetMousePointerNumber();
    if (auto begin3d = sceneHooks().begin3d) begin3d(rt, app);
  }
  // These are zeroed so that endFrame undoes only what this frame enabled or pushed.
  d.userPushCount = 0;
  d.activeUnit = 1;
  d.enabledUnits = 0;
}

void endFrame(Runtime& rt, ObjectHandle app, AppState& s) {
  if (!screenOpen() || s.sceneMode == kNoSceneMode) return;
  DrawingState& d = drawingState();
  const ScreenRecord& scr = screenRecord();
  // Bit u-1 of enabledUnits marks texture unit u, and each marked unit has GL_TEXTURE_2D disabled.
  for (int32_t u = 32; u >= 1; --u) {
    if (!(d.enabledUnits & (1u << (u - 1)))) continue;
    if (scr.activeTextureFn) scr.activeTextureFn(GL_TEXTURE0 + static_cast<uint32_t>(u - 1));
    glDisable(GL_TEXTURE_2D);
  }
  // The next frame starts on unit 1, in GL as in activeUnit.
  if (d.enabledUnits && scr.activeTextureFn) scr.activeTextureFn(GL_TEXTURE0);
  d.enabledUnits = 0;
  d.textureMapped = false;
  undoUserPushes();
  if (s.sceneMode == kScene2d) {
    popClipOwnedBy(app);
  } else {
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
  }
}

void flipFrame(Runtime& rt, ObjectHandle app, AppState& s) {
  ProgramEvents& ev = rt.task.events;
  // Frame services: messages, timers, deletions (the program's own deletion posts the quit).
  dispatchMessageQueue(rt);
  processTimers(rt);
  rt.objects->destroyDeferred();
  // A free method may have closed the screen or freed the program: look again from here on.
  AppState* live = appState(rt, app);
  // The choice is made once, so the end of frame and the pick run only for a frame that began with
  // a live program and screen.
  const bool gl = screenOpen() && live;
  if (gl) {
    endFrame(rt, app, *live);
    glFlush();
    pickStep(rt);
  }
  // Window messages; the quit message raises the quit flag instead of being dispatched.
  platform::pumpEvents(rt);
  if (ev.quitPosted) rt.stopFlag = true;
  // The screen is checked again because pumping the window events may have closed it.
  if (gl && screenOpen()) {
    if (auto tooltip = sceneHooks().tooltip) tooltip(rt);
    if (rt.debugMode) drawDebugOverlay(rt);
    const ScreenRecord& scr = screenRecord();
    beforeSwap(scr.screenWidth, scr.screenHeight);
    platform::swapScreenWindow();
    afterSwap();
  }
  ++gFlips;
  countFrameRate();
  // After a stop, no next frame is opened, although this frame has already been counted.
  if (rt.stopFlag) return;
  // The program is looked up again after the window events and hooks, before its paper is used.
  live = appState(rt, app);
  if (!live) return;
  if (screenOpen()) clearWithPaper(live->paper);
  plasmaCycle().advance();
  if (screenOpen()) {
    // The mouse is sampled before the frame begins, so the next frame's drawing and pick see its
    // current position.
    sampleMouseForNextFrame(rt);
    beginFrame(rt, app, *live);
  }
}

}  // namespace vespra
