// The console's event queue (made from the messages its behavior receives), its 256 repeating timers,
// and its latent methods: waiting for events and keys, sleeping, line input, and the bitmap mode's
// flip.
#include <string>

#include "console/canvas.h"
#include "console/console_state.h"
#include "console/textmap.h"
#include "core/messages.h"
#include "core/native.h"
#include "core/number_text.h"
#include "core/object_store.h"
#include "core/pending_error.h"
#include "core/runtime.h"
#include "graphics/texture.h"
#include "platform/clock.h"

namespace vespra {
namespace {

constexpr int32_t kTimerCount = 256;

// ---- behavior: messages become events ----

// The close request ends the program; the other messages the console knows become events. The
// message is never reported as consumed.
int32_t behavior(NativeCall& c) {
  c.returnInt(0);
  ConsoleState* s = consoleState(c.rt, c.self);
  MessageFields f;
  if (!s || !readMessage(c.rt, c.objectArg(1), &f)) return 0;
  const int64_t number = static_cast<int64_t>(textToNumber(c.rt.strings.get(f.body)));
  const int32_t data = static_cast<int32_t>(number & 0xFFFF);
  auto queue = [s](int32_t type, int32_t eventData) { s->events.push_back(consoleEvent(type, eventData)); };
  switch (f.id) {
    case kEventClose: c.rt.task.events.quitPosted = true; break;
    case kEventKeyDown: queue(kConsoleKey, data); break;
    case kEventMouseMove:
      if (c.rt.applicationActive) queue(kConsoleMouseMove, 0);
      break;
    case kEventButtonDown:
      queue(kConsoleButtonDown, 1);
      c.rt.focusObject = s->mode == kTextMode && c.rt.objects->valid(s->textMap) ? s->textMap : c.self;
      break;
    case kEventButtonUp: queue(kConsoleButtonUp, 1); break;
    case kEventClick: queue(kConsoleClick, 1); break;
    case kEventDoubleClick: queue(kConsoleDoubleClick, 1); break;
    // The wheel steps are a signed 16-bit count: masked first, so a large value cannot pass for
    // another sign.
    case kEventWheel: queue(kConsoleWheel, 128 - static_cast<int16_t>(static_cast<uint16_t>(data))); break;
    case kEventConsoleTimer: queue(kConsoleTimer, data); break;
    default: break;
  }
  return 0;
}

// ---- events ----

int32_t getevent(NativeCall& c) {
  if (ConsoleState* s = consoleOf(c)) c.returnInt(s->popEvent());
  return 0;
}

int32_t geteventtype(NativeCall& c) {
  c.returnInt(consoleEventType(c.intArg(1)));
  return 0;
}

int32_t geteventdata(NativeCall& c) {
  c.returnInt(consoleEventData(c.intArg(1)));
  return 0;
}

// Pops until a key: the events on the way are lost.
int32_t getkey(NativeCall& c) {
  ConsoleState* s = consoleOf(c);
  c.returnInt(0);
  if (!s) return 0;
  while (const int32_t e = s->popEvent())
    if (consoleEventType(e) == kConsoleKey) return c.returnInt(consoleEventData(e)), 0;
  return 0;
}

int32_t cleareventqueue(NativeCall& c) {
  if (ConsoleState* s = consoleOf(c)) s->events.clear();
  return 0;
}

int32_t waitevent(NativeCall& c) {
  ConsoleState* s = consoleOf(c);
  if (!s) return 0;
  const int32_t e = s->popEvent();
  if (!e) return kLatentWaiting;
  c.returnInt(e);
  return 0;
}

// Keys pressed before the call do not count; other events that come while it waits are swallowed.
int32_t waitkey(NativeCall& c) {
  ConsoleState* s = consoleOf(c);
  if (!s) return 0;
  if (!s->waiting) {
    s->events.clear();
    s->waiting = true;
    return kLatentWaiting;
  }
  while (const int32_t e = s->popEvent()) {
    if (consoleEventType(e) != kConsoleKey) continue;
    s->waiting = false;
    c.returnInt(consoleEventData(e));
    return 0;
  }
  return kLatentWaiting;
}

int32_t sleep(NativeCall& c) {
  ConsoleState* s = consoleOf(c);
  if (!s) return 0;
  const uint32_t now = platform::millisecondClock();
  if (!s->waiting) {
    const int32_t ms = c.intArg(1);
    if (ms <= 0) return c.raise(kErrIllegalQuantity), 0;
    s->wakeTime = now + static_cast<uint32_t>(ms);
    s->waiting = true;
    return kLatentWaiting;
  }
  // Wrapping difference: a wake time past the clock's wrap still ends the wait.
  if (static_cast<int32_t>(now - s->wakeTime) < 0) return kLatentWaiting;
  s->waiting = false;
  return 0;
}

// ---- timers ----

ObjectHandle* timerSlot(NativeCall& c, ConsoleState& s) {
  const int32_t n = c.intArg(1);
  if (n < 0 || n >= kTimerCount) {
    c.raise(kErrIllegalQuantity);
    return nullptr;
  }
  return &s.timers[static_cast<size_t>(n)];
}

int32_t addtimer(NativeCall& c) {
  ConsoleState* s = consoleOf(c);
  ObjectHandle* slot = s ? timerSlot(c, *s) : nullptr;
  if (!slot) return 0;
  if (*slot) cancel(c.rt, *slot);
  *slot = pulse(c.rt, c.self, c.self, kEventConsoleTimer, std::to_string(c.intArg(1)), c.intArg(2), 0);
  return 0;
}

int32_t removetimer(NativeCall& c) {
  ConsoleState* s = consoleOf(c);
  ObjectHandle* slot = s ? timerSlot(c, *s) : nullptr;
  if (!slot) return 0;
  if (*slot) cancel(c.rt, *slot);
  *slot = 0;
  return 0;
}

// ---- line input ----

// The text map edits the line; the keys typed into it were queued as events too, and go once the
// line is finished.
template <bool Numeric>
int32_t input(NativeCall& c) {
  ConsoleState* s = consoleOf(c);
  if (!s) return 0;
  TextmapState* t = s->mode == kTextMode ? textmapState(c.rt, s->textMap) : nullptr;
  if (!t) {
    Numeric ? c.returnFloat(0) : c.returnText({});
    return 0;
  }
  c.rt.focusObject = s->textMap;
  std::string line;
  if (!t->stepInput(Numeric, &line)) return kLatentWaiting;
  s->events.clear();
  Numeric ? c.returnFloat(textToNumber(line)) : c.returnText(line);
  return 0;
}

// ---- bitmap-mode buffering ----

int32_t singlebuffer(NativeCall& c) {
  if (ConsoleState* s = consoleOf(c); s && s->mode == kBitmapMode) s->bufferMode = kSingleBuffer;
  return 0;
}

int32_t doublebuffer(NativeCall& c) {
  if (ConsoleState* s = consoleOf(c); s && s->mode == kBitmapMode) s->bufferMode = kDoubleBuffer;
  return 0;
}

// With double buffering the finished canvas goes to the screen and a blank one starts; the call then
// waits one slice (so the frame step shows it) in every mode.
int32_t flip(NativeCall& c) {
  ConsoleState* s = consoleOf(c);
  if (!s) return 0;
  if (s->waiting) {
    s->waiting = false;
    return 0;
  }
  if (s->mode == kBitmapMode && s->bufferMode == kDoubleBuffer && c.rt.objects->valid(s->canvasTexture))
    if (TextureState* t = textureState(c.rt, s->canvasTexture)) {
      uploadTexture(*t);
      canvas::cls(*t);
    }
  s->waiting = true;
  return kLatentWaiting;
}

const NativeBindings kBindings{
    {"%console", ":behavior()", behavior},
    {"%console", "int:getevent()", getevent},
    {"%console", "int:geteventtype(int)", geteventtype},
    {"%console", "int:geteventdata(int)", geteventdata},
    {"%console", "int:getkey()", getkey},
    {"%console", ":cleareventqueue()", cleareventqueue},
    {"%console", "int:waitevent()", waitevent},
    {"%console", "int:waitkey()", waitkey},
    {"%console", ":sleep(int)", sleep},
    {"%console", ":addtimer(int,int)", addtimer},
    {"%console", ":removetimer(int)", removetimer},
    {"%console", "string:input()", input<false>},
    {"%console", "float:inputnum()", input<true>},
    {"%console", ":singlebuffer()", singlebuffer},
    {"%console", ":doublebuffer()", doublebuffer},
    {"%console", ":flip()", flip},
};

}  // namespace
}  // namespace vespra
