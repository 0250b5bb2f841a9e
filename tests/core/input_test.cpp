/*
 * Tests the input path from platform events to queued object messages. translateKey turns a
 * virtual key, plus the modifiers held and the lock states in a KeyState, into a character code.
 * windowProcedure takes Win32-style messages, updates focus and pointer state in rt, and queues
 * messages whose receiver, id and body the fixture reads back and then releases. platform::toWin32
 * and deliverEvent turn SDL events into those messages before they reach windowProcedure.
 */
#include "core/input.h"

#include <SDL.h>

#include "event_fixture.h"
#include "platform/input_events.h"

using namespace vespra;
using namespace vespra::testing;

namespace {

// A held 16 or 160 is shift, and 17 is ctrl. Shift turns a digit into its symbol, 1 into 33. Caps
// lock reverses shift for letters only. Ctrl adds 128: ctrl a is 97 + 128 = 225, and ctrl shift 1
// is 33 + 128 = 161. Keypad keys give digits with num lock, and navigation codes without it or
// when shifted. Keypad 5 without num lock gives 0, as does any unmapped key, including 300, past
// the key state.
TEST(KeyTranslation, Table) {
  struct Case {
    const char* name;
    std::vector<int> held;
    bool numLock, capsLock;
    int vk;
    int32_t code;
  };
  const Case cases[] = {
      {"enter", {}, false, false, 13, 13},
      {"tab", {}, false, false, 9, 9},
      {"shift tab", {16}, false, false, 9, 10},
      {"insert, delete", {}, false, false, 46, 3},
      {"page down", {}, false, false, 34, 7},
      {"up", {}, false, false, 38, 16},
      {"f9", {}, false, false, 120, 26},
      {"f10 skips 27", {}, false, false, 121, 28},
      {"f12", {}, false, false, 123, 30},
      {"digit 1", {}, false, false, 49, 49},
      {"shift 1", {16}, false, false, 49, 33},
      {"shift 0", {160}, false, false, 48, 41},
      {"a", {}, false, false, 65, 97},
      {"shift a", {16}, false, false, 65, 65},
      {"caps a", {}, false, true, 65, 65},
      {"shift caps a", {16}, false, true, 65, 97},
      {"ctrl a", {17}, false, false, 65, 225},
      {"ctrl shift 1", {17, 16}, false, false, 49, 161},
      {"keypad 7 num lock", {}, true, false, 103, 55},
      {"keypad 7 shifted", {16}, true, false, 103, 4},
      {"keypad 8 no num lock", {}, false, false, 104, 16},
      {"keypad 5 no num lock", {}, false, false, 101, 0},
      {"ctrl keypad 5 stays 0", {17}, false, false, 101, 0},
      {"keypad . num lock", {}, true, false, 110, 46},
      {"keypad . no num lock", {}, false, false, 110, 3},
      {"keypad /", {}, false, false, 111, 47},
      {"semicolon", {}, false, false, 186, 59},
      {"shift quote", {16}, false, false, 222, 34},
      {"shift backquote", {16}, false, false, 192, 126},
      {"unknown", {}, false, false, 19, 0},
      {"beyond the key state", {}, false, false, 300, 0},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh KeyState, so no held key or lock carries over.
    KeyState keys;
    for (int vk : c.held) keys.set(vk, true);
    keys.numLock = c.numLock;
    keys.capsLock = c.capsLock;
    EXPECT_EQ(translateKey(keys, c.vk), c.code) << c.name;
  }
}

// The constructor creates the program object, which receives the messages that have no other
// target.
class WindowProcedureTest : public EventFixture {
 protected:
  WindowProcedureTest() { program = makeProgram(); }

  // The messages the window procedure queued, as "receiver id body", emptied.
  Lines queued() {
    Lines out;
    ListCore& q = *rt.task.events.messageQueue;
    uint32_t m = 0;
    // removeHead returns 0 while it took a message, so the loop empties the queue.
    while (q.removeHead(&m) == 0) {
      MessageFields f;
      readMessage(rt, m, &f);
      // The window procedure sends every message with sender 0.
      EXPECT_EQ(f.sender, 0u);
      out.push_back(at(f.receiver) + " " + std::to_string(f.id) + " " + bodyText(rt, m));
      // Each message is released once it has been read.
      rt.objects->release(m);
    }
    return out;
  }
  // The virtual key goes in wParam, with lParam 0.
  void key(uint32_t msg, int vk) { windowProcedure(rt, msg, static_cast<uint64_t>(vk), 0); }

  ObjectHandle program = 0;
};

// Pressing a key queues ids 2 and 3 with the character code, and releasing it queues id 4, all to
// rt.focusObject. Shift alone queues nothing, and neither does keypad 5 without num lock. After
// num lock is pressed, keypad 5 reaches the focus as id 2 with 53.
TEST_F(WindowProcedureTest, KeysGoToTheFocusObject) {
  const ObjectHandle focus = make(program);
  rt.focusObject = focus;
  key(kWmKeyDown, 16);
  key(kWmKeyDown, 49);
  key(kWmKeyUp, 49);
  key(kWmKeyUp, 16);
  key(kWmKeyDown, 101);  // keypad 5 without Num Lock: no message
  key(kWmKeyUp, 101);
  EXPECT_EQ(queued(), (Lines{at(focus) + " 2 33", at(focus) + " 3 33", at(focus) + " 4 33"}));
  key(kWmKeyDown, kVkNumLock);  // the press flips the toggle
  key(kWmKeyUp, kVkNumLock);
  key(kWmKeyDown, 101);
  EXPECT_EQ(queued(), Lines{at(focus) + " 2 53"});

  // A released focus object hands key messages back to the program.
  rt.objects->release(focus);
  key(kWmKeyDown, 65);
  EXPECT_EQ(queued(), Lines{at(program) + " 2 97"});
}

// The body is the wheel delta divided by 30 and truncated toward zero: 120 gives 4, 15 gives 0 and
// -45 gives -1.
TEST_F(WindowProcedureTest, WheelBodiesAreTheDeltaDividedByThirty) {
  for (auto [delta, body] : {std::pair{120, "4"}, {-120, "-4"}, {15, "0"}, {-45, "-1"}}) {
    windowProcedure(rt, kWmMouseWheel, packWheel(delta), 0);
    EXPECT_EQ(queued(), Lines{at(program) + " 11 " + body}) << delta;
  }
}

// Close queues id 1 with an empty body and leaves the program object alive. A mouse move always
// updates the stored position, but queues id 5 only after WM_ACTIVATEAPP with 1. Set-cursor
// returns 1. A size message stores the client size, except when minimized, in which case the
// earlier 640 stays.
TEST_F(WindowProcedureTest, CloseMouseMoveAndCursor) {
  windowProcedure(rt, kWmClose, 0, 0);
  EXPECT_EQ(queued(), Lines{at(program) + " 1 "});
  EXPECT_TRUE(rt.objects->valid(program));
  windowProcedure(rt, kWmMouseMove, 0, packPoint(-3, 40));
  EXPECT_TRUE(queued().empty());  // not while the application is inactive
  EXPECT_EQ(rt.task.events.pointer.mouseX, -3);
  windowProcedure(rt, kWmActivateApp, 1, 0);
  windowProcedure(rt, kWmMouseMove, 0, packPoint(5, 6));
  EXPECT_EQ(queued(), Lines{at(program) + " 5 "});
  EXPECT_EQ(windowProcedure(rt, kWmSetCursor, 0, 0), 1);
  windowProcedure(rt, kWmSize, 0, packPoint(640, 480));
  EXPECT_EQ(rt.task.events.pointer.clientHeight, 480);
  windowProcedure(rt, kWmSize, kSizeMinimized, 0);
  EXPECT_EQ(rt.task.events.pointer.clientWidth, 640);
}

// With mouseFeedback set, the press target is mouseOverEntity as it stands and the body is
// mouseOverNode. A press on the button gives it the focus and queues 7; a release over the same
// node queues 8 and then 9, the click. A release over nothing still sends 8 to the pressed button
// but no 9, and a press on nothing goes to the program with body 0.
TEST_F(WindowProcedureTest, PressReleaseClickAndDoubleClick) {
  const ObjectHandle button = make(program);
  PointerState& p = rt.task.events.pointer;
  p.mouseFeedback = true;  // the scene picks every frame: take its result as it stands
  p.mouseOverEntity = button;
  p.mouseOverNode = 2;
  rt.focusObject = 0;
  windowProcedure(rt, kWmLButtonDown, 0, packPoint(10, 20));
  EXPECT_EQ(rt.focusObject, button);
  EXPECT_EQ(p.pressedX, 10);
  windowProcedure(rt, kWmLButtonUp, 0, 0);
  EXPECT_EQ(queued(), (Lines{at(button) + " 7 2", at(button) + " 8 2", at(button) + " 9 2"}));

  // Released elsewhere: no click. Pressed on nothing: the program is the target.
  windowProcedure(rt, kWmLButtonDown, 0, 0);
  p.mouseOverEntity = 0;
  p.mouseOverNode = 0;
  windowProcedure(rt, kWmLButtonUp, 0, 0);
  windowProcedure(rt, kWmLButtonDown, 0, 0);
  EXPECT_EQ(queued(), (Lines{at(button) + " 7 2", at(button) + " 8 2", at(program) + " 7 0"}));

  // A double click goes to targets that take them, otherwise it is a press; disabled targets
  // do not take the focus.
  p.mouseOverEntity = button;
  p.mouseOverNode = 1;
  windowProcedure(rt, kWmLButtonDblClk, 0, 0);
  // Clearing kFlagDoubleClicks and disabling the button make the next double click queue an
  // ordinary press, id 7, while the focus stays with the program.
  rt.objects->find(button)->flags &= ~kFlagDoubleClicks;
  rt.objects->disable(button);
  rt.focusObject = program;
  windowProcedure(rt, kWmLButtonDblClk, 0, 0);
  EXPECT_EQ(rt.focusObject, program);
  EXPECT_EQ(queued(), (Lines{at(button) + " 10 1", at(button) + " 7 1"}));
}

// Builds a zeroed SDL key event with the given type, scancode and repeat count.
SDL_Event keyEvent(uint32_t type, SDL_Scancode sc, uint8_t repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = sc;
  e.key.repeat = repeat;
  return e;
}

// toWin32 returns false for events it does not convert. Letter and digit scancodes map to their
// ASCII codes and other keys to the virtual-key codes listed, with unknown keys mapping to 0. A
// repeated lock key is dropped, so the toggle flips only once. Odd click counts become button-down
// and even counts become double-click, and the right button is not converted. One wheel notch is
// 120, negated when SDL reports the direction as flipped.
TEST(InputEvents, SdlEventsBecomeWin32Messages) {
  using platform::toWin32;
  using platform::Win32Event;
  Win32Event w;
  ASSERT_TRUE(toWin32(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_A), &w));
  EXPECT_EQ(w.message, kWmKeyDown);
  EXPECT_EQ(w.wParam, 65u);
  struct KeyCase {
    SDL_Scancode sc;
    int vk;
  } keys[] = {{SDL_SCANCODE_0, 48}, {SDL_SCANCODE_9, 57}, {SDL_SCANCODE_KP_5, 101}, {SDL_SCANCODE_KP_0, 96},
              {SDL_SCANCODE_F12, 123}, {SDL_SCANCODE_RSHIFT, 16}, {SDL_SCANCODE_APOSTROPHE, 222},
              {SDL_SCANCODE_NUMLOCKCLEAR, 144}, {SDL_SCANCODE_UNKNOWN, 0}};
  for (auto k : keys) EXPECT_EQ(platform::virtualKeyForScancode(k.sc), k.vk) << k.sc;
  EXPECT_TRUE(toWin32(keyEvent(SDL_KEYUP, SDL_SCANCODE_A), &w));
  EXPECT_EQ(w.message, kWmKeyUp);
  EXPECT_FALSE(toWin32(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_CAPSLOCK, 1), &w));  // held lock keys flip once

  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.x = 7;
  click.button.y = 9;
  for (auto [clicks, msg] : {std::pair{1, kWmLButtonDown}, {2, kWmLButtonDblClk}, {3, kWmLButtonDown},
                             {4, kWmLButtonDblClk}}) {
    click.button.clicks = static_cast<uint8_t>(clicks);
    ASSERT_TRUE(toWin32(click, &w));
    EXPECT_EQ(w.message, msg) << clicks;
    EXPECT_EQ(w.lParam, packPoint(7, 9));
  }
  click.button.button = SDL_BUTTON_RIGHT;
  EXPECT_FALSE(toWin32(click, &w));

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  for (auto [y, flipped, delta] : {std::tuple{1, false, 120}, {-1, false, -120}, {1, true, -120}}) {
    wheel.wheel.y = y;
    wheel.wheel.preciseY = static_cast<float>(y);
    wheel.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    ASSERT_TRUE(toWin32(wheel, &w));
    EXPECT_EQ(w.message, kWmMouseWheel);
    EXPECT_EQ(w.wParam, packWheel(delta));
  }

  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  ASSERT_TRUE(toWin32(close, &w));
  EXPECT_EQ(w.message, kWmClose);
}

// deliverEvent converts the event and runs the window procedure in one step. One notch down
// becomes -120 and then a body of -4, and the close event is queued after it, in order.
TEST_F(WindowProcedureTest, AWheelNotchFromSdlSendsFour) {
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -1;
  wheel.wheel.preciseY = -1.0f;
  EXPECT_TRUE(platform::deliverEvent(rt, wheel));
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  EXPECT_TRUE(platform::deliverEvent(rt, close));
  EXPECT_EQ(queued(), (Lines{at(program) + " 11 -4", at(program) + " 1 "}));
}

}  // namespace
