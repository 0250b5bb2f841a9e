// Whole console programs under Xvfb: in this process (the window and text screen they start with, the
// modes and what their methods reach, the event queue fed by real X events from xdotool, line input,
// timers and sleeping), and as the real player with the headless capture (the text screen beside each
// captured picture, bitmap and multiscreen pictures, closing the window while the program waits).
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "assembler.h"
#include "console/textmap.h"
#include "console_script.h"
#include "core/interpreter.h"
#include "core/messages.h"
#include "core/native.h"
#include "core/runtime.h"
#include "graphics/screen.h"
#include "platform/gl_window.h"
#include "player_process.h"
#include "xvfb_display.h"

namespace vespra::testing {
namespace {

namespace fs = std::filesystem;

// The console's latent methods must be called with slcall (a plain call would not wait).
bool latent(std::string_view sig) {
  for (std::string_view l : {":sleep(int)", "int:waitkey()", "int:waitevent()", "string:input()", "float:inputnum()",
                             ":flip()"})
    if (sig == l) return true;
  return false;
}

// One call of a %console method on the program, arguments pushed last first ("g8": the handle in
// global word 8).
std::string consoleCall(std::string_view sig, const std::vector<std::string>& args = {}) {
  std::string out = pushArgs(args);
  out += std::string(" prog\n ") + (latent(sig) ? "slcall" : "sncall") + " %console, \"" + std::string(sig) + "\"\n";
  if (!args.empty()) out += " drop " + std::to_string(args.size()) + "\n";
  return out;
}

// A user at the keyboard: once the window titled `title` exists, focuses it, puts the pointer in it
// and runs the shell commands `then` (xdotool calls and sleeps), in the background. Should the
// program still run 20 s after that (an event went astray), the window is closed, as a user would,
// so the test fails instead of hanging.
class User {
 public:
  User(const std::string& title, const std::string& then)
      : thread_([this, title, then] {
          // Focusing a window that is not viewable yet fails, and xdotool's --sync would then wait for
          // ever: each try is bounded and tried again, so the watchdog below always gets its turn.
          std::system(("for try in $(seq 40); do timeout 3 xdotool search --sync --name '^" + title +
                       "$' windowfocus --sync mousemove --window %1 40 40 >/dev/null 2>&1 && break; sleep 0.2; "
                       "done; " + then + " >/dev/null 2>&1").c_str());
          for (int i = 0; i < 200 && !done_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
          if (!done_) platform::queueScreenCloseRequest();
        }) {}
  ~User() { join(); }
  void join() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

class ConsoleProgramTest : public ConsoleTest {
 protected:
  // Loads a console program and runs it as the player does: the console's update opens the window
  // and the text screen, then runs the main code.
  void start(const std::string& body, const char* name = "console test") {
    h.reset();
    ASSERT_TRUE(h.load(std::string(".kind console\n.name \"") + name + "\"\n.source \"c.vss\"\n.globals 64\n.code\n" +
                       body + " end\n"))
        << h.error();
    h.rt().playerDirectory = playerDir();
    callSpecial(h.rt(), h.program(), kRoleUpdate, nullptr, 0);
  }
  TextmapState* screen() { return textmapState(h.rt(), h.rt().focusObject); }
};

TEST_F(ConsoleProgramTest, StartsWithA64By24TextScreenSizedByTheCharsetsCells) {
  start(consoleCall(":println(string)", {"\"Hello\""}) + consoleCall("int:getwidth()") + keep(0) +
        consoleCall("int:getheight()") + keep(4) + consoleCall("int:getmode()") + keep(8) +
        consoleCall("int:getevent()") + keep(12) + consoleCall("int:geteventtype(int)", {"0"}) + keep(16) +
        consoleCall(":sleep(int)", {"30"}) + consoleCall("boolean:iscursorvisible()") + keep(20) +
        consoleCall(":showcursor()") + consoleCall("boolean:iscursorvisible()") + keep(24) +
        consoleCall(":hidecursor()") + consoleCall("boolean:iscursorvisible()") + keep(28) +
        consoleCall("int:getconsolewidth()") + keep(32) + consoleCall("int:getconsoleheight()") + keep(36) +
        consoleCall("string:getconsolename()") + keep(40) + consoleCall("int:getpaper()") + keep(44));
  ASSERT_TRUE(h.boxes().empty()) << box();
  ASSERT_NE(screen(), nullptr);
  // The system charset's cells are 8 x 16.
  EXPECT_EQ(std::make_pair(screen()->cellWidth, screen()->cellHeight), std::make_pair(8, 16));
  platform::WindowGeometry g;
  ASSERT_TRUE(platform::screenWindowGeometry(&g));
  EXPECT_EQ(std::make_pair(g.clientWidth, g.clientHeight), std::make_pair(512, 384));
  EXPECT_EQ(screen()->rowText(0).substr(0, 6), "Hello ");
  EXPECT_EQ(screen()->cursorY, 1);
  EXPECT_EQ(h.global(0), 64);
  EXPECT_EQ(h.global(4), 24);
  EXPECT_EQ(h.global(8), 1);
  EXPECT_EQ(h.global(12), 0) << "an empty queue gives 0";
  EXPECT_EQ(h.global(16), 0);
  EXPECT_EQ(h.global(20), 0);
  EXPECT_EQ(h.global(24), 1);
  EXPECT_EQ(h.global(28), 0);
  EXPECT_EQ(h.global(32), 512);
  EXPECT_EQ(h.global(36), 384);
  EXPECT_EQ(h.globalText(40), "console test");
  EXPECT_EQ(static_cast<uint32_t>(h.global(44)), 0xFF000000u);
}

TEST_F(ConsoleProgramTest, BadQuantitiesAndFailedModeSwitchesLeaveTheModeInForceWhole) {
  start(trapOn() + consoleCall(":print(string)", {"\"kept\""}) + consoleCall(":addtimer(int,int)", {"256", "1000"}) +
        caught(0) + consoleCall(":removetimer(int)", {"-1"}) + caught(4) + consoleCall(":sleep(int)", {"0"}) +
        caught(8) + consoleCall(":textmode(int,int)", {"1", "24"}) + caught(12) + consoleCall("int:getmode()") +
        keep(16) + consoleCall(":bitmapmode(int,int)", {"0", "10"}) + caught(20) + consoleCall("int:getmode()") +
        keep(24) + consoleCall(":multiscreenmode(int,int)", {"0", "10"}) + caught(28) + consoleCall("int:getmode()") +
        keep(32) + consoleCall(":textmode(int,int)", {"257", "2"}) + caught(36) + consoleCall(":println(string)", {"\"!\""}));
  ASSERT_TRUE(h.boxes().empty()) << box();
  EXPECT_EQ(errorIn(0), 102);
  EXPECT_EQ(errorIn(4), 102);
  EXPECT_EQ(errorIn(8), 102);
  EXPECT_EQ(errorIn(12), 102);
  EXPECT_EQ(h.global(16), 1);
  EXPECT_EQ(errorIn(20), 101);
  EXPECT_EQ(h.global(24), 1);
  EXPECT_EQ(errorIn(28), 101);
  EXPECT_EQ(h.global(32), 1);
  EXPECT_EQ(errorIn(36), 102);
  ASSERT_NE(screen(), nullptr);
  EXPECT_EQ(screen()->columns, 64);
  EXPECT_EQ(screen()->rowText(0).substr(0, 6), "kept! ") << "the old text map is still the one printed on";
  EXPECT_EQ(screenRecord().screenWidth, 512);
}

TEST_F(ConsoleProgramTest, EachModeHandsItsMethodsToWhatItShows) {
  start(consoleCall(":bitmapmode(int,int,int,int)", {"320", "200", "640", "400"}) + consoleCall("int:getmode()") +
        keep(0) + consoleCall("int:getwidth()") + keep(4) + consoleCall("int:getconsolewidth()") + keep(8) +
        consoleCall(":print(string)", {"\"lost\""}) + consoleCall(":ink(int)", {"-16776961"}) +
        consoleCall("int:getink()") + keep(12) + consoleCall(":plot(int,int)", {"5", "6"}) +
        consoleCall("int:point(int,int)", {"5", "6"}) + keep(16) + consoleCall(":turnright(float)", {"1"}) +
        consoleCall(":textmode(int,int)", {"40", "10"}) + consoleCall("int:getwidth()") + keep(20) +
        consoleCall(":plot(int,int)", {"1", "1"}) + consoleCall("int:point(int,int)", {"5", "6"}) + keep(24) +
        consoleCall("int:getink()") + keep(28) + consoleCall(":multiscreenmode(int,int)", {"300", "100"}) +
        consoleCall("int:getwidth()") + keep(32) + consoleCall("int:getheight()") + keep(36) +
        consoleCall(":paper(int)", {"255"}) + consoleCall("int:getpaper()") + keep(40) +
        consoleCall(":bitmapmode(int,int)", {"8", "8"}) + consoleCall("int:point(int,int)", {"5", "6"}) + keep(44) +
        consoleCall("int:getconsolewidth()") + keep(48));
  ASSERT_TRUE(h.boxes().empty()) << box();
  EXPECT_EQ(h.global(0), 2);
  EXPECT_EQ(h.global(4), 320) << "the canvas's width";
  EXPECT_EQ(h.global(8), 640) << "the window's";
  EXPECT_EQ(static_cast<uint32_t>(h.global(12)), 0xFF0000FFu) << "the canvas's ink";
  EXPECT_EQ(static_cast<uint32_t>(h.global(16)), 0xFF0000FFu);
  EXPECT_EQ(h.global(20), 40) << "columns";
  EXPECT_EQ(h.global(24), 0) << "no canvas method in text mode";
  EXPECT_EQ(static_cast<uint32_t>(h.global(28)), 0xFFFFFFFFu) << "the text map's ink";
  EXPECT_EQ(h.global(32), 300) << "multiscreen: the window's size";
  EXPECT_EQ(h.global(36), 100);
  EXPECT_EQ(h.global(40), 255);
  EXPECT_EQ(h.global(44), 0) << "a new canvas starts blank";
  EXPECT_EQ(h.global(48), 8);
}

TEST_F(ConsoleProgramTest, ResizingAndMovingKeepTheWindowWhereTheProgramSaysAndRenamingRetitles) {
  start(consoleCall("int:getconsolex()") + keep(0) + consoleCall("int:getconsoley()") + keep(4) +
        consoleCall(":resizeconsole(int,int)", {"301", "201"}) + consoleCall(":sleep(int)", {"50"}) +
        consoleCall("int:getconsolex()") + keep(8) + consoleCall("int:getconsoley()") + keep(12) +
        consoleCall(":moveconsole(int,int)", {"400", "300"}) + consoleCall(":sleep(int)", {"50"}) +
        consoleCall("int:getconsolex()") + keep(16) + consoleCall("int:getconsoley()") + keep(20) +
        consoleCall(":renameconsole(string)", {"\"renamed\""}) + consoleCall("string:getconsolename()") + keep(24));
  ASSERT_TRUE(h.boxes().empty()) << box();
  EXPECT_NEAR(h.global(8), h.global(0), 1) << "the centre stays";
  EXPECT_NEAR(h.global(12), h.global(4), 1);
  EXPECT_EQ(screenRecord().screenWidth, 301);
  EXPECT_EQ(h.global(16), 400);
  EXPECT_EQ(h.global(20), 300);
  EXPECT_EQ(h.globalText(24), "renamed");
}

// A line typed with xdotool into the window while input() waits.
TEST_F(ConsoleProgramTest, InputReadsATypedLineAndLeavesNoKeysQueued) {
  User typist("typing ready", "xdotool type --delay 30 'hi there'; xdotool key Return");
  // The new title reaches the window system at the first frame, when input() already waits.
  start(consoleCall(":renameconsole(string)", {"\"typing ready\""}) + consoleCall(":print(string)", {"\"Name? \""}) +
            consoleCall("string:input()") + keep(0) +
            consoleCall("int:getevent()") + keep(4),
        "typing test");
  typist.join();
  ASSERT_TRUE(h.boxes().empty()) << box();
  EXPECT_EQ(h.globalText(0), "hi there");
  EXPECT_EQ(h.global(4), 0) << "the typed keys are not left in the queue";
  ASSERT_NE(screen(), nullptr);
  EXPECT_EQ(screen()->rowText(0).substr(0, 14), "Name? hi there");
}

// waitkey forgets the keys pressed before it and swallows mouse events while it waits; waitevent
// then sees the wheel with its steps, and getkey skips the mouse events queued ahead of a key.
TEST_F(ConsoleProgramTest, KeysClicksAndTheWheelBecomeEvents) {
  User events("events ready",
              "xdotool key q; xdotool key w; sleep 3; xdotool click 1; sleep 0.3; xdotool key x; "
              "sleep 0.5; xdotool click 4; sleep 0.2; xdotool click 5; sleep 0.5; xdotool click 1; "
              "xdotool key b");
  // The program retitles its window once it runs; the keys pressed then come during its sleep, before
  // waitkey starts.
  start(consoleCall(":renameconsole(string)", {"\"events ready\""}) + consoleCall(":sleep(int)", {"2000"}) +
            consoleCall("int:waitkey()") + keep(0) + consoleCall("int:getevent()") +
            keep(4) + "wheel:\n" + consoleCall("int:waitevent()") + keep(8) + consoleCall("int:geteventtype(int)", {"g8"}) +
            " lib 7\n eq\n jz wheel\n" + consoleCall("int:geteventdata(int)", {"g8"}) + keep(12) + "wheel2:\n" +
            consoleCall("int:waitevent()") + keep(8) + consoleCall("int:geteventtype(int)", {"g8"}) +
            " lib 7\n eq\n jz wheel2\n" + consoleCall("int:geteventdata(int)", {"g8"}) + keep(16) +
            consoleCall(":sleep(int)", {"1500"}) + consoleCall("int:getkey()") + keep(20),
        "events test");
  events.join();
  ASSERT_TRUE(h.boxes().empty()) << box();
  EXPECT_EQ(h.global(0), 'x') << "the q and w pressed before waitkey do not count";
  EXPECT_EQ(h.global(4), 0) << "nothing left after the key";
  EXPECT_EQ(h.global(12), 124) << "one notch away from the user: 128 - 4";
  EXPECT_EQ(h.global(16), 132) << "one notch toward the user: 128 + 4";
  EXPECT_EQ(h.global(20), 'b') << "the click queued ahead of the key is skipped";
}

// The wheel message carries the steps as a signed 16-bit count: only the low 16 bits of the number
// count, so no larger value can pass for the other sign.
TEST_F(ConsoleProgramTest, WheelStepsAreReadAsASigned16BitCount) {
  start("");
  const struct {
    const char* body;
    int32_t data;
  } cases[] = {{"4", 124}, {"-4", 132}, {"65532", 132}, {"-65532", 124}, {"131076", 124}, {"0", 128}};
  static const NativeHandler getevent = NativeBindings::find("%console", "int:getevent()");
  ASSERT_NE(getevent, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    h.rt().stopFlag = false;  // the program has ended: its queue is served again
    send(h.rt(), 0, h.program(), kEventWheel, c.body);
    dispatchMessageQueue(h.rt());
    int32_t ia = 0;
    double fa = 0;
    NativeCall call{h.rt(), h.program(), h.rt().task.stack, 0, &ia, &fa};
    getevent(call);
    EXPECT_EQ(ia, 7 << 16 | c.data);
  }
}

// Timers: a period below 100 ms is raised to 100; adding a timer number again replaces its timer;
// removing it ends the events.
TEST_F(ConsoleProgramTest, TimersRepeatAtTheirPeriodAndCanBeReplacedAndRemoved) {
  const std::string clock = " gcall getatomicclock()\n";
  start(consoleCall(":addtimer(int,int)", {"3", "10"}) + consoleCall("int:waitevent()") + keep(0) + clock + keep(4) +
        consoleCall("int:waitevent()") + keep(8) + clock + keep(12) + consoleCall(":addtimer(int,int)", {"3", "500"}) +
        clock + keep(16) + consoleCall("int:waitevent()") + keep(20) + clock + keep(24) +
        consoleCall(":removetimer(int)", {"3"}) + consoleCall(":sleep(int)", {"700"}) + consoleCall("int:getevent()") +
        keep(28));
  ASSERT_TRUE(h.boxes().empty()) << box();
  EXPECT_EQ(h.global(0), 8 << 16 | 3);
  EXPECT_EQ(h.global(8), 8 << 16 | 3);
  // Events are seen a frame step (13 ms) late or early: 100 ms apart, give or take one.
  EXPECT_GE(h.global(12) - h.global(4), 80) << "clamped to 100 ms";
  EXPECT_EQ(h.global(20), 8 << 16 | 3);
  EXPECT_GE(h.global(24) - h.global(16), 480) << "the replaced timer runs at 500 ms";
  EXPECT_EQ(h.global(28), 0) << "a removed timer sends nothing";
}

// ---- as the real player, with the headless capture ----

class ConsolePlayer : public PlayerProcessTest {
 protected:
  // Assembles a console program, runs it capturing `frames` and ending after frame `exitAfter`.
  Finished run(const std::string& body, const std::string& frames, int exitAfter) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(tools::assemble(".kind console\n.name \"capture\"\n.globals 16\n.code\n" + body + " end\n", bytes, error))
        << error;
    const fs::path vsx = dir / "p.vsx";
    std::ofstream(vsx, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return runProcess({player.string(), vsx.string()},
                      {"VESPRA_HEADLESS=1", "VESPRA_CAPTURE=" + (dir / "frames").string(), "VESPRA_CAPTURE_FRAMES=" + frames,
                       "VESPRA_EXIT_AFTER_FRAME=" + std::to_string(exitAfter)},
                      60, (dir / "stderr.txt").string());
  }
  std::string text(const std::string& name) {
    const std::vector<uint8_t> b = readAll(dir / "frames" / name);
    return {b.begin(), b.end()};
  }
  // The pixel at (x, y) of a captured frame, as 0xRRGGBB.
  uint32_t pixel(const std::string& name, int32_t width, int32_t x, int32_t y) {
    const std::vector<uint8_t> rgba = rgbaOf(dir / "frames" / name, dir);
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    if (rgba.size() < i + 4) return 0xDEADBEEF;
    return static_cast<uint32_t>(rgba[i]) << 16 | static_cast<uint32_t>(rgba[i + 1]) << 8 | rgba[i + 2];
  }

};

// Printing wraps at the right edge and scrolls at the bottom; the text file of a captured frame holds
// the screen, 64 characters a row with the blanks kept, bytes above 127 in UTF-8.
TEST_F(ConsolePlayer, TheTextScreenIsCapturedBesideThePicture) {
  std::string body;
  for (int i = 1; i <= 25; ++i) body += consoleCall(":println(string)", {"\"line " + std::to_string(i) + "\""});
  body += consoleCall(":print(string)", {"\"" + std::string(70, 'w') + "\""}) + consoleCall(":printchar(int)", {"128"}) +
          consoleCall(":printchar(int)", {"233"}) + "wait:\n" + consoleCall(":sleep(int)", {"1000"}) + " jmp wait\n";
  const Finished f = run(body, "3", 3);
  ASSERT_TRUE(f.exited) << "closing the window ends the program while it sleeps";
  EXPECT_EQ(f.code, 0);
  ASSERT_TRUE(fs::exists(dir / "frames" / "frame-000003.png"));
  std::vector<std::string> rows;
  std::string expected;
  // 25 lines and a wrapped one in 24 rows: the first three lines scrolled away.
  for (int i = 4; i <= 25; ++i) rows.push_back("line " + std::to_string(i));
  rows.push_back(std::string(64, 'w'));
  rows.push_back(std::string(6, 'w') + "\xE2\x82\xAC" + "\xC3\xA9");
  for (std::string& r : rows) {
    const size_t glyphs = r.size() - (r.find('\xE2') != std::string::npos ? 3 : 0);
    expected += r + std::string(64 - glyphs, ' ') + "\n";
  }
  EXPECT_EQ(text("frame-000003.txt"), expected);
  EXPECT_FALSE(fs::exists(dir / "frames" / "frame-000002.txt"));
}

// bitmapmode(8, 4, 32, 16) shows the canvas scaled by 4; in multiscreen mode a shown bitmap layer is
// drawn in the window; paper is the colour around it.
TEST_F(ConsolePlayer, BitmapAndMultiscreenModesShowTheirPictures) {
  const std::string body =
      consoleCall(":bitmapmode(int,int,int,int)", {"8", "4", "32", "16"}) + consoleCall(":ink(int)", {"-16776961"}) +
      consoleCall(":plot(int,int)", {"1", "2"}) + consoleCall(":sleep(int)", {"800"}) +
      make(0, "texture") + on(0, "texture", ":constructor(int,int,int)", {"4", "4", "1"}) +
      on(0, "texture", ":ink(int)", {"-16711936"}) + on(0, "texture", ":fill(int)", {"-16711936"}) + on(0, "texture", ":refresh()") +
      make(4, "bitmaplayer") + on(4, "bitmaplayer", ":constructor(texture)", {"g0"}) +
      on(4, "bitmaplayer", ":move(int,int)", {"20", "10"}) + on(4, "bitmaplayer", ":show()") +
      consoleCall(":multiscreenmode(int,int)", {"40", "20"}) + consoleCall(":paper(int)", {"-65536"}) + "wait:\n" +
      consoleCall(":sleep(int)", {"1000"}) + " jmp wait\n";
  const Finished f = run(body, "5,90", 90);
  ASSERT_TRUE(f.exited);
  EXPECT_EQ(pixel("frame-000005.png", 32, 4 * 1 + 1, 4 * 2 + 1), 0xFF0000u) << "the plotted canvas pixel, scaled by 4";
  EXPECT_EQ(pixel("frame-000005.png", 32, 0, 0), 0x000000u);
  EXPECT_EQ(pixel("frame-000090.png", 40, 20, 10), 0x00FF00u) << "the layer";
  EXPECT_EQ(pixel("frame-000090.png", 40, 2, 2), 0x0000FFu) << "the paper";
}

}  // namespace
}  // namespace vespra::testing
