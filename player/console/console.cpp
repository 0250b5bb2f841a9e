// The console program class `%console`: its set-up and start-up window, the three modes and the
// window they size, the frame step the interpreter runs between slices and while a latent call
// waits, drawing, the shown-object lists, and freeing. Events, timers and waits are in
// console_events.cpp, the methods handed to the text map or the canvas in console_forwards.cpp.
#include <chrono>
#include <string>
#include <thread>

#include "console/canvas.h"
#include "console/charset.h"
#include "console/console_state.h"
#include "console/text_capture.h"
#include "console/textmap.h"
#include "core/builtin_classes.h"
#include "core/class_table.h"
#include "core/messages.h"
#include "core/native.h"
#include "core/object_store.h"
#include "core/pending_error.h"
#include "core/program_free.h"
#include "core/program_init.h"
#include "core/runtime.h"
#include "core/task_update.h"
#include "graphics/capture.h"
#include "graphics/entity_drawing.h"
#include "graphics/frame.h"
#include "graphics/gl.h"
#include "graphics/scene_hooks.h"
#include "graphics/screen.h"
#include "graphics/shape_sprite.h"
#include "graphics/texture.h"
#include "platform/clock.h"
#include "platform/gl_window.h"
#include "platform/input_events.h"

namespace vespra {

ConsoleState* consoleState(Runtime& rt, ObjectHandle console) { return rt.objects->nativeAs<ConsoleState>(console); }

ConsoleState* consoleOf(NativeCall& c) {
  ConsoleState* s = consoleState(c.rt, c.self);
  if (!s) c.raise(kErrBadHandle);
  return s;
}

// The client area grows or shrinks by half the difference on each side (an odd pixel on the right
// or bottom), so the window keeps its centre.
bool resizeConsoleWindow(Runtime& rt, int32_t width, int32_t height) {
  platform::WindowGeometry g;
  if (!screenOpen() || !platform::screenWindowGeometry(&g)) return false;
  if (width != g.clientWidth || height != g.clientHeight) {
    const int32_t x = g.clientX + g.clientWidth / 2 - width / 2;
    const int32_t y = g.clientY + g.clientHeight / 2 - height / 2;
    if (!platform::placeScreenWindow(x, y, width, height)) return false;
  }
  screenRecord().screenWidth = width;
  screenRecord().screenHeight = height;
  PointerState& p = rt.task.events.pointer;
  p.clientWidth = width;
  p.clientHeight = height;
  return true;
}

void centreInWindow(Runtime& rt, ObjectHandle entity) {
  if (ObjectRecord* r = rt.objects->find(entity)) {
    r->entity.posX = static_cast<float>(screenRecord().screenWidth / 2);
    r->entity.posY = static_cast<float>(screenRecord().screenHeight / 2);
  }
}

namespace {

constexpr const char* kDefaultTitle = "Vespra Player";

bool isA(Runtime& rt, ObjectHandle h, ClassId cls) { return rt.classes->isA(rt.objects->classOf(h), cls); }

void release(Runtime& rt, ObjectHandle& h) {
  const ObjectHandle old = h;
  h = 0;
  if (old && rt.objects->valid(old)) rt.objects->release(old);
}

// ---- drawing ----

void drawEntity(Runtime& rt, ObjectHandle e) {
  if (rt.objects->valid(e))
    if (auto draw = sceneHooks().renderEntity) draw(rt, e);
}

void renderConsole(Runtime& rt, ObjectHandle console) {
  ConsoleState* s = consoleState(rt, console);
  if (!s || !screenOpen()) return;
  switch (s->mode) {
    case kTextMode: drawEntity(rt, s->textMap); break;
    case kBitmapMode:
      if (s->bufferMode == kSingleBuffer && rt.objects->valid(s->canvasTexture))
        if (TextureState* t = textureState(rt, s->canvasTexture)) uploadTexture(*t);
      drawEntity(rt, s->canvasSprite);
      break;
    case kMultiscreenMode:
      if (s->layerCount > 0)
        for (uint32_t layer : s->layerList.words()) drawEntity(rt, layer);
      break;
    default: break;
  }
  if (s->entityCount <= 0) return;
  DrawingState& d = drawingState();
  if (!d.sorted2d && s->autosortSign != 0) {
    sortByDepth(rt, s->entityList, s->autosortSign);
    d.sorted2d = true;
  }
  // A drawn entity may hide others: walk a copy of the list.
  for (uint32_t e : s->entityList.words()) drawEntity(rt, e);
}

// Frames run one at a time: a script update or behavior that waits inside the frame step must not
// start another frame.
bool gInFrame = false;
uint32_t gFrameStart = 0;  // 0.1 ms clock

// A latent call asks for a frame each time it is tried again: frames on a screen are at least a slice
// apart, so a program that waits does not spin. Without a screen nothing is drawn and nothing waits.
void paceFrames(Runtime& rt) {
  if (!screenOpen()) return;
  const uint32_t since = platform::tenthMsClock() - gFrameStart;
  if (since < rt.task.slice) std::this_thread::sleep_for(std::chrono::microseconds(100 * (rt.task.slice - since)));
  gFrameStart = platform::tenthMsClock();
}

// The frame step: updates, messages, timers and deletions; the drawing; picking; the window's
// messages; the swap (with the capture of the picture and the text screen); the next frame's clear.
void frameStep(Runtime& rt, ObjectHandle console) {
  if (gInFrame) return;
  gInFrame = true;
  paceFrames(rt);
  runFrameServices(rt);
  ConsoleState* s = consoleState(rt, console);
  const bool gl = s && screenOpen();
  if (gl) {
    const ScreenRecord& scr = screenRecord();
    glViewport(0, 0, scr.screenWidth, scr.screenHeight);
    setOrthoProjection();
    reset2dState();
    resetLayers();
    glLoadIdentity();
    newLayer(console);
    renderConsole(rt, console);
    glFlush();
    pickStep(rt);
  }
  platform::pumpEvents(rt);
  if (rt.task.events.quitPosted) rt.stopFlag = true;
  s = consoleState(rt, console);
  if (s && screenOpen()) {
    if (rt.debugMode) drawDebugOverlay(rt);
    const ScreenRecord& scr = screenRecord();
    if (s->mode == kTextMode)
      if (const TextmapState* t = textmapState(rt, s->textMap)) captureTextScreen(*t, framesSwapped() + 1);
    beforeSwap(scr.screenWidth, scr.screenHeight);
    platform::swapScreenWindow();
    afterSwap();
    countFrameRate();
  }
  if (!rt.stopFlag && s && screenOpen()) {
    clearWithPaper(s->paper);
    sampleMouseForNextFrame(rt);
  }
  gInFrame = false;
}

// ---- shown objects ----

// Layers and 2D entities shown directly under the console join its lists; anything deeper is the
// entity scene's business (a child joins its parent entity's list).
void showHook(Runtime& rt, ObjectHandle program, ObjectHandle object) {
  ConsoleState* s = consoleState(rt, program);
  if (!s || object == program) return;
  if (rt.objects->parent(object) != program) {
    if (auto hook = sceneHooks().showHook) hook(rt, program, object);
    return;
  }
  if (isA(rt, object, kClassLayer)) {
    if (!s->layerList.contains(object) && s->layerList.addTail(object) == 0) ++s->layerCount;
  } else if (isA(rt, object, kClassShape) || isA(rt, object, kClassSprite) || isA(rt, object, kClassText)) {
    if (!s->entityList.contains(object) && s->entityList.addTail(object) == 0) ++s->entityCount;
  }
}

void hideHook(Runtime& rt, ObjectHandle program, ObjectHandle object) {
  ConsoleState* s = consoleState(rt, program);
  if (!s || object == program) return;
  if (s->layerList.remove(object)) --s->layerCount;
  else if (s->entityList.remove(object)) --s->entityCount;
  else if (auto hook = sceneHooks().hideHook) hook(rt, program, object);
}

// ---- modes ----

// Text mode: the new map is made first and replaces the old one only when it and the window size
// could be had, so a failed switch leaves the mode in force whole.
void enterTextMode(NativeCall& c, ConsoleState& s, ObjectHandle charset, int32_t columns, int32_t rows) {
  c.rt.error.clear();
  ObjectHandle map = makeTextmap(c.rt, charset, columns, rows);
  if (!map) {
    if (!c.rt.error) c.raise(kErrDenied);
    return;
  }
  const TextmapState* t = textmapState(c.rt, map);
  if (!t || !resizeConsoleWindow(c.rt, columns * t->cellWidth, rows * t->cellHeight)) {
    release(c.rt, map);
    c.raise(kErrDenied);
    return;
  }
  c.rt.objects->setParent(map, c.self);
  release(c.rt, s.textMap);
  s.textMap = map;
  centreInWindow(c.rt, map);
  c.rt.focusObject = map;
  s.mode = kTextMode;
}

int32_t textmode(NativeCall& c) {
  if (ConsoleState* s = consoleOf(c)) enterTextMode(c, *s, 0, c.intArg(1), c.intArg(2));
  return 0;
}

int32_t textmodeCharset(NativeCall& c) {
  if (ConsoleState* s = consoleOf(c)) enterTextMode(c, *s, c.objectArg(1), c.intArg(2), c.intArg(3));
  return 0;
}

void enterBitmapMode(NativeCall& c, ConsoleState& s, int32_t w, int32_t h, int32_t ww, int32_t wh) {
  c.rt.error.clear();
  if (!screenOpen()) return c.raise(kErrDenied);  // no window to size: nothing worth making
  ObjectHandle texture = makeBlankTexture(c.rt, w, h);
  ObjectHandle sprite = texture ? makeSprite(c.rt, texture) : 0;
  TextureState* t = texture ? textureState(c.rt, texture) : nullptr;
  if (!sprite || !t || !resizeConsoleWindow(c.rt, ww, wh)) {
    release(c.rt, sprite);
    release(c.rt, texture);
    c.rt.error.clear();
    c.raise(kErrDenied);
    return;
  }
  canvas::cls(*t);
  uploadTexture(*t);
  c.rt.objects->setParent(texture, c.self);
  c.rt.objects->setParent(sprite, c.self);
  release(c.rt, s.canvasSprite);
  release(c.rt, s.canvasTexture);
  s.canvasTexture = texture;
  s.canvasSprite = sprite;
  s.bufferMode = kSingleBuffer;
  centreInWindow(c.rt, sprite);
  if (ObjectRecord* r = c.rt.objects->find(sprite)) {
    r->entity.scaleX = static_cast<float>(ww) / static_cast<float>(w);
    r->entity.scaleY = static_cast<float>(wh) / static_cast<float>(h);
  }
  c.rt.focusObject = c.self;
  s.mode = kBitmapMode;
}

int32_t bitmapmode(NativeCall& c) {
  const int32_t w = c.intArg(1), h = c.intArg(2);
  if (ConsoleState* s = consoleOf(c)) enterBitmapMode(c, *s, w, h, w, h);
  return 0;
}

int32_t bitmapmodeScaled(NativeCall& c) {
  if (ConsoleState* s = consoleOf(c)) enterBitmapMode(c, *s, c.intArg(1), c.intArg(2), c.intArg(3), c.intArg(4));
  return 0;
}

int32_t multiscreenmode(NativeCall& c) {
  ConsoleState* s = consoleOf(c);
  if (!s) return 0;
  if (!resizeConsoleWindow(c.rt, c.intArg(1), c.intArg(2))) return c.raise(kErrDenied), 0;
  c.rt.focusObject = c.self;
  s->mode = kMultiscreenMode;
  return 0;
}

int32_t getmode(NativeCall& c) {
  if (ConsoleState* s = consoleOf(c)) c.returnInt(s->mode);
  return 0;
}

int32_t paper(NativeCall& c) {
  if (ConsoleState* s = consoleOf(c); s && s->mode != kNoMode) s->paper = static_cast<uint32_t>(c.intArg(1));
  return 0;
}

int32_t getpaper(NativeCall& c) {
  if (ConsoleState* s = consoleOf(c)) c.returnInt(s->mode != kNoMode ? static_cast<int32_t>(s->paper) : 0);
  return 0;
}

// ---- the window ----

int32_t clientSize(bool width) {
  if (!screenOpen()) return 0;
  return width ? screenRecord().screenWidth : screenRecord().screenHeight;
}

int32_t getconsolewidth(NativeCall& c) {
  c.returnInt(clientSize(true));
  return 0;
}

int32_t getconsoleheight(NativeCall& c) {
  c.returnInt(clientSize(false));
  return 0;
}

template <bool X>
int32_t getconsolecentre(NativeCall& c) {
  platform::WindowGeometry g;
  c.returnInt(0);
  if (screenOpen() && platform::screenWindowGeometry(&g))
    c.returnInt(X ? g.outerX + g.outerWidth / 2 : g.outerY + g.outerHeight / 2);
  return 0;
}

int32_t moveconsole(NativeCall& c) {
  platform::WindowGeometry g;
  if (!consoleOf(c) || !screenOpen() || !platform::screenWindowGeometry(&g)) return 0;
  const int32_t dx = c.intArg(1) - (g.outerX + g.outerWidth / 2), dy = c.intArg(2) - (g.outerY + g.outerHeight / 2);
  if (dx || dy) platform::placeScreenWindow(g.clientX + dx, g.clientY + dy, g.clientWidth, g.clientHeight);
  return 0;
}

// The picture shown stays in the middle; its scale is left as it was.
int32_t resizeconsole(NativeCall& c) {
  ConsoleState* s = consoleOf(c);
  if (!s) return 0;
  if (!resizeConsoleWindow(c.rt, c.intArg(1), c.intArg(2))) return c.raise(kErrDenied), 0;
  if (s->mode == kTextMode) centreInWindow(c.rt, s->textMap);
  if (s->mode == kBitmapMode) centreInWindow(c.rt, s->canvasSprite);
  return 0;
}

int32_t getconsolename(NativeCall& c) {
  c.returnText(c.rt.strings.get(c.rt.task.programName));
  return 0;
}

int32_t renameconsole(NativeCall& c) {
  if (!consoleOf(c)) return 0;
  const std::string_view name = c.textArg(1);
  const StringHandle copy = c.rt.strings.createFrom(name);
  if (!copy && !name.empty()) return c.raise(kErrOutOfMemory), 0;
  if (c.rt.task.programName) c.rt.strings.free(c.rt.task.programName);
  c.rt.task.programName = copy;
  platform::setScreenWindowTitle(name.empty() ? std::string_view(kDefaultTitle) : name);
  return 0;
}

int32_t sign(int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

int32_t autosort2d(NativeCall& c) {
  if (ConsoleState* s = consoleOf(c)) s->autosortSign = sign(c.intArg(1));
  return 0;
}

int32_t sort2d(NativeCall& c) {
  ConsoleState* s = consoleOf(c);
  if (!s) return 0;
  if (!drawingState().sorted2d) sortByDepth(c.rt, s->entityList, 1);
  drawingState().sorted2d = true;
  return 0;
}

// ---- start-up and teardown ----

int32_t update(NativeCall& c) {
  ConsoleState* s = consoleOf(c);
  if (!s) return 0;
  if (c.self == c.rt.program && s->mode == kNoMode) {
    const std::string title(c.rt.strings.get(c.rt.task.programName));
    if (!openScreen(title.empty() ? kDefaultTitle : title, 512, 384, 32, kWindowed)) return c.raise(kErrDenied), 0;
    clearWithPaper(s->paper);
    enterTextMode(c, *s, 0, 64, 24);
    if (c.rt.error) return 0;
  }
  return taskUpdate(c);
}

int32_t freeConsole(NativeCall& c) {
  if (quitInsteadOfFreeing(c.rt, c.self)) return 0;
  ConsoleState* s = consoleState(c.rt, c.self);
  if (s) {
    for (ObjectHandle& m : s->timers)
      if (m) cancel(c.rt, m), m = 0;
    release(c.rt, s->textMap);
    release(c.rt, s->canvasTexture);
    release(c.rt, s->canvasSprite);
  }
  freeProcessBelongings(c.rt, c.self);
  if (s) {
    s->layerList.clear();
    s->entityList.clear();
    s->layerCount = s->entityCount = 0;
    s->events.clear();
    s->mode = kNoMode;
  }
  if (c.self == c.rt.program) closeScreen();
  return 0;
}

int32_t render(NativeCall& c) {
  renderConsole(c.rt, c.self);
  return 0;
}

const NativeBindings kBindings{
    {"%console", ":update()", update},
    {"%console", ":free()", freeConsole},
    {"%console", ":render()", render},
    {"%console", ":textmode(int,int)", textmode},
    {"%console", ":textmode(charset,int,int)", textmodeCharset},
    {"%console", ":bitmapmode(int,int)", bitmapmode},
    {"%console", ":bitmapmode(int,int,int,int)", bitmapmodeScaled},
    {"%console", ":multiscreenmode(int,int)", multiscreenmode},
    {"%console", "int:getmode()", getmode},
    {"%console", ":paper(int)", paper},
    {"%console", "int:getpaper()", getpaper},
    {"%console", "int:getconsolewidth()", getconsolewidth},
    {"%console", "int:getconsoleheight()", getconsoleheight},
    {"%console", "int:getconsolex()", getconsolecentre<true>},
    {"%console", "int:getconsoley()", getconsolecentre<false>},
    {"%console", ":moveconsole(int,int)", moveconsole},
    {"%console", ":resizeconsole(int,int)", resizeconsole},
    {"%console", "string:getconsolename()", getconsolename},
    {"%console", ":renameconsole(string)", renameconsole},
    {"%console", ":autosort2d(boolean)", autosort2d},
    {"%console", ":sort2d()", sort2d},
};

// A console object's native set-up: its state, the hooks of its process part, shown and active,
// the focus, and the frame step the interpreter runs while the program works or waits.
bool setupConsole(Runtime& rt, ObjectHandle console) {
  ObjectRecord* r = rt.objects->find(console);
  if (!r) return false;
  r->native = std::make_unique<ConsoleState>();
  ProgramEvents& ev = rt.task.events;
  ev.showHook = showHook;
  ev.hideHook = hideHook;
  ev.startHook = startHookRunLists;
  ev.stopHook = stopHookRunLists;
  ev.screen.pick = [](Runtime& rt) {
    if (auto pick = sceneHooks().pick; pick && screenOpen()) pick(rt);
  };
  rt.task.callback = frameStep;
  rt.objects->show(console);
  rt.objects->start(console);
  rt.focusObject = console;
  return true;
}

const ProgramSetups kSetup{kClassConsole, setupConsole};

}  // namespace
}  // namespace vespra
