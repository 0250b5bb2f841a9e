// The fixture of GL tests: a private Xvfb (xvfb_display.h), a scene program (`.kind app`) loaded
// from assembly and run in this process, and the back buffer read back before any swap.
//
//   TEST_F(SceneTest, Dot) {
//     run(appCall("screen(int,int,int)", {"64", "48", "2"}) + appCall("orthomode()") +
//         appCall("gxplot(int,int)", {"3", "4"}));
//     EXPECT_EQ(pixel(3, 4), 0xFFFFFFFFu);
//   }
//
// Every test ends with the screen closed, so the next one starts from no screen.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "program_harness.h"

namespace vespra::testing {

// Assembly for one call of a %app method on the program: pushes the arguments (last first), calls
// the method statically and drops them; the result is left in IA (FA for float results). An argument
// is a whole number, a number with '.' or 'e' (float), or a quoted string.
std::string appCall(std::string_view signature, const std::vector<std::string>& args = {});
// Pushes arguments last first: "g8" the handle in global word 8, a quoted string, a number with '.'
// (float) or a whole number.
std::string pushArgs(const std::vector<std::string>& args);
// A call of a method of class `cls` on the object in global word `g`, arguments as pushArgs takes
// them; the result stays in IA (FA for floats).
std::string on(int g, std::string_view cls, std::string_view sig, const std::vector<std::string>& args = {});

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads a scene program into a fresh run time: `classes` are class directives, `body` the main code (an `end` is
  // appended). Global data: 256 bytes. False (with the reason in h.error()) when it does not load.
  bool load(const std::string& body, const std::string& classes = {});
  // load() and then one run of the main code; fails the test when it does not load.
  void run(const std::string& body, const std::string& classes = {});

  // The pixel (x, y) of the back buffer, top-left origin, as a colour integer (red in the lowest byte).
  uint32_t pixel(int32_t x, int32_t y) const;
  // Pixels of a rectangle, rows top first.
  std::vector<uint32_t> pixels(int32_t x, int32_t y, int32_t w, int32_t h) const;
  // The whole screen: (x, y) of every pixel whose colour is not `background`.
  std::vector<std::pair<int32_t, int32_t>> litPixels(uint32_t background = 0xFF000000u) const;

  ProgramHarness h;
};

}  // namespace vespra::testing
