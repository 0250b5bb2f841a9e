/*
 * Checks three platform pieces. With the headless variable set, a message box becomes one
 * "caption: text" line on standard error. Both clocks derive from one replaceable tick counter,
 * and error codes map to message texts.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/pending_error.h"
#include "platform/clock.h"
#include "platform/message_box.h"

using namespace vespra;

TEST(MessageBox, HeadlessWritesOneLineToStandardError) {
  setenv("VESPRA_HEADLESS", "1", 1);
  testing::internal::CaptureStderr();
  platform::showMessageBox("Vespra Player", "The executable /tmp/a.vsx could not be found", 16);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Vespra Player: The executable /tmp/a.vsx could not be found\n");
}

TEST(Clock, BothClocksComeFromTheReplaceableCounter) {
  platform::ManualCounter c;
  platform::setCounter(&c);
  // At 10 MHz, 123456789 ticks are 12345 ms or 123456 tenths of a millisecond.
  c.set(123456789);  // 10 MHz ticks
  EXPECT_EQ(platform::millisecondClock(), 12345u);
  EXPECT_EQ(platform::tenthMsClock(), 123456u);
  c.advanceMs(5);
  EXPECT_EQ(platform::millisecondClock(), 12350u);
  EXPECT_TRUE(platform::clockUsable());
  // With no counter set, the clock is only checked not to run backwards.
  platform::setCounter(nullptr);
  const uint32_t a = platform::tenthMsClock();
  EXPECT_GE(platform::tenthMsClock(), a);
}

TEST(ErrorMessages, TextsByCode) {
  EXPECT_EQ(messageFor(302, ""), "Division by zero error");
  EXPECT_EQ(messageFor(800, "550 No such file"), "FTP error: 550 No such file");
  EXPECT_EQ(messageFor(2, "my text"), "my text");
  EXPECT_EQ(messageFor(4711, "ignored"), "Unknown error (4711)");
}
