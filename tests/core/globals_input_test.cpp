// Keyboard and mouse queries, and the system services that can be checked on any machine.
#include <gtest/gtest.h>

#include "core/globals_state.h"
#include "core/input.h"
#include "native_call_fixture.h"

using namespace vespra;

namespace {

// The press flags are cleared before and after each test because they are reached through
// keyPressFlags() and not through rt. press sets both the press flag and the held bit; release
// clears only the held bit.
class GlobalInput : public test::NativeCallFixture {
 protected:
  void SetUp() override { keyPressFlags().clear(); }
  void TearDown() override { keyPressFlags().clear(); }

  void press(int vk) {
    keyPressFlags().notePress(vk);
    rt.task.events.keys.set(vk, true);
  }
  void release(int vk) { rt.task.events.keys.set(vk, false); }
};

// While the application is inactive, both queries answer 0 and leave the press flag set, which the
// later keydown of 1 shows.
TEST_F(GlobalInput, KeysAreFalseUnlessTheApplicationIsActive) {
  rt.applicationActive = false;
  press(65);
  EXPECT_EQ(global("boolean:keystate(int)", {65}), 0);
  EXPECT_EQ(global("boolean:keydown(int)", {65}), 0);
  rt.applicationActive = true;
  EXPECT_EQ(global("boolean:keydown(int)", {65}), 1);  // inactive queries leave the flag alone
  EXPECT_EQ(global("boolean:keystate(int)", {65}), 1);
}

// Key-down and key-up messages passed to windowProcedure set and clear the same state that press
// and release set directly.
TEST_F(GlobalInput, KeyPressesArriveThroughTheWindowProcedure) {
  rt.applicationActive = true;
  windowProcedure(rt, kWmKeyDown, 70, 0);
  EXPECT_EQ(global("boolean:keydown(int)", {70}), 1);
  EXPECT_EQ(global("boolean:keystate(int)", {70}), 1);
  windowProcedure(rt, kWmKeyUp, 70, 0);
  EXPECT_EQ(global("boolean:keystate(int)", {70}), 0);
  EXPECT_EQ(global("boolean:keydown(int)", {70}), 0);
}

// keydown is true only when the press flag is set and the key is held. Every query clears the
// flag, so a second keydown answers 0. After a press and release, keydown answers 0 but still
// takes the flag, so keyup needs a fresh press. keyup is then true once.
TEST_F(GlobalInput, PressedFlagIsReadAndClearedByEachQuery) {
  rt.applicationActive = true;
  press(32);
  EXPECT_EQ(global("boolean:keydown(int)", {32}), 1);
  EXPECT_EQ(global("boolean:keydown(int)", {32}), 0);  // still down, but not pressed again
  EXPECT_EQ(global("boolean:keystate(int)", {32}), 1);

  press(13);
  release(13);
  EXPECT_EQ(global("boolean:keydown(int)", {13}), 0);  // up now; the query clears the flag
  press(13);
  release(13);
  EXPECT_EQ(global("boolean:keyup(int)", {13}), 1);
  EXPECT_EQ(global("boolean:keyup(int)", {13}), 0);

  press(40);
  EXPECT_EQ(global("boolean:keystate(int)", {40}), 1);  // keystate takes the flag too
  EXPECT_EQ(global("boolean:keydown(int)", {40}), 0);

  // 255 is a valid code beyond the key bits. -1 and 256 raise kErrIllegalQuantity for all three
  // queries.
  EXPECT_EQ(global("boolean:keystate(int)", {255}), 0);  // beyond the 224 key bits: never down
  for (const char* sig : {"boolean:keydown(int)", "boolean:keyup(int)", "boolean:keystate(int)"}) {
    for (int32_t bad : {-1, 256}) {
      global(sig, {bad});
      EXPECT_EQ(rt.error.code, kErrIllegalQuantity) << sig << " " << bad;
    }
  }
}

// Each query returns its PointerState field as it is, and a held button reads as 1. mousefeedback
// stores any nonzero argument, such as 5, as true.
TEST_F(GlobalInput, MouseValuesComeFromThePointerState) {
  PointerState& p = rt.task.events.pointer;
  p.mouseDesktopX = 1001, p.mouseDesktopY = 1002, p.mouseX = 11, p.mouseY = 12;
  p.pressedX = 21, p.pressedY = 22, p.buttonDown = true;
  struct Row {
    const char* signature;
    int32_t expected;
  } rows[] = {{"int:getmousedesktopx()", 1001}, {"int:getmousedesktopy()", 1002}, {"int:getmousex()", 11},
              {"int:getmousey()", 12},          {"int:getmouseclickedx()", 21},     {"int:getmouseclickedy()", 22},
              {"int:getmousebutton()", 1}};
  for (const Row& r : rows) EXPECT_EQ(global(r.signature), r.expected) << r.signature;
  global(":mousefeedback(boolean)", {5});
  EXPECT_TRUE(p.mouseFeedback);
  global(":mousefeedback(boolean)", {0});
  EXPECT_FALSE(p.mouseFeedback);
  // Headless, the cursor functions have nothing to move and must not fail.
  global(":movemouse(int,int)", {10, 10});
  global(":clipmouse(int,int,int,int)", {0, 0, INT32_MIN, INT32_MAX});
  global(":noclipmouse()");
  EXPECT_EQ(rt.error.code, 0);
}

// "localhost" resolves to 127.0.0.1. A null string, or a name with an embedded NUL, answers
// 0.0.0.0.
TEST_F(GlobalInput, HostLookups) {
  EXPECT_EQ(takeText(global("string:hostaddr(string)", {text("localhost")})), "127.0.0.1");
  EXPECT_EQ(takeText(global("string:hostaddr(string)", {0})), "0.0.0.0");
  EXPECT_EQ(takeText(global("string:hostaddr(string)", {text(std::string("local\0host", 10))})), "0.0.0.0");
  // Each piece is read by the text-to-number rule: "&H7F" is 127, " 0x" is 0, "1D0" is 1.
  EXPECT_EQ(takeText(global("string:hostname(string)", {text("&H7F. 0x.0.1D0")})), "localhost");
  // The connection state depends on the machine, so the test accepts either 0 or 2.
  const int32_t state = global("int:getinternetconnection()");
  EXPECT_TRUE(state == 0 || state == 2) << state;
}

}  // namespace
