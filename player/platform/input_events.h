// SDL input events turned into the Win32 messages the window procedure expects.
//
// Keys become Win32 virtual-key codes (by physical position, US layout), mouse positions packed
// coordinates, an even click count a double click, one wheel notch a delta of 120, and the window's
// close button the close message (the window itself stays).
#pragma once
#include <cstdint>

union SDL_Event;

namespace vespra {
struct Runtime;
struct KeyState;
}  // namespace vespra

namespace vespra::platform {

struct Win32Event {
  uint32_t message = 0;
  uint64_t wParam = 0;
  int64_t lParam = 0;
};

// The virtual-key code of an SDL scancode; 0 for keys without one.
int virtualKeyForScancode(int scancode);

// The Win32 message an SDL event stands for; false when it stands for none.
bool toWin32(const SDL_Event& event, Win32Event* out);

// Feeds one SDL event through the window procedure; false when it was not an input event.
bool deliverEvent(Runtime& rt, const SDL_Event& event);

// Feeds every waiting SDL event through the window procedure (the message pump of a frame);
// answers how many were input events.
int pumpEvents(Runtime& rt);

// Reads the system's Num Lock and Caps Lock toggles into the key state (start-up).
void readLockToggles(KeyState& keys);

}  // namespace vespra::platform
