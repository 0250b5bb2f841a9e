/*
 * Turns window messages into script events. windowProcedure dispatches on the message and keeps
 * key state (lock toggles, keys held) and pointer state (client size, position, pressed entity and
 * node) in rt.task.events. Keys go through translateKey, which folds Shift and Ctrl into one code,
 * and then to the focus object. Button presses and releases must pair: recordPress stores what lay
 * under the mouse, and buttonUp sends a click only when the release is over that same entity and
 * node.
 */
#include "core/input.h"

#include "core/globals_state.h"

#include <string>

#include "core/messages.h"
#include "core/object_store.h"
#include "core/runtime.h"

namespace vespra {

namespace {

// Characters on the digit keys 0-9 of a US keyboard with Shift.
constexpr int32_t kShiftedDigits[10] = {41, 33, 64, 35, 36, 37, 94, 38, 42, 40};
// Keypad 0-9 without Num Lock (or with Shift): the navigation codes.
constexpr int32_t kKeypadNavigation[10] = {2, 5, 17, 7, 14, 0, 15, 4, 16, 6};

// Punctuation keys: virtual key, code, code with Shift.
struct Punctuation {
  int vk;
  int32_t plain;
  int32_t shifted;
};
constexpr Punctuation kPunctuation[] = {
    {186, 59, 58}, {187, 61, 43}, {188, 44, 60}, {189, 45, 95},  {190, 46, 62},  {191, 47, 63},
    {192, 96, 126}, {219, 91, 123}, {220, 92, 124}, {221, 93, 125}, {222, 39, 34},
};

// Fixed codes come first, then the ranges, then the punctuation table; 0 means the key has no
// code. For example, vk 115 gives 18 + 3 = 21, and vk 122 gives 28 + 1 = 29.
int32_t translatePlain(const KeyState& keys, int vk, bool shift) {
  switch (vk) {
    case 8: case 13: case 32: case 27: return vk;
    case 9: return shift ? 10 : 9;
    case 45: return 2;
    case 46: return 3;
    case 36: return 4;
    case 35: return 5;
    case 33: return 6;
    case 34: return 7;
    case 37: return 14;
    case 39: return 15;
    case 38: return 16;
    case 40: return 17;
    case 106: return 42;
    case 107: return 43;
    case 109: return 45;
    case 111: return 47;
    // 46 comes only with Num Lock on and no Shift; otherwise the key gives 3, the same code as vk
    // 46.
    case 110: return keys.numLock && !shift ? 46 : 3;
    default: break;
  }
  if (vk >= 112 && vk <= 120) return 18 + (vk - 112);
  if (vk >= 121 && vk <= 123) return 28 + (vk - 121);
  if (vk >= 48 && vk <= 57) return shift ? kShiftedDigits[vk - 48] : vk;
  // If exactly one of Shift and Caps Lock is on, vk is kept; with both or neither on, 32 is added,
  // so vk 65 gives 97.
  if (vk >= 65 && vk <= 90) return shift != keys.capsLock ? vk : vk + 32;
  // With Num Lock on and no Shift, vk 99 gives 48 + 3 = 51; otherwise the navigation table entry
  // is used.
  if (vk >= 96 && vk <= 105) return keys.numLock && !shift ? 48 + (vk - 96) : kKeypadNavigation[vk - 96];
  for (const Punctuation& p : kPunctuation)
    if (p.vk == vk) return shift ? p.shifted : p.plain;
  return 0;
}

std::string decimal(int32_t v) { return std::to_string(v); }

// Both halves are sign-extended, so a coordinate left of or above the client area comes out
// negative: 0xFFFF gives -1.
int32_t lowWord(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)); }
int32_t highWord(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>((v >> 16) & 0xFFFF)); }

// Key and wheel messages go to the focus object; a stale focus falls back to the program.
ObjectHandle focusTarget(Runtime& rt) {
  // A focus that no longer names a live object becomes the program. A focus of 0 stays 0, and no
  // event is sent then.
  if (rt.focusObject && !rt.objects->valid(rt.focusObject)) rt.focusObject = rt.program;
  return rt.focusObject;
}

void pickNow(Runtime& rt) {
  if (auto pick = rt.task.events.screen.pick) pick(rt);
}

// Records a press of the left button (picking first unless the scene picks every frame) and
// answers the target: the entity under the mouse, or the program.
ObjectHandle recordPress(Runtime& rt, int64_t lParam) {
  PointerState& p = rt.task.events.pointer;
  // When the scene does not pick every frame, it is picked now, so that mouseOverEntity is
  // current.
  if (!p.mouseFeedback) pickNow(rt);
  // A dead entity clears both the entity and the node before they are copied as the press.
  if (p.mouseOverEntity && !rt.objects->valid(p.mouseOverEntity)) p.mouseOverEntity = 0, p.mouseOverNode = 0;
  p.buttonDown = true;
  p.pressedEntity = p.mouseOverEntity;
  p.pressedNode = p.mouseOverNode;
  p.pressedX = lowWord(lParam);
  p.pressedY = highWord(lParam);
  return p.pressedEntity ? p.pressedEntity : rt.program;
}

void buttonDown(Runtime& rt, ObjectHandle target) {
  // Only an enabled target takes the focus; the button-down event goes to the target either way,
  // with the node as decimal text.
  if (rt.objects->hasFlag(target, kFlagEnabled)) rt.focusObject = target;
  send(rt, 0, target, kEventButtonDown, decimal(rt.task.events.pointer.pressedNode));
}

void buttonUp(Runtime& rt) {
  PointerState& p = rt.task.events.pointer;
  // The press is cleared before any event is sent, and a dead pressed entity counts as 0.
  const ObjectHandle pressed = rt.objects->valid(p.pressedEntity) ? p.pressedEntity : 0;
  const int32_t node = p.pressedNode;
  p.pressedEntity = 0;
  p.pressedNode = 0;
  p.buttonDown = false;
  const ObjectHandle target = pressed ? pressed : rt.program;
  send(rt, 0, target, kEventButtonUp, decimal(node));
  // A click needs the release over the pressed entity and node; when the pressed entity was dead,
  // mouseOverEntity must be 0 too.
  if (pressed == p.mouseOverEntity && node == p.mouseOverNode) send(rt, 0, target, kEventClick, decimal(node));
}

}  // namespace

int32_t translateKey(const KeyState& keys, int vk) {
  const bool shift = keys.isDown(kVkShift) || keys.isDown(kVkLShift) || keys.isDown(kVkRShift);
  const bool ctrl = keys.isDown(kVkControl) || keys.isDown(kVkLControl) || keys.isDown(kVkRControl);
  const int32_t code = translatePlain(keys, vk, shift);
  // Ctrl adds 128 to a nonzero code only, so 97 becomes 225 while 0 stays 0.
  return code && ctrl ? code + 128 : code;
}

int64_t windowProcedure(Runtime& rt, uint32_t message, uint64_t wParam, int64_t lParam) {
  ProgramEvents& ev = rt.task.events;
  switch (message) {
    case kWmCreate:
      return 0;
    case kWmSize:
      // A minimized window reports no size, so the last client size is kept.
      if (wParam != kSizeMinimized) {
        ev.pointer.clientWidth = static_cast<uint16_t>(lParam & 0xFFFF);
        ev.pointer.clientHeight = static_cast<uint16_t>((lParam >> 16) & 0xFFFF);
        if (ev.screen.resize) ev.screen.resize(rt, ev.pointer.clientWidth, ev.pointer.clientHeight);
      }
      return 0;
    case kWmClose:
      // Only a request: the program decides whether to end.
      send(rt, 0, rt.program, kEventClose, {});
      return 0;
    case kWmActivateApp:
      rt.applicationActive = wParam != 0;
      // On activation the scene is picked again, so mouseOverEntity is not stale.
      if (rt.applicationActive) pickNow(rt);
      return 0;
    case kWmSetCursor:
      return 1;
    case kWmKeyDown: {
      const int vk = static_cast<int>(wParam);
      // The locks toggle before translation, so the pressing key already sees the new state.
      if (vk == kVkCapsLock) ev.keys.capsLock = !ev.keys.capsLock;
      if (vk == kVkNumLock) ev.keys.numLock = !ev.keys.numLock;
      ev.keys.set(vk, true);
      keyPressFlags().notePress(vk);  // for the key queries of the global functions
      const int32_t code = translateKey(ev.keys, vk);
      if (code && focusTarget(rt)) send(rt, 0, rt.focusObject, kEventKeyDown, decimal(code));
      return 0;
    }
    case kWmKeyUp: {
      const int vk = static_cast<int>(wParam);
      ev.keys.set(vk, false);
      // The key is cleared before translation, but modifiers still held still apply.
      const int32_t code = translateKey(ev.keys, vk);
      if (code && focusTarget(rt)) {
        send(rt, 0, rt.focusObject, kEventKeyUp, decimal(code));
        // The typed event follows the key-up with the same code.
        send(rt, 0, rt.focusObject, kEventKeyTyped, decimal(code));
      }
      return 0;
    }
    case kWmMouseMove:
      ev.pointer.mouseX = lowWord(lParam);
      ev.pointer.mouseY = highWord(lParam);
      // The position is stored even while inactive; only the event is held back.
      if (rt.applicationActive) send(rt, 0, rt.program, kEventMouseMove, {});
      return 0;
    case kWmLButtonDown:
      buttonDown(rt, recordPress(rt, lParam));
      return 0;
    case kWmLButtonUp:
      buttonUp(rt);
      return 0;
    case kWmLButtonDblClk: {
      const ObjectHandle target = recordPress(rt, lParam);
      // A target flagged for double clicks gets DoubleClick; any other target gets a second
      // button-down, which may also move the focus.
      if (rt.objects->hasFlag(target, kFlagDoubleClicks))
        send(rt, 0, target, kEventDoubleClick, decimal(ev.pointer.pressedNode));
      else
        buttonDown(rt, target);
      return 0;
    }
    case kWmMouseWheel:
      // The signed wheel delta divided by 30 gives 4 for one notch of 120 and -4 for -120; the
      // division truncates, so 45 gives 1.
      if (focusTarget(rt)) send(rt, 0, rt.focusObject, kEventWheel, decimal(highWord(static_cast<int64_t>(wParam)) / 30));
      return 0;
    default:
      return 0;
  }
}

}  // namespace vespra
