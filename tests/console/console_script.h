// Helpers of the console-class tests: method calls written as assembly for scene programs run by
// SceneTest, with the player directory set to where the build put font.bmp and icons.bmp.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "scene_fixture.h"

namespace vespra::testing {

// A new object of class cls, adopted by the program, its handle in global word g.
inline std::string make(int g, std::string_view cls) {
  return " new " + std::string(cls) + "\n adopt\n glob " + std::to_string(g) + "\n ostore\n";
}
// IA (the last result) into global word g.
inline std::string keep(int g) { return " glob " + std::to_string(g) + "\n sta\n"; }
inline std::string open2d(int w = 64, int h = 48) {
  return appCall("screen(int,int,int)", {std::to_string(w), std::to_string(h), "2"}) + appCall("orthomode()");
}
inline std::string render() { return appCall("gxrender()"); }
// Errors trapped from here on: the program goes on, and caught(g) moves the trapped exception (or 0)
// into global word g (checktrap).
inline std::string trapOn() { return " lia 1\n pusha\n prog\n ncall 6\n drop 1\n"; }
inline std::string caught(int g) { return " prog\n ncall 4\n glob " + std::to_string(g) + "\n sta\n"; }

class ConsoleTest : public SceneTest {
 protected:
  // Loads and runs like SceneTest::run, with the test program's directory as the player's.
  void go(const std::string& body) {
    ASSERT_TRUE(load(body)) << h.error();
    h.rt().playerDirectory = playerDir();
    h.run();
  }
  static std::string playerDir() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
  }
  // The error code of the exception caught into global word g; 0 when none was.
  int32_t errorIn(uint32_t g) const { return h.exception(static_cast<ObjectHandle>(h.global(g))).code; }
  // The first message box, or "" when none was shown.
  std::string box(size_t i = 0) const { return h.boxes().size() > i ? h.boxes()[i] : std::string(); }
};

}  // namespace vespra::testing
