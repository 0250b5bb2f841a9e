/*
 * Turns SDL events into Win32 message triples and passes them to windowProcedure. pumpEvents
 * drains the SDL queue, and deliverEvent converts one event through toWin32, calling the procedure
 * only when a message results. Keys map by scancode, first through contiguous ranges and then
 * through the kKeys table. A key with no code maps to 0, which drops the event. readLockToggles
 * copies SDL's current Num Lock and Caps Lock state into the key state.
 */
#include "platform/input_events.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "core/event_state.h"
#include "core/input.h"

namespace vespra::platform {

namespace {

struct KeyRow {
  SDL_Scancode scancode;
  int vk;
};

// Keys whose virtual-key codes do not follow from a range.
constexpr KeyRow kKeys[] = {
    {SDL_SCANCODE_RETURN, 13},      {SDL_SCANCODE_ESCAPE, 27},       {SDL_SCANCODE_BACKSPACE, 8},
    {SDL_SCANCODE_TAB, 9},          {SDL_SCANCODE_SPACE, 32},        {SDL_SCANCODE_MINUS, 189},
    {SDL_SCANCODE_EQUALS, 187},     {SDL_SCANCODE_LEFTBRACKET, 219}, {SDL_SCANCODE_RIGHTBRACKET, 221},
    {SDL_SCANCODE_BACKSLASH, 220},  {SDL_SCANCODE_SEMICOLON, 186},   {SDL_SCANCODE_APOSTROPHE, 222},
    {SDL_SCANCODE_GRAVE, 192},      {SDL_SCANCODE_COMMA, 188},       {SDL_SCANCODE_PERIOD, 190},
    {SDL_SCANCODE_SLASH, 191},      {SDL_SCANCODE_CAPSLOCK, 20},     {SDL_SCANCODE_PRINTSCREEN, 44},
    {SDL_SCANCODE_SCROLLLOCK, 145}, {SDL_SCANCODE_PAUSE, 19},        {SDL_SCANCODE_INSERT, 45},
    {SDL_SCANCODE_HOME, 36},        {SDL_SCANCODE_PAGEUP, 33},       {SDL_SCANCODE_DELETE, 46},
    {SDL_SCANCODE_END, 35},         {SDL_SCANCODE_PAGEDOWN, 34},     {SDL_SCANCODE_RIGHT, 39},
    {SDL_SCANCODE_LEFT, 37},        {SDL_SCANCODE_DOWN, 40},         {SDL_SCANCODE_UP, 38},
    {SDL_SCANCODE_NUMLOCKCLEAR, 144}, {SDL_SCANCODE_KP_DIVIDE, 111}, {SDL_SCANCODE_KP_MULTIPLY, 106},
    {SDL_SCANCODE_KP_MINUS, 109},   {SDL_SCANCODE_KP_PLUS, 107},     {SDL_SCANCODE_KP_ENTER, 13},
    {SDL_SCANCODE_KP_0, 96},        {SDL_SCANCODE_KP_PERIOD, 110},   {SDL_SCANCODE_LCTRL, 17},
    {SDL_SCANCODE_RCTRL, 17},       {SDL_SCANCODE_LSHIFT, 16},       {SDL_SCANCODE_RSHIFT, 16},
    {SDL_SCANCODE_LALT, 18},        {SDL_SCANCODE_RALT, 18},         {SDL_SCANCODE_LGUI, 91},
    {SDL_SCANCODE_RGUI, 92},        {SDL_SCANCODE_APPLICATION, 93},  {SDL_SCANCODE_0, 48},
};

int32_t wheelDelta(const SDL_MouseWheelEvent& w) {
  // Fractional wheel amounts are used when SDL supplies them; whole notches otherwise.
  const double notches = w.preciseY != 0.0f ? static_cast<double>(w.preciseY) : static_cast<double>(w.y);
  // With kWheelDelta at 120 per notch, 1.5 notches give 180; flipped scrolling turns that into
  // -180.
  double delta = std::round(notches * kWheelDelta);
  if (w.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
  return static_cast<int32_t>(std::clamp(delta, -32768.0, 32767.0));  // the high word of wParam
}

}  // namespace

int virtualKeyForScancode(int sc) {
  // The ranges rely on SDL numbering these scancodes consecutively: C, two after A, gives 65 + 2 =
  // 67.
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 65 + (sc - SDL_SCANCODE_A);
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return 49 + (sc - SDL_SCANCODE_1);
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return 112 + (sc - SDL_SCANCODE_F1);
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return 97 + (sc - SDL_SCANCODE_KP_1);
  // Scancodes outside the ranges are searched linearly; the left and right Ctrl, Shift and Alt
  // keys share one code per pair.
  for (const KeyRow& k : kKeys)
    if (k.scancode == sc) return k.vk;
  return 0;
}

bool toWin32(const SDL_Event& e, Win32Event* out) {
  *out = Win32Event{};
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const int vk = virtualKeyForScancode(e.key.keysym.scancode);
      if (!vk) return false;
      // Holding a lock key repeats its press but must not flip the toggle again.
      if (e.key.repeat && (vk == kVkCapsLock || vk == kVkNumLock)) return false;
      *out = {e.type == SDL_KEYDOWN ? kWmKeyDown : kWmKeyUp, static_cast<uint64_t>(vk), 0};
      return true;
    }
    case SDL_MOUSEMOTION:
      *out = {kWmMouseMove, 0, packPoint(e.motion.x, e.motion.y)};
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Only the left button becomes a message; other buttons are dropped.
      if (e.button.button != SDL_BUTTON_LEFT) return false;
      uint32_t msg = kWmLButtonUp;
      // An even click count is a double click: 2 and 4 give the double-click message, 1 and 3 a
      // plain press.
      if (e.type == SDL_MOUSEBUTTONDOWN) msg = e.button.clicks % 2 == 0 ? kWmLButtonDblClk : kWmLButtonDown;
      *out = {msg, 0, packPoint(e.button.x, e.button.y)};
      return true;
    }
    case SDL_MOUSEWHEEL:
      *out = {kWmMouseWheel, packWheel(wheelDelta(e.wheel)), 0};
      return true;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          *out = {kWmClose, 0, 0};
          return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          *out = {kWmActivateApp, 1, 0};
          return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          *out = {kWmActivateApp, 0, 0};
          return true;
        // The new client size is packed as a point from the event's two data words.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          *out = {kWmSize, 0, packPoint(e.window.data1, e.window.data2)};
          return true;
        // Minimising reports the minimised size kind with no dimensions.
        case SDL_WINDOWEVENT_MINIMIZED:
          *out = {kWmSize, kSizeMinimized, 0};
          return true;
        // Other window events, such as moves, produce no message.
        default:
          return false;
      }
    default:
      return false;
  }
}

bool deliverEvent(Runtime& rt, const SDL_Event& event) {
  Win32Event w;
  if (!toWin32(event, &w)) return false;
  windowProcedure(rt, w.message, w.wParam, w.lParam);
  return true;
}

int pumpEvents(Runtime& rt) {
  int delivered = 0;
  SDL_Event event;
  while (SDL_PollEvent(&event))
    if (deliverEvent(rt, event)) ++delivered;
  return delivered;
}

void readLockToggles(KeyState& keys) {
  const SDL_Keymod mod = SDL_GetModState();
  // Only the toggle bits are read; held modifier keys are not copied.
  keys.numLock = (mod & KMOD_NUM) != 0;
  keys.capsLock = (mod & KMOD_CAPS) != 0;
}

}  // namespace vespra::platform
