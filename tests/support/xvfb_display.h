// A private X display for tests that need one: starts Xvfb on a display number Xvfb itself finds free
// (-displayfd), points DISPLAY at it, and stops it by its PID when the process ends. Never assumes a
// running display and never touches one it did not start.
//
//   ASSERT_TRUE(vespra::testing::XvfbDisplay::ensure()) << vespra::testing::XvfbDisplay::error();
#pragma once
#include <string>
#include <sys/types.h>

namespace vespra::testing {

class XvfbDisplay {
 public:
  // Starts the display on first call (1024 x 768 x 24) and sets DISPLAY; true when it runs.
  static bool ensure();
  static const std::string& name();   // ":N"
  static const std::string& error();  // why it could not start
  static pid_t pid();

  ~XvfbDisplay();

 private:
  XvfbDisplay();
  static XvfbDisplay& instance();
  pid_t pid_ = -1;
  std::string name_, error_;
};

}  // namespace vespra::testing
