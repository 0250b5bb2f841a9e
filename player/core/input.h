// Keyboard and mouse input: the key translation and the window procedure of the screen window.
//
// The platform layer turns its events into the Win32 messages below (virtual-key codes, packed
// coordinates, wheel deltas of 120 per notch), so the translation rules stay those of the window
// procedure; everything it produces goes out as messages with sender 0.
#pragma once
#include <cstdint>

#include "core/event_state.h"
#include "core/types.h"

namespace vespra {

struct Runtime;

enum Win32Message : uint32_t {
  kWmCreate = 0x0001,
  kWmSize = 0x0005,
  kWmClose = 0x0010,
  kWmActivateApp = 0x001C,
  kWmSetCursor = 0x0020,
  kWmKeyDown = 0x0100,
  kWmKeyUp = 0x0101,
  kWmMouseMove = 0x0200,
  kWmLButtonDown = 0x0201,
  kWmLButtonUp = 0x0202,
  kWmLButtonDblClk = 0x0203,
  kWmMouseWheel = 0x020A,
};

constexpr uint32_t kSizeMinimized = 1;  // WM_SIZE wParam
constexpr int32_t kWheelDelta = 120;    // one notch

enum VirtualKey : int {
  kVkShift = 16,
  kVkControl = 17,
  kVkCapsLock = 20,
  kVkNumLock = 144,
  kVkLShift = 160,
  kVkRShift = 161,
  kVkLControl = 162,
  kVkRControl = 163,
};

// Win32 packing of a point and of the wheel delta.
constexpr int64_t packPoint(int32_t x, int32_t y) {
  return static_cast<int64_t>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x));
}
constexpr uint64_t packWheel(int32_t delta) { return static_cast<uint64_t>(static_cast<uint16_t>(delta)) << 16; }

// The player's key code for a virtual key under the current Shift, Ctrl and lock states; 0 for none.
int32_t translateKey(const KeyState& keys, int vk);

// The window procedure of the screen window; answers what the Win32 one would (1 for WM_SETCURSOR).
int64_t windowProcedure(Runtime& rt, uint32_t message, uint64_t wParam, int64_t lParam);

}  // namespace vespra
