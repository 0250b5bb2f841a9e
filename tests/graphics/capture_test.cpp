// The headless capture contract, through the real player: VESPRA_CAPTURE, VESPRA_CAPTURE_FRAMES and
// VESPRA_EXIT_AFTER_FRAME under Xvfb, frames compared with images made by ImageMagick.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "assembler.h"
#include "graphics/capture.h"
#include "player_process.h"
#include "scene_fixture.h"
#include "xvfb_display.h"

// The process environment, copied into the child's envp when the player is started with
// posix_spawn.
extern char** environ;

namespace vespra::testing {
namespace {

namespace fs = std::filesystem;

class Capture : public PlayerProcessTest {
 protected:
  // Assembles body under a fixed app header with 16 globals and writes the bytes to dir/name.vsx.
  // An assembly failure is reported with the assembler's message, but the file is still written
  // and its path returned.
  fs::path program(const std::string& name, const std::string& body) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(tools::assemble(".kind app\n.name \"capture\"\n.globals 16\n.code\n" + body, bytes, error)) << error;
    const fs::path p = dir / (name + ".vsx");
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
    return p;
  }

  // The frame of kRedSquareLoop, drawn by ImageMagick.
  std::vector<uint8_t> redSquareReference() {
    const fs::path reference = dir / "reference.png";
    // +antialias keeps the rectangle's edges hard. The PNG32: prefix forces four-channel RGBA
    // output. The rectangle matches gxrect(10, 5, 20, 15) on a 64 x 48 black screen, so rgbaOf
    // should give 64 * 48 * 4 bytes.
    const Finished made = runProcess({"/usr/bin/convert", "-size", "64x48", "xc:black", "+antialias", "-fill", "#FF0000",
                                      "-draw", "rectangle 10,5 20,15", "PNG32:" + reference.string()});
    EXPECT_EQ(made.code, 0);
    return rgbaOf(reference, dir);
  }

};

// A red rectangle on black, frame after frame, until the window is closed.
const std::string kRedSquareLoop =
    appCall("screen(int,int,int)", {"64", "48", "2"}) + appCall("orthomode()") + "frame:\n line 0, 2, 1\n" +
    appCall("gxink(int)", {"-16776961"}) + appCall("gxrect(int,int,int,int,int)", {"10", "5", "20", "15", "1"}) +
    appCall("flip()") + " jmp frame\n";

// The frame list "1, 3,x,0" keeps only 1 and 3, as parseFrameList below shows for junk and zero.
// So frames 1 and 3 are written, frame 2 is skipped, and the player is expected to end by itself
// after frame 3.
TEST_F(Capture, ListedFramesAreWrittenAndTheProgramEndsAfterTheExitFrame) {
  const fs::path vsx = program("square", kRedSquareLoop);
  const fs::path out = dir / "frames";  // made by the player
  const Finished f = runProcess({player.string(), vsx.string()},
                                {"VESPRA_HEADLESS=1", "VESPRA_CAPTURE=" + out.string(), "VESPRA_CAPTURE_FRAMES=1, 3,x,0",
                                 "VESPRA_EXIT_AFTER_FRAME=3"});
  ASSERT_TRUE(f.exited) << "the player did not end after frame 3";
  EXPECT_EQ(f.code, 0);
  EXPECT_TRUE(fs::exists(out / "frame-000001.png"));
  EXPECT_FALSE(fs::exists(out / "frame-000002.png"));
  ASSERT_TRUE(fs::exists(out / "frame-000003.png"));
  // Exactly two entries in the output directory, so no temporary or half-written file is left
  // beside the frames.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2);  // no partial files

  const std::vector<uint8_t> expected = redSquareReference();
  ASSERT_EQ(expected.size(), 64u * 48u * 4u);
  EXPECT_EQ(rgbaOf(out / "frame-000001.png", dir), expected);
  EXPECT_EQ(rgbaOf(out / "frame-000003.png", dir), expected);
}

// SDL_VIDEODRIVER=offscreen selects SDL's offscreen video driver. The second frame must match the
// same ImageMagick reference.
TEST_F(Capture, WorksThroughSdlsOffscreenDriverToo) {
  const fs::path vsx = program("square", kRedSquareLoop);
  const Finished f = runProcess({player.string(), vsx.string()},
                                {"-DISPLAY", "-WAYLAND_DISPLAY", "SDL_VIDEODRIVER=offscreen", "VESPRA_HEADLESS=1",
                                 "VESPRA_CAPTURE=" + dir.string(), "VESPRA_CAPTURE_FRAMES=2", "VESPRA_EXIT_AFTER_FRAME=2"});
  ASSERT_TRUE(f.exited);
  EXPECT_EQ(f.code, 0);
  EXPECT_EQ(rgbaOf(dir / "frame-000002.png", dir), redSquareReference());
}

// /debug turns on the overlay. The program fills the 160 x 100 screen with a white rectangle each
// frame. Only the red byte of each RGBA pixel is read: 255 is untouched white, 0 is black outline
// or text, and about 128 is the panel's half-transparent black over white.
TEST_F(Capture, TheDebugOverlayDrawsItsPanelAndText) {
  const std::string body = appCall("screen(int,int,int)", {"160", "100", "2"}) + appCall("orthomode()") + "frame:\n line 0, 2, 1\n" +
                           appCall("gxrect(int,int,int,int,int)", {"0", "0", "159", "99", "1"}) + appCall("flip()") +
                           " jmp frame\n";
  const fs::path vsx = program("overlay", body);
  const Finished f = runProcess({player.string(), "/debug", vsx.string()},
                                {"VESPRA_HEADLESS=1", "VESPRA_CAPTURE=" + dir.string(), "VESPRA_CAPTURE_FRAMES=2",
                                 "VESPRA_EXIT_AFTER_FRAME=2"});
  ASSERT_TRUE(f.exited);
  const std::vector<uint8_t> rgba = rgbaOf(dir / "frame-000002.png", dir);
  ASSERT_EQ(rgba.size(), 160u * 100u * 4u);
  auto at = [&](int x, int y) { return rgba[static_cast<size_t>((y * 160 + x) * 4)]; };  // red byte
  EXPECT_NEAR(at(12, 8), 128, 2);  // half-transparent black over white
  EXPECT_EQ(at(10, 6), 0);         // the opaque outline
  EXPECT_EQ(at(130, 50), 255);     // outside the panel
  int white = 0, black = 0;
  for (int y = 8; y < 66; ++y)
    for (int x = 14; x < 120; ++x) white += at(x, y) == 255, black += at(x, y) == 0;
  EXPECT_GT(white, 40);  // three lines of text with their shadows
  EXPECT_GT(black, 40);
}

// With no display and the x11 driver, the player is expected to print exactly these two lines to
// the captured stderr file and still exit with code 0.
TEST_F(Capture, WithoutADisplayTheScreenFailsWithItsMessageAndError101) {
  const fs::path vsx = program("nodisplay", appCall("screen(int,int,int)", {"64", "48", "2"}) + " end\n");
  const fs::path err = dir / "stderr.txt";
  const Finished f = runProcess({player.string(), vsx.string()}, {"-DISPLAY", "-WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x11",
                                                                  "VESPRA_HEADLESS=1"}, 60, err.string());
  ASSERT_TRUE(f.exited);
  EXPECT_EQ(f.code, 0);
  std::ifstream in(err);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(text, "Vespra Player: Unable to create an OpenGL device context\n"
                  "Vespra Player: Error 101 in file  at line 0: Request was denied error\n");
}

// Started with posix_spawn rather than runProcess so the test holds the pid to signal. The test's
// variables come before the inherited environment, and with no exit frame set the loop runs until
// it is signalled.
TEST_F(Capture, TerminationSignalsKeepTheirDefaultMeaning) {
  // SDL's own handlers would turn SIGTERM into a quit event that a scene program never reads.
  const fs::path vsx = program("square", kRedSquareLoop);
  const std::string capture = "VESPRA_CAPTURE=" + dir.string();
  std::vector<std::string> envText = {"VESPRA_HEADLESS=1", capture, "VESPRA_CAPTURE_FRAMES=1"};
  for (char** e = environ; *e; ++e) envText.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = player.string(), file = vsx.string();
  char* argv[] = {exe.data(), file.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, envp.data()), 0);
  // Waits up to 600 x 50 ms = 30 s for the first frame, which shows the frame loop is running
  // before the signal is sent.
  for (int i = 0; i < 600 && !fs::exists(dir / "frame-000001.png"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(fs::exists(dir / "frame-000001.png"));  // running its frames
  kill(pid, SIGTERM);
  int status = 0;
  bool ended = false;
  // Polls up to 200 x 50 ms = 10 s for the child to end. If it has not, it is killed and reaped
  // before the assertion fails, so no process is left behind.
  for (int i = 0; i < 200 && !ended; ++i) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(ended) << "SIGTERM did not end the player";
  // The child must die of SIGTERM itself rather than exit normally.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

TEST(CaptureSettings, FrameListsKeepPositiveWholeNumbers) {
  // Spaces around a number are accepted. Empty, non-numeric, negative, zero and trailing-garbage
  // entries ("7a") are dropped, and the repeated 5 collapses in the set.
  EXPECT_EQ(parseFrameList("1,5, 10,,x,-3,0,7a,5"), (std::set<int64_t>{1, 5, 10}));
  EXPECT_TRUE(parseFrameList("").empty());
  // Frame numbers are zero-padded to six digits; longer numbers keep every digit.
  EXPECT_EQ(captureFileName(42), "frame-000042.png");
  EXPECT_EQ(captureFileName(1234567), "frame-1234567.png");
}

}  // namespace
}  // namespace vespra::testing
