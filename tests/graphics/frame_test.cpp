// The frame loop (flip), clip rectangles on the stencil and how drawing recovers from errors.
#include <GL/gl.h>

#include <set>

#include "core/globals_state.h"
#include "core/messages.h"
#include "core/object_store.h"
#include "graphics/app_state.h"
#include "graphics/frame.h"
#include "graphics/screen.h"
#include "platform/gl_window.h"
#include "scene_fixture.h"

namespace vespra::testing {
namespace {

constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

std::string open2d(int w = 64, int hgt = 48) {
  return appCall("screen(int,int,int)", {std::to_string(w), std::to_string(hgt), "2"}) + appCall("orthomode()");
}
const std::string kTrapOn = " lia 1\n pusha\n prog\n ncall 6\n drop 1\n";  // %task trap(true)
const std::string kRaise = " lia 1\n lib 0\n div\n";                         // error 302, trapped
const std::string kFillScreen = appCall("gxrect(int,int,int,int,int)", {"0", "0", "63", "47", "1"});

using Pixels = std::set<std::pair<int32_t, int32_t>>;
Pixels block(int x1, int y1, int x2, int y2) {
  Pixels p;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) p.insert({x, y});
  return p;
}

GLint modelviewDepth() {
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  return depth;
}

class SceneFrame : public SceneTest {
 protected:
  AppState& app() { return *appState(h.rt(), h.program()); }
  void flip() { flipFrame(h.rt(), h.program(), app()); }
  Pixels lit() {
    const auto l = litPixels();
    return Pixels(l.begin(), l.end());
  }
};

TEST_F(SceneFrame, ASecondClipOfTheSameOwnerReplacesItsFirst) {
  run(open2d() + appCall("gxcliprect(int,int,int,int,int,int)", {"10", "10", "30", "30", "0", "0"}) +
      appCall("gxcliprect(int,int,int,int,int,int)", {"20", "20", "40", "40", "0", "0"}) + kFillScreen);
  EXPECT_EQ(drawingState().clipDepth, 1);
  EXPECT_EQ(lit(), block(20, 20, 40, 40));
}

TEST_F(SceneFrame, NestedClipsIntersectAndPopInnermostFirst) {
  run(open2d() + appCall("gxcliprect(int,int,int,int,int,int)", {"10", "10", "30", "30", "0", "0"}));
  DrawingState& d = drawingState();
  d.pickEntity = 4242;  // as an entity's render would be
  pushClip(20, 5, 50, 20, 0, 0);
  ASSERT_EQ(d.clipDepth, 2);
  glColor4f(1, 1, 1, 1);
  glRectf(0, 0, 64, 48);
  EXPECT_EQ(lit(), block(20, 10, 30, 20));
  popClipOwnedBy(d.pickEntity);
  EXPECT_EQ(d.clipDepth, 1);
  glRectf(0, 0, 64, 48);
  EXPECT_EQ(lit(), block(10, 10, 30, 30));  // the outer clip holds again
}

TEST_F(SceneFrame, ClipDecorationsAreDrawnOutsideTheRectangle) {
  run(open2d() + kFillScreen +
      appCall("gxcliprect(int,int,int,int,int,int)", {"10", "10", "20", "20", "1", "0"}) +
      appCall("gxcliprect(int,int,int,int,int,int)", {"30", "10", "40", "20", "2", "-16776961"}));  // red fill
  EXPECT_EQ(pixel(9, 9), kBlack);    // style 1: a black outline one pixel out
  EXPECT_EQ(pixel(10, 10), kWhite);  // inside: untouched (no fill: alpha 0)
  EXPECT_EQ(pixel(8, 8), kWhite);
  EXPECT_EQ(pixel(28, 8), kWhite);   // style 2: white bevel on the top left...
  EXPECT_EQ(pixel(42, 22), 0xFF808080u);  // ...grey on the bottom right
  EXPECT_EQ(pixel(27, 7), kBlack);   // and the black outline three pixels out
  EXPECT_EQ(pixel(35, 15), 0xFF0000FFu);
}

TEST_F(SceneFrame, ErrorsWhileDrawingLeaveNothingPushedOrClippedForTheNextFrame) {
  // Frame 1 pushes matrices, moves everything off screen, clips to one pixel and raises (trapped);
  // frame 2 must fill the whole screen.
  std::string body = kTrapOn + open2d();
  for (int i = 0; i < 3; ++i) body += appCall("gxpushmatrix()");
  body += appCall("gxtranslate(int,int)", {"1000", "1000"}) +
          appCall("gxcliprect(int,int,int,int,int,int)", {"0", "0", "0", "0", "0", "0"}) + kRaise +
          appCall("flip()") + kFillScreen;
  run(body);
  EXPECT_EQ(h.trap().code, 302);
  EXPECT_EQ(pixel(0, 0), kWhite);
  EXPECT_EQ(pixel(63, 47), kWhite);
  EXPECT_EQ(drawingState().clipDepth, 0);
  EXPECT_EQ(drawingState().userPushCount, 0);
  EXPECT_EQ(modelviewDepth(), 1);
}

TEST_F(SceneFrame, UnwindingToAMarkPopsWhatWasPushedAfterIt) {
  run(open2d() + appCall("gxcliprect(int,int,int,int,int,int)", {"0", "0", "9", "9", "0", "0"}));
  DrawingState& d = drawingState();
  const DrawingMark mark = drawingMark();
  d.pickEntity = 77;
  pushClip(2, 2, 3, 3, 0, 0);
  for (int i = 0; i < 3; ++i, ++d.userPushCount) glPushMatrix();
  unwindTo(mark);
  EXPECT_EQ(d.clipDepth, 1);
  EXPECT_EQ(d.userPushCount, 0);
  EXPECT_EQ(modelviewDepth(), 1);
  glColor4f(1, 1, 1, 1);
  glRectf(0, 0, 64, 48);
  EXPECT_EQ(lit(), block(0, 0, 9, 9));
}

TEST_F(SceneFrame, ACloseRequestBecomesTheCloseMessageAndTheDefaultBehaviorQuits) {
  run(open2d());
  h.rt().stopFlag = false;  // raised by the end of the main code; the frames below run as if it went on
  h.rt().task.events.quitPosted = false;
  platform::queueScreenCloseRequest();
  flip();  // the pump turns the request into message 1 for the program
  EXPECT_FALSE(h.rt().stopFlag);
  ASSERT_EQ(h.rt().task.events.messageQueue->count(), 1);
  MessageFields f;
  ASSERT_TRUE(readMessage(h.rt(), h.rt().task.events.messageQueue->words().front(), &f));
  EXPECT_EQ(f.id, kEventClose);
  EXPECT_EQ(f.receiver, h.program());
  const int64_t frames = flipCount();
  flip();  // dispatched: the default behavior posts the quit, which this flip's pump sees
  EXPECT_TRUE(h.rt().stopFlag);
  EXPECT_EQ(flipCount(), frames + 1);
  EXPECT_TRUE(screenOpen());  // the window is never closed by the request itself
}

TEST_F(SceneFrame, WithoutAScreenFlipRunsTheServicesAndSkipsTheDrawing) {
  ASSERT_TRUE(load(appCall("flip()")));
  Runtime& rt = h.rt();
  send(rt, 0, h.program(), 99, "x");  // queued; dispatched by the flip
  const PlasmaCycle before = plasmaCycle();
  const int64_t frames = flipCount();
  h.run();
  EXPECT_TRUE(rt.task.events.messageQueue->empty());
  EXPECT_EQ(flipCount(), frames + 1);
  const PlasmaCycle& after = plasmaCycle();
  EXPECT_TRUE(after.red != before.red || after.green != before.green || after.blue != before.blue ||
              after.phase != before.phase);
  EXPECT_FALSE(screenOpen());
  EXPECT_TRUE(h.boxes().empty()) << h.boxes().front();
}

TEST_F(SceneFrame, PaperClearsTheNextFrame) {
  run(open2d() + appCall("gxpaper(int)", {"-16711936"}) + appCall("flip()"));  // 0xFF00FF00: green
  EXPECT_EQ(pixel(0, 0), 0xFF00FF00u);
  EXPECT_EQ(pixel(63, 47), 0xFF00FF00u);
}

}  // namespace
}  // namespace vespra::testing
