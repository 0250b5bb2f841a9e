/*
 * Holds the process-wide player state that the global functions read, each piece in a
 * function-local static that is created on first use and then shared by every caller. Key press
 * flags are set by notePress and consumed by take. The plasma cycle steps through its colour legs
 * on advance and is read by colour. The frame rate and the mouse-pointer number are handed out as
 * references, so any caller can overwrite them directly.
 */
#include "core/globals_state.h"

#include "core/colour.h"

namespace vespra {

// Codes outside 0-255 are dropped silently, so a stray virtual-key code from the window procedure
// can never index past the 256-entry array.
void KeyPressFlags::notePress(int32_t vk) {
  if (vk >= 0 && vk < 256) pressed_[vk] = true;
}

// Reading and clearing happen in one step, so two queries of the same key after a single press see
// true and then false. An out-of-range code reads false and leaves the array untouched.
bool KeyPressFlags::take(int32_t vk) {
  if (vk < 0 || vk >= 256) return false;
  const bool was = pressed_[vk];
  pressed_[vk] = false;
  return was;
}

KeyPressFlags& keyPressFlags() {
  // Constructed on first call and then shared; every key query and every press report touch this
  // same object.
  static KeyPressFlags flags;
  return flags;
}

int32_t& framesPerSecond() {
  static int32_t fps = 0;
  return fps;
}

// Each leg moves one channel by 0.00125 per call, so a full 0-to-1 leg takes about 800 calls and a
// whole loop about 4800. Phase 6 ends with red 0, green 1 and blue 0, which is the state phase 0
// sets up, so the loop closes without a jump.
void PlasmaCycle::advance() {
  constexpr float s = 0.00125f;
  switch (phase) {
    case 0: red = 0; green = 1; blue = 0; phase = 1; break;
    // The channel is snapped to its end value before the phase changes, so float drift in the
    // steps never carries into the next leg.
    case 1: red += s; if (red >= 1) { red = 1; phase = 2; } break;
    case 2: green -= s; if (green <= 0) { green = 0; phase = 3; } break;
    case 3: blue += s; if (blue >= 1) { blue = 1; phase = 4; } break;
    case 4: red -= s; if (red <= 0) { red = 0; phase = 5; } break;
    case 5: green += s; if (green >= 1) { green = 1; phase = 6; } break;
    case 6: blue -= s; if (blue <= 0) { blue = 0; phase = 1; } break;
    // Any unknown phase falls back to 0, and the next call rebuilds the start colour from there.
    default: phase = 0; break;
  }
}

// Reads the fractions as they stand; it does not advance the cycle.
uint32_t PlasmaCycle::colour() const {
  return packColour(channelFromFraction(red), channelFromFraction(green), channelFromFraction(blue));
}

PlasmaCycle& plasmaCycle() {
  static PlasmaCycle cycle;
  return cycle;
}

int32_t& mousePointerNumber() {
  // Starts at 1, the same value resetMousePointerNumber writes, so the first frame reads as if a
  // reset had already happened.
  static int32_t number = 1;
  return number;
}

}  // namespace vespra
