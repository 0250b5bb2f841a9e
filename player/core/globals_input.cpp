// Global functions: keyboard and mouse queries, the cursor.
#include "core/globals_state.h"
#include "core/native.h"
#include "core/pending_error.h"
#include "core/runtime.h"
#include "platform/cursor.h"

namespace vespra {

namespace {

enum class KeyQuestion { PressedAndDown, PressedAndUp, Down };

// Reads key a. While the application is active each query reads and clears the key's
// pressed-since-query flag; while it is not, every answer is false and the flag is left alone.
template <KeyQuestion Q>
int32_t keyQuery(NativeCall& call) {
  // The range check runs first, so a bad code raises even while the application is inactive.
  const int32_t vk = call.intArg(1);
  if (vk < 0 || vk > 255) {
    call.raise(kErrIllegalQuantity);
    return 0;
  }
  // Returning here before take leaves the pressed flag set for a query made after the application
  // becomes active again.
  if (!call.rt.applicationActive) {
    call.returnBool(false);
    return 0;
  }
  // The flag is taken for every question, keystate included, so a keystate call consumes a press
  // that a later keydown would otherwise have seen.
  const bool pressed = keyPressFlags().take(vk);
  const bool down = call.rt.task.events.keys.isDown(vk);
  // A key pressed and released between two queries gives pressed true and down false, so keyup
  // answers true and keydown false.
  switch (Q) {
    case KeyQuestion::PressedAndDown: call.returnBool(pressed && down); break;
    case KeyQuestion::PressedAndUp: call.returnBool(pressed && !down); break;
    case KeyQuestion::Down: call.returnBool(down); break;
  }
  return 0;
}

int32_t getMousePointer(NativeCall& call) {
  call.returnInt(mousePointerNumber());
  return 0;
}

int32_t setMousePointer(NativeCall& call) {
  const int32_t n = call.intArg(1);
  // Only pointer numbers 1 to 13 are stored. The frame loop puts the number back to 1 each frame,
  // so a program must set it again every frame.
  if (n < 1 || n > 13) {
    call.raise(kErrIllegalQuantity);
    return 0;
  }
  mousePointerNumber() = n;
  return 0;
}

int32_t showMouse(NativeCall&) {
  platform::changeCursorDisplayCount(true);
  return 0;
}

int32_t hideMouse(NativeCall&) {
  platform::changeCursorDisplayCount(false);
  return 0;
}

int32_t mouseFeedback(NativeCall& call) {
  // Any nonzero argument counts as true.
  call.rt.task.events.pointer.mouseFeedback = call.intArg(1) != 0;
  return 0;
}

// One instantiation per PointerState field named in the bindings; each returns that field's
// current value.
template <int32_t PointerState::*Field>
int32_t pointerValue(NativeCall& call) {
  call.returnInt(call.rt.task.events.pointer.*Field);
  return 0;
}

int32_t getMouseButton(NativeCall& call) {
  // The button flag is mapped to 1 or 0.
  call.returnInt(call.rt.task.events.pointer.buttonDown ? 1 : 0);
  return 0;
}

int32_t moveMouse(NativeCall& call) {
  platform::moveCursor(call.intArg(1), call.intArg(2));
  return 0;
}

int32_t clipMouse(NativeCall& call) {
  // The four ints are passed to the platform layer in call order.
  platform::confineCursor(call.intArg(1), call.intArg(2), call.intArg(3), call.intArg(4));
  return 0;
}

int32_t noClipMouse(NativeCall&) {
  platform::releaseCursor();
  return 0;
}

const NativeBindings bindings{
    {"", "boolean:keydown(int)", keyQuery<KeyQuestion::PressedAndDown>},
    {"", "boolean:keyup(int)", keyQuery<KeyQuestion::PressedAndUp>},
    {"", "boolean:keystate(int)", keyQuery<KeyQuestion::Down>},
    {"", "int:getmousepointer()", getMousePointer},
    {"", ":setmousepointer(int)", setMousePointer},
    {"", ":showmouse()", showMouse},
    {"", ":hidemouse()", hideMouse},
    {"", ":mousefeedback(boolean)", mouseFeedback},
    {"", "int:getmousebutton()", getMouseButton},
    {"", "int:getmousedesktopx()", pointerValue<&PointerState::mouseDesktopX>},
    {"", "int:getmousedesktopy()", pointerValue<&PointerState::mouseDesktopY>},
    {"", "int:getmousex()", pointerValue<&PointerState::mouseX>},
    {"", "int:getmousey()", pointerValue<&PointerState::mouseY>},
    {"", "int:getmouseclickedx()", pointerValue<&PointerState::pressedX>},
    {"", "int:getmouseclickedy()", pointerValue<&PointerState::pressedY>},
    {"", ":movemouse(int,int)", moveMouse},
    {"", ":clipmouse(int,int,int,int)", clipMouse},
    {"", ":noclipmouse()", noClipMouse},
};

}  // namespace
}  // namespace vespra
