// Class `%app`, the scene program: its set-up, the screen methods, the scene modes, the frame loop,
// evolving, sorting, the message-queue methods, its behavior and its free. The immediate drawing API
// (the gx methods) is in app_draw.cpp.
#include <algorithm>

#include "core/globals_state.h"
#include "core/messages.h"
#include "core/native.h"
#include "core/object_store.h"
#include "core/pending_error.h"
#include "core/program_free.h"
#include "core/program_init.h"
#include "core/runtime.h"
#include "graphics/app_state.h"
#include "graphics/frame.h"
#include "graphics/gl.h"
#include "graphics/scene_hooks.h"
#include "graphics/scheduled_messages.h"
#include "graphics/screen.h"
#include "platform/cursor.h"

namespace vespra {

// Created on first call and shared by every caller. Each hook member is tested before it is
// called, so an unset hook turns the matching method into a no-op.
SceneHooks& sceneHooks() {
  static SceneHooks hooks;
  return hooks;
}

// Callers in both files treat a null result as "no scene state" and return without effect.
AppState* appState(Runtime& rt, ObjectHandle app) { return rt.objects->nativeAs<AppState>(app); }

namespace {

// The class id under which kSetup registers setupApp.
constexpr ClassId kAppClassId = 6;
// Upper bound for each side in validSize; each side must be 1 to 16384.
constexpr int32_t kLargestScreen = 16384;

// The window procedure's resize: viewport and projection, then the size the frame uses.
void resizeScreen(Runtime&, int32_t width, int32_t height) {
  // A resize with no screen open is ignored. The projection is set before the recorded size
  // changes.
  if (!screenOpen()) return;
  setPerspectiveForSize(width, height);
  screenRecord().screenWidth = width;
  screenRecord().screenHeight = height;
}

// Picking runs only when a pick hook is installed and a screen is open.
void pickThroughHook(Runtime& rt) {
  if (auto pick = sceneHooks().pick; pick && screenOpen()) pick(rt);
}

void showThroughHook(Runtime& rt, ObjectHandle program, ObjectHandle object) {
  if (auto hook = sceneHooks().showHook) hook(rt, program, object);
}
void hideThroughHook(Runtime& rt, ObjectHandle program, ObjectHandle object) {
  if (auto hook = sceneHooks().hideHook) hook(rt, program, object);
}

AppState* stateOf(NativeCall& c) { return appState(c.rt, c.self); }

// ---- screen ----

bool validSize(int32_t w, int32_t h) { return w >= 1 && h >= 1 && w <= kLargestScreen && h <= kLargestScreen; }

// The size is checked before the current frame is ended, so an illegal size raises without
// touching the screen. A failed open raises kErrDenied. Every path returns 0; the outcome shows
// only through a raised error.
int32_t openFor(NativeCall& c, int32_t width, int32_t height, int32_t mode) {
  AppState* s = stateOf(c);
  if (!s) return 0;
  if (!validSize(width, height)) {
    c.raise(kErrIllegalQuantity);
    return 0;
  }
  endFrame(c.rt, c.self, *s);
  if (!openScreen(c.rt.strings.get(c.rt.task.programName), width, height, 32, mode)) {
    c.raise(kErrDenied);
    return 0;
  }
  // After reopening there is no scene mode, so every gx method does nothing until orthomode or
  // perspectivemode begins a frame.
  s->sceneMode = kNoSceneMode;
  ProgramEvents& ev = c.rt.task.events;
  ev.pointer.clientWidth = width;
  ev.pointer.clientHeight = height;
  return 0;
}

// With no measurable desktop, it falls back to 640 by 480 full screen.
int32_t screenDesktop(NativeCall& c) {
  if (!stateOf(c)) return 0;
  ensureGl();  // starts the video system, which the desktop size needs
  const int32_t w = platform::desktopWidth(), h = platform::desktopHeight();
  // No desktop to measure: opening fails the way any screen fails there (a message box and 101).
  return openFor(c, w > 0 ? w : 640, h > 0 ? h : 480, kFullScreen);
}

int32_t screenFull(NativeCall& c) { return openFor(c, c.intArg(1), c.intArg(2), kFullScreen); }

// Only kFullScreen or kWindowed is accepted; the kind is checked before any frame is ended.
int32_t screenKind(NativeCall& c) {
  const int32_t kind = c.intArg(3);
  if (kind != kFullScreen && kind != kWindowed) {
    c.raise(kErrIllegalQuantity);
    return 0;
  }
  return openFor(c, c.intArg(1), c.intArg(2), kind);
}

// The frame is ended while the screen still exists, then the mode is cleared.
int32_t closescreen(NativeCall& c) {
  AppState* s = stateOf(c);
  if (!s) return 0;
  endFrame(c.rt, c.self, *s);
  closeScreen();
  s->sceneMode = kNoSceneMode;
  return 0;
}

// Asking for the current mode does nothing, so the frame in progress is kept. Otherwise the old
// frame ends, depth and stencil are cleared, and a new frame begins in the new mode.
int32_t switchMode(NativeCall& c, int32_t mode) {
  AppState* s = stateOf(c);
  if (!s || s->sceneMode == mode) return 0;
  endFrame(c.rt, c.self, *s);
  s->sceneMode = mode;
  if (screenOpen()) glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  beginFrame(c.rt, c.self, *s);
  return 0;
}

int32_t orthomode(NativeCall& c) { return switchMode(c, kScene2d); }
int32_t perspectivemode(NativeCall& c) { return switchMode(c, kScene3d); }

// Answers 0 when there is no app state.
int32_t getmode(NativeCall& c) {
  AppState* s = stateOf(c);
  c.returnInt(s ? s->sceneMode : 0);
  return 0;
}

// Kept up to date by resizeScreen as well as by opening.
int32_t getscreenwidth(NativeCall& c) {
  c.returnInt(screenRecord().screenWidth);
  return 0;
}

int32_t getscreenheight(NativeCall& c) {
  c.returnInt(screenRecord().screenHeight);
  return 0;
}

// Any nonzero argument enables vsync; without a screen the call is ignored.
int32_t gxvsync(NativeCall& c) {
  if (screenOpen()) setVsync(c.intArg(1) != 0);
  return 0;
}

// ---- the frame ----

int32_t flip(NativeCall& c) {
  if (AppState* s = stateOf(c)) flipFrame(c.rt, c.self, *s);
  return 0;
}

int32_t evolveAll(NativeCall& c) {
  if (stateOf(c)) runUpdateList(c.rt);
  return 0;
}

// The object must still be valid in the store before it is updated.
int32_t evolveOne(NativeCall& c) {
  const ObjectHandle o = c.objectArg(1);
  if (stateOf(c) && c.rt.objects->valid(o)) runUpdate(c.rt, o);
  return 0;
}

// Reduces any int to -1, 0 or 1. For example, autosort2d with true (1) stores 1, and with false
// (0) stores 0.
int32_t sign(int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

int32_t autosort2d(NativeCall& c) {
  if (AppState* s = stateOf(c)) s->autosort2dSign = sign(c.intArg(1));
  return 0;
}

int32_t autosort3d(NativeCall& c) {
  if (AppState* s = stateOf(c)) s->autosort3dSign = sign(c.intArg(1));
  return 0;
}

// The hook is skipped when the drawing state already marks the 2D list as sorted; sort3d below
// does the same for 3D.
int32_t sort2d(NativeCall& c) {
  if (stateOf(c) && !drawingState().sorted2d)
    if (auto sort = sceneHooks().sort2d) sort(c.rt, c.self);
  return 0;
}

int32_t sort3d(NativeCall& c) {
  if (stateOf(c) && !drawingState().sorted3d)
    if (auto sort = sceneHooks().sort3d) sort(c.rt, c.self);
  return 0;
}

// ---- messages ----

int32_t sendmessage(NativeCall& c) {
  send(c.rt, c.self, c.objectArg(1), c.intArg(2), c.textArg(3));
  return 0;
}

// Only a message that readMessage can decode is dispatched. The extra reference keeps it alive
// until dispatch returns.
int32_t dispatchmessage(NativeCall& c) {
  const ObjectHandle m = c.objectArg(1);
  MessageFields f;
  if (readMessage(c.rt, m, &f)) {
    c.rt.objects->addRef(m);  // a behavior may release the caller's reference meanwhile
    dispatch(c.rt, m);
    c.rt.objects->release(m);
  }
  return 0;
}

// removeHead answers 0 on success. An empty queue makes the method return 0, the null object.
int32_t dequeuemessage(NativeCall& c) {
  uint32_t m = 0;
  // The queue's reference moves to the caller.
  c.returnInt(c.rt.task.events.messageQueue->removeHead(&m) == 0 ? static_cast<int32_t>(m) : 0);
  return 0;
}

int32_t peekmessagequeue(NativeCall& c) {
  c.returnBool(!c.rt.task.events.messageQueue->empty());
  return 0;
}

// Each removed message gives up the queue's reference, so nothing stays held.
int32_t clearmessagequeue(NativeCall& c) {
  const auto queue = c.rt.task.events.messageQueue;
  uint32_t m = 0;
  while (queue->removeHead(&m) == 0) c.rt.objects->release(m);
  return 0;
}

// The default message handler: a close request posts the quit; nothing counts as handled.
int32_t behavior(NativeCall& c) {
  // The result is always 0, which marks the message as not handled.
  MessageFields f;
  if (readMessage(c.rt, c.objectArg(1), &f) && f.id == kEventClose) c.rt.task.events.quitPosted = true;
  c.returnInt(0);
  return 0;
}

// The scene hook runs before the process's belongings are freed. The lists, counts, fog and mode
// are reset afterwards, and the screen is closed last.
int32_t freeApp(NativeCall& c) {
  if (quitInsteadOfFreeing(c.rt, c.self)) return 0;  // its code is running: the scene stays for it
  AppState* s = stateOf(c);
  if (s) {
    if (auto freeScene = sceneHooks().freeScene) freeScene(c.rt, c.self);
  }
  freeProcessBelongings(c.rt, c.self);
  if (s) {
    s->entityList.clear();
    s->entity3dList.clear();
    s->lightList.clear();
    s->entityCount = s->entity3dCount = 0;
    s->fog = 0;
    s->sceneMode = kNoSceneMode;
    closeScreen();
  }
  return 0;
}

// Several signatures share one function. For example, evolve(entity) and evolve(entity3d) both use
// evolveOne.
const NativeBindings kBindings{
    {"%app", ":screen()", screenDesktop},
    {"%app", ":screen(int,int)", screenFull},
    {"%app", ":screen(int,int,int)", screenKind},
    {"%app", ":closescreen()", closescreen},
    {"%app", ":orthomode()", orthomode},
    {"%app", ":perspectivemode()", perspectivemode},
    {"%app", "int:getmode()", getmode},
    {"%app", "int:getscreenwidth()", getscreenwidth},
    {"%app", "int:getscreenheight()", getscreenheight},
    {"%app", ":gxvsync(boolean)", gxvsync},
    {"%app", ":flip()", flip},
    {"%app", ":evolve()", evolveAll},
    {"%app", ":evolve(entity)", evolveOne},
    {"%app", ":evolve(entity3d)", evolveOne},
    {"%app", ":autosort2d(boolean)", autosort2d},
    {"%app", ":autosort3d(boolean)", autosort3d},
    {"%app", ":sort2d()", sort2d},
    {"%app", ":sort3d()", sort3d},
    {"%app", ":sendmessage(object,int,string)", sendmessage},
    {"%app", "int:delaymessage(object,int,string,int)", delayMessageMethod},
    {"%app", "int:pulsemessage(object,int,string,int,int)", pulseMessageMethod},
    {"%app", ":removemessage(int)", removeMessageMethod},
    {"%app", ":dispatchmessage(message)", dispatchmessage},
    {"%app", "message:dequeuemessage()", dequeuemessage},
    {"%app", "boolean:peekmessagequeue()", peekmessagequeue},
    {"%app", ":clearmessagequeue()", clearmessagequeue},
    {"%app", ":behavior()", behavior},
    {"%app", ":free()", freeApp},
};

// Pairs the class id with setupApp.
const ProgramSetups kSetup{kAppClassId, setupApp};

}  // namespace

// A fresh AppState replaces any native state the record had. The event hooks are installed before
// the app is shown and started. The app then takes focus. It returns false only when the handle
// has no record.
bool setupApp(Runtime& rt, ObjectHandle app) {
  ObjectRecord* r = rt.objects->find(app);
  if (!r) return false;
  r->native = std::make_unique<AppState>();
  ProgramEvents& ev = rt.task.events;
  ev.showHook = showThroughHook;
  ev.hideHook = hideThroughHook;
  ev.startHook = startHookRunLists;
  ev.stopHook = stopHookRunLists;
  ev.screen.pick = pickThroughHook;
  ev.screen.resize = resizeScreen;
  rt.objects->show(app);
  rt.objects->start(app);
  rt.focusObject = app;
  return true;
}

}  // namespace vespra
