// The screen, the scene modes and the frame loop of %app on a real GL context under Xvfb.
#include <GL/gl.h>

#include <set>

#include "core/input.h"
#include "core/messages.h"
#include "core/globals_state.h"
#include "core/object_store.h"
#include "graphics/app_state.h"
#include "graphics/frame.h"
#include "graphics/screen.h"
#include "platform/cursor.h"
#include "platform/gl_window.h"
#include "scene_fixture.h"

namespace vespra::testing {
namespace {

constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

std::string open2d(int w = 64, int hgt = 48) {
  return appCall("screen(int,int,int)", {std::to_string(w), std::to_string(hgt), "2"}) + appCall("orthomode()");
}
// Saves the last result into the global word at byte offset `offset`; tests step by 4 so each
// reading gets its own word for h.global.
std::string store(int offset) { return " glob " + std::to_string(offset) + "\n sta\n"; }
// With trapping on, a raised error is recorded in h.trap() rather than ending in a box, which the
// error tests expect to stay empty.
const std::string kTrapOn = " lia 1\n pusha\n prog\n ncall 6\n drop 1\n";  // %task trap(true)
const std::string kRaise = " lia 1\n lib 0\n div\n";                         // error 302

// Lets a test check that user pushes and pops left no extra matrix on the GL stack.
GLint modelviewDepth() {
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  return depth;
}

using SceneScreen = SceneTest;

// Trace: mode 0 with no screen, 1 after orthomode, 0 again after a new screen, 2 after
// perspectivemode; width 0 after closing, and a second closescreen raises nothing.
TEST_F(SceneScreen, ModesStartOverWithEveryScreenAndSizesFollowIt) {
  run(appCall("getmode()") + store(0) + open2d() + appCall("getmode()") + store(4) +
      appCall("screen(int,int,int)", {"100", "80", "2"}) + appCall("getmode()") + store(8) +
      appCall("getscreenwidth()") + store(12) + appCall("getscreenheight()") + store(16) +
      appCall("perspectivemode()") + appCall("getmode()") + store(20) + appCall("closescreen()") +
      appCall("getscreenwidth()") + store(24) + appCall("closescreen()"));
  // The streamed message is only built when the assertion fails, so front() is read only when
  // there is a box.
  ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
  EXPECT_EQ(h.global(0), 0);
  EXPECT_EQ(h.global(4), 1);
  EXPECT_EQ(h.global(8), 0);
  EXPECT_EQ(h.global(12), 100);
  EXPECT_EQ(h.global(16), 80);
  EXPECT_EQ(h.global(20), 2);
  EXPECT_EQ(h.global(24), 0);
  EXPECT_FALSE(screenOpen());
}

// Under Xvfb the desktop is 1024 x 768, so kind 1 at 640 x 480 must come up windowed and leave the
// desktop mode untouched.
TEST_F(SceneScreen, FullScreenTheDisplayCannotGiveFallsBackToACentredWindow) {
  run(appCall("screen(int,int,int)", {"640", "480", "1"}));
  ASSERT_TRUE(screenOpen());
  EXPECT_TRUE(h.boxes().empty());
  EXPECT_EQ(screenRecord().screenMode, kWindowed);
  EXPECT_EQ(screenRecord().screenWidth, 640);
  EXPECT_EQ(screenRecord().screenHeight, 480);
  // The desktop keeps its mode, during and after.
  EXPECT_EQ(platform::desktopWidth(), 1024);
  closeScreen();
  EXPECT_EQ(platform::desktopWidth(), 1024);
  EXPECT_EQ(platform::desktopHeight(), 768);
}

TEST_F(SceneScreen, TheDesktopScreenIsFullScreenAtTheDesktopSize) {
  run(appCall("screen()") + appCall("getscreenwidth()") + store(0) + appCall("getscreenheight()") + store(4));
  ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
  EXPECT_EQ(h.global(0), 1024);
  EXPECT_EQ(h.global(4), 768);
  EXPECT_EQ(screenRecord().screenMode, kFullScreen);
  closeScreen();
  EXPECT_EQ(platform::desktopWidth(), 1024);
}

// The record keeps the reported height of 0, but the GL viewport is held at one row.
TEST_F(SceneScreen, ResizeToZeroHeightKeepsAViewportOfOneRow) {
  run(open2d());
  windowProcedure(h.rt(), kWmSize, 0, packPoint(64, 0));
  GLint vp[4] = {};
  glGetIntegerv(GL_VIEWPORT, vp);
  EXPECT_EQ(vp[2], 64);
  EXPECT_EQ(vp[3], 1);
  EXPECT_EQ(screenRecord().screenHeight, 0);
}

TEST_F(SceneScreen, PerspectiveShowsFortyFiveDegreesVertically) {
  // A 2 x 2 quad 5 units away fills 1 / (5 tan 22.5 deg) = 48.3 % of the height: rows 12.4 to 35.6
  // of 48, and of the width (aspect 4:3) columns 20.4 to 43.6 of 64.
  run(appCall("screen(int,int,int)", {"64", "48", "2"}) + appCall("perspectivemode()") +
      appCall("gxbegin(int)", {"7"}) + appCall("gxvertex(float,float,float)", {"-1.0", "-1.0", "-5.0"}) +
      appCall("gxvertex(float,float,float)", {"1.0", "-1.0", "-5.0"}) +
      appCall("gxvertex(float,float,float)", {"1.0", "1.0", "-5.0"}) +
      appCall("gxvertex(float,float,float)", {"-1.0", "1.0", "-5.0"}) + appCall("gxend()"));
  ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
  // The centre and one pixel inside two opposite corners fall within columns 20.4 to 43.6 and rows
  // 12.4 to 35.6; the four samples just outside each edge do not.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{32, 24}, {21, 13}, {43, 35}}) EXPECT_EQ(pixel(x, y), kWhite) << x << "," << y;
  for (auto [x, y] : std::vector<std::pair<int, int>>{{19, 24}, {45, 24}, {32, 11}, {32, 37}}) EXPECT_EQ(pixel(x, y), kBlack) << x << "," << y;
}

// Only eight user pushes take effect; eight pops balance them, so the ninth pop finds nothing and
// the translation stays in force, moving the plot from (0,0) to (5,0).
TEST_F(SceneScreen, NinthPushAndItsPopAreIgnored) {
  std::string body = open2d();
  for (int i = 0; i < 9; ++i) body += appCall("gxpushmatrix()");
  for (int i = 0; i < 8; ++i) body += appCall("gxpopmatrix()");
  // Were the ninth push made, this pop would take the translation back.
  body += appCall("gxtranslate(int,int)", {"5", "0"}) + appCall("gxpopmatrix()") + appCall("gxplot(int,int)", {"0", "0"});
  run(body);
  EXPECT_EQ(pixel(5, 0), kWhite);
  EXPECT_EQ(pixel(0, 0), kBlack);
  // Both counts back at their base show that the ignored push left nothing behind.
  EXPECT_EQ(drawingState().userPushCount, 0);
  EXPECT_EQ(modelviewDepth(), 1);
}

TEST_F(SceneScreen, InkAndPaperReadBack) {
  run(open2d() + appCall("gxink(int)", {"-2136948481"}) + appCall("gxgetink()") + store(0) +  // 0x80A0C0FF
      appCall("gxink(float,float,float)", {"0.0", "1.0", "0.5"}) + appCall("gxgetink()") + store(4) +
      appCall("gxpaper(int)", {"255"}) + appCall("gxgetpaper()") + store(8) +
      appCall("closescreen()") + appCall("gxgetpaper()") + store(12));
  EXPECT_EQ(static_cast<uint32_t>(h.global(0)), 0x80A0C0FFu);
  // Float ink (0, 1, 0.5) reads back with blue 0.5 * 255 = 127.5 rounded to 0x80, green 0xFF and
  // alpha 0xFF.
  EXPECT_EQ(static_cast<uint32_t>(h.global(4)), 0xFF80FF00u);
  EXPECT_EQ(h.global(8), 255);
  EXPECT_EQ(h.global(12), 0);  // no screen: the getter answers 0
}

TEST_F(SceneScreen, ColourModulationScalesEveryByteToTheNearestInteger) {
  run(open2d());
  // Each channel of the sent colour is multiplied by the matching factor before it reaches GL.
  drawingState().colorModulation = {0.5f, 1.0f, 0.25f, 1.0f};
  sendColour(0xFF80FFFFu);  // red 255, green 255, blue 128
  glRectf(0, 0, 4, 4);
  EXPECT_EQ(pixel(1, 1), 0xFF20FF80u);  // 127.5 -> 128, 255, 32
  // The float path goes through the driver, so the checks allow plus or minus 1.
  sendColour(1.0f, 0.5f, 1.0f, 1.0f);
  glRectf(4, 0, 8, 4);
  const uint32_t p = pixel(5, 1);  // (0.5, 0.5, 0.25): float colours round as the driver rounds
  EXPECT_NEAR(p & 0xFF, 128, 1);
  EXPECT_NEAR((p >> 8) & 0xFF, 128, 1);
  EXPECT_NEAR((p >> 16) & 0xFF, 64, 1);
}

// Methods that fail: the error code the trapped exception carries, and nothing drawn or opened.
struct ErrorCase {
  const char* name;
  std::string body;
  int32_t code;
};

class SceneErrors : public SceneTest, public ::testing::WithParamInterface<ErrorCase> {};

// A failing call must both carry its code and produce no box.
TEST_P(SceneErrors, RaiseTheirCode) {
  run(kTrapOn + GetParam().body);
  EXPECT_EQ(h.trap().code, GetParam().code);
  EXPECT_TRUE(h.boxes().empty()) << h.boxes().front();
}

// Each case feeds one ErrorCase; the last lambda names the generated test after `name`.
INSTANTIATE_TEST_SUITE_P(
    Screen, SceneErrors,
    ::testing::Values(
        ErrorCase{"UnknownWindowKind", appCall("screen(int,int,int)", {"64", "48", "3"}), 102},
        ErrorCase{"ZeroWidth", appCall("screen(int,int,int)", {"0", "48", "2"}), 102},
        ErrorCase{"SecondNewList", open2d() + appCall("gxnewlist()") + appCall("gxnewlist()"), 101},
        ErrorCase{"EndListWithoutList", open2d() + appCall("gxendlist(int)", {"1"}), 101},
        ErrorCase{"CharacterCodeOutOfRange", open2d() + appCall("gxprintchar(font,int,int,int)", {"0", "1", "1", "256"}), 102},
        ErrorCase{"DelayTooShort", appCall("delaymessage(object,int,string,int)", {"0", "5", "\"x\"", "99"}), 102},
        ErrorCase{"PulseTooLong", appCall("pulsemessage(object,int,string,int,int)", {"0", "5", "\"x\"", "86400001", "1"}), 102},
        ErrorCase{"RemoveForgedHandle", appCall("removemessage(int)", {"12345"}), 400}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vespra::testing

namespace vespra::testing {
namespace {

using SceneContexts = SceneTest;

// A list compiled on the context from ensureGl before any screen exists draws on the screen's
// context and still exists after the screen closes, so the contexts share lists.
TEST_F(SceneContexts, ListsMadeBeforeTheScreenDrawInItAndOutliveIt) {
  ASSERT_TRUE(ensureGl());
  const GLuint list = glGenLists(1);
  ASSERT_NE(list, 0u);
  glNewList(list, GL_COMPILE);
  glRectf(2, 2, 6, 6);
  glEndList();
  run(appCall("screen(int,int,int)", {"64", "48", "2"}) + appCall("orthomode()"));
  glColor4f(1, 1, 1, 1);
  glCallList(list);
  // glRectf(2,2,6,6) covers pixels 2 through 5, so (6,6) stays black.
  EXPECT_EQ(pixel(2, 2), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(5, 5), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(6, 6), 0xFF000000u);
  closeScreen();
  ASSERT_TRUE(ensureGl());
  EXPECT_TRUE(glIsList(list));
  glDeleteLists(list, 1);
}

// delaymessage leaves a handle in global 0. The first removal traps nothing, so checktrap stores 0
// in global 4. The second removal of the same handle raises 400.
TEST_F(SceneContexts, ScheduledMessagesAreHandlesOnlyTheirMakerCanRemoveOnce) {
  const std::string handle = " glob 0\n lda\n pusha\n prog\n sncall %app, removemessage(int)\n drop 1\n";
  run(" lia 1\n pusha\n prog\n ncall 6\n drop 1\n" +
      appCall("delaymessage(object,int,string,int)", {"0", "5", "\"x\"", "100"}) + " glob 0\n sta\n" + handle +
      " prog\n ncall 4\n glob 4\n sta\n" + handle);  // checktrap after the first removal, then again
  EXPECT_GT(h.global(0), 0);
  EXPECT_EQ(h.global(4), 0);  // the first removal raised nothing
  EXPECT_EQ(h.trap().code, 400);
  processTimers(h.rt());  // removals are carried out by the next timer pass
  EXPECT_EQ(h.rt().objects->timers().count(), 0u);
}

// The program object's data must be at least 188 bytes and have an app state. It must also start
// visible, running and holding focus.
TEST_F(SceneContexts, TheProgramKeepsItsTableInstanceSizeAndStartsShownRunningAndFocused) {
  ASSERT_TRUE(load(""));
  Runtime& rt = h.rt();
  EXPECT_GE(rt.arena.size(rt.objects->data(h.program())), 188u);
  EXPECT_NE(appState(rt, h.program()), nullptr);
  EXPECT_TRUE(rt.objects->hasFlag(h.program(), kFlagVisible));
  EXPECT_TRUE(rt.objects->hasFlag(h.program(), kFlagRunning));
  EXPECT_EQ(rt.focusObject, h.program());
}

}  // namespace
}  // namespace vespra::testing
