// Child processes from an argument vector: output captured, exit code, working directory, and a
// program that does not exist.
#include <gtest/gtest.h>

#include "platform/process.h"

namespace vespra::platform {
namespace {

TEST(ProcessTest, RunsFromAnArgumentVector) {
  ProcessOptions capture;
  capture.captureOutput = true;
  // The argument reaches the program whole, blanks and shell characters included: no shell reads it.
  ProcessResult r = runProcess({"printf", "%s|", "a b", "$HOME;*"}, capture);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "a b|$HOME;*|");

  capture.workingDirectory = "/";
  EXPECT_EQ(runProcess({"pwd"}, capture).output, "/\n");

  r = runProcess({"false"});
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 1);

  r = runProcess({"vespra-no-such-program"}, capture);
  EXPECT_FALSE(r.started);
  EXPECT_FALSE(runProcess({}).started);
}

}  // namespace
}  // namespace vespra::platform
