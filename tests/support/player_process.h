// Running the real player (or a tool) as its own process in tests, and reading back what it wrote.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vespra::testing {

struct Finished {
  bool exited = false;  // ended by itself within the time allowed
  int code = -1;
};

// Runs a program with extra environment entries (an entry "-NAME" removes NAME); kills it after
// `seconds`. Standard error goes to errPath when one is given.
Finished runProcess(const std::vector<std::string>& args, const std::vector<std::string>& env = {}, int seconds = 60,
                    const std::string& errPath = {});

std::vector<uint8_t> readAll(const std::filesystem::path& p);

// The RGBA bytes of an image file, decoded by ImageMagick (empty when it cannot be read).
std::vector<uint8_t> rgbaOf(const std::filesystem::path& image, const std::filesystem::path& scratch);

// Tests of the real player under the test's Xvfb: a scratch directory of their own (removed after the
// test) and the player built beside the test program (skipped when it is not built).
class PlayerProcessTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path dir, player;
};

}  // namespace vespra::testing
