// Process-wide state that the global functions read and other parts of the player write: the
// key query flags, the frame rate, the plasma colour cycle and the mouse-pointer number. One player process runs one program, so these live once per process.
#pragma once
#include <array>
#include <cstdint>

namespace vespra {

// Per virtual-key code (0-255), whether the key was pressed since the previous query of that key.
// The window procedure reports each key press; keydown, keyup and keystate read and clear the flag.
// Whether a key is down now is the program's key state (KeyState).
class KeyPressFlags {
 public:
  void notePress(int32_t vk);
  bool take(int32_t vk);  // reads and clears
  void clear() { pressed_.fill(false); }

 private:
  std::array<bool, 256> pressed_{};
};
KeyPressFlags& keyPressFlags();

// Frames per second measured by the frame loops; 0 before the first measurement.
int32_t& framesPerSecond();

// The plasma colour cycle: red, green and blue move through six legs, one step per frame.
struct PlasmaCycle {
  float red = 0, green = 0, blue = 0;
  int32_t phase = 0;
  void advance();           // once per frame
  uint32_t colour() const;  // packed as an opaque colour
};
PlasmaCycle& plasmaCycle();

// The number setmousepointer stores; the frame loop sets it back to 1 at the start of each frame.
int32_t& mousePointerNumber();
inline void resetMousePointerNumber() { mousePointerNumber() = 1; }

}  // namespace vespra
