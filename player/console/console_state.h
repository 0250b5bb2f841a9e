// The state of a `%console` program object, shared by the console's source files: its mode and the
// objects each mode shows, the lists of shown layers and entities, the event queue and the timers.
#pragma once
#include <array>
#include <cstdint>
#include <deque>

#include "collections/list_core.h"
#include "core/native.h"
#include "core/types.h"

namespace vespra {

struct Runtime;

enum ConsoleMode : int32_t { kNoMode = 0, kTextMode = 1, kBitmapMode = 2, kMultiscreenMode = 3 };
enum ConsoleBuffering : int32_t { kSingleBuffer = 1, kDoubleBuffer = 2 };

// Console event types (the high 16 bits of an event; the low 16 are its data).
enum ConsoleEventType : int32_t {
  kConsoleKey = 1,
  kConsoleMouseMove = 2,
  kConsoleButtonDown = 3,
  kConsoleButtonUp = 4,
  kConsoleClick = 5,
  kConsoleDoubleClick = 6,
  kConsoleWheel = 7,
  kConsoleTimer = 8,
};

constexpr int32_t consoleEvent(int32_t type, int32_t data) {
  return static_cast<int32_t>(static_cast<uint32_t>(type) << 16 | (static_cast<uint32_t>(data) & 0xFFFFu));
}
constexpr int32_t consoleEventType(int32_t e) { return static_cast<int32_t>(static_cast<uint32_t>(e) >> 16); }
constexpr int32_t consoleEventData(int32_t e) { return e & 0xFFFF; }

struct ConsoleState : NativeState {
  bool waiting = false;    // a latent method (flip, sleep, waitkey) has started waiting
  int32_t autosortSign = 1;
  uint32_t paper = 0xFF000000u;
  int32_t mode = kNoMode;
  ObjectHandle textMap = 0;        // owned: one reference each
  int32_t bufferMode = kSingleBuffer;
  ObjectHandle canvasTexture = 0;
  ObjectHandle canvasSprite = 0;
  ListCore layerList;              // shown layers under the console, drawn in multiscreen mode
  int32_t layerCount = 0;
  ListCore entityList;             // shown shapes, sprites and texts under the console
  int32_t entityCount = 0;
  uint32_t wakeTime = 0;
  std::deque<int32_t> events;      // never holds 0
  std::array<ObjectHandle, 256> timers{};  // the repeating message of each timer number; 0 = free

  int32_t popEvent() {
    if (events.empty()) return 0;
    const int32_t e = events.front();
    events.pop_front();
    return e;
  }
};

ConsoleState* consoleState(Runtime& rt, ObjectHandle console);
// The receiver's state; raises 400 when it has none.
ConsoleState* consoleOf(NativeCall& c);

// Resizes the window's client area keeping its centre, and records the size the frame uses; false
// (nothing changed) when no window is open or the window system refused.
bool resizeConsoleWindow(Runtime& rt, int32_t width, int32_t height);
// Puts an entity (the text map, the canvas sprite) in the middle of the window.
void centreInWindow(Runtime& rt, ObjectHandle entity);

}  // namespace vespra
