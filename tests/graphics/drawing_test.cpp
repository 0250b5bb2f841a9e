// Curves, shaded shapes, display lists, the 3D primitives and evolving, on a real GL context.
#include "graphics/screen.h"
#include "scene_fixture.h"

namespace vespra::testing {
namespace {

// Pixels compare as 32-bit values with red in the low byte, so 0xFF0000FF is opaque red.
constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

std::string open2d(int w = 64, int hgt = 48) {
  return appCall("screen(int,int,int)", {std::to_string(w), std::to_string(hgt), "2"}) + appCall("orthomode()");
}
std::string open3d() { return appCall("screen(int,int,int)", {"64", "48", "2"}) + appCall("perspectivemode()"); }
// Stores the value left by the preceding call in the global at offset. The offsets here step by 4
// per word.
std::string store(int offset) { return " glob " + std::to_string(offset) + "\n sta\n"; }

using SceneDrawing = SceneTest;

// Filled disc of radius 5 at (12, 12): (12, 8) is 4 away and lit, while (12, 18) and (18, 12) are
// 6 away and dark. The filled ellipse has half-axes 12 and 3 at (30, 36): x = 20 and 40 lie 10
// from the centre and are lit, y = 40 lies 4 off and is dark.
TEST_F(SceneDrawing, DiscsAndEllipsesCoverTheirCentresAndStayWithinTheirRadii) {
  run(open2d() + appCall("gxcircle(int,int,int,int)", {"12", "12", "5", "1"}) +
      appCall("gxcircle(int,int,int,int)", {"40", "12", "6", "0"}) +
      appCall("gxellipse(int,int,int,int,int)", {"30", "36", "12", "3", "1"}));
  EXPECT_EQ(pixel(12, 12), kWhite);
  EXPECT_EQ(pixel(12, 8), kWhite);
  EXPECT_EQ(pixel(12, 18), kBlack);
  EXPECT_EQ(pixel(18, 12), kBlack);
  EXPECT_EQ(pixel(40, 12), kBlack);  // an outline leaves the middle empty
  int ring = 0;
  // The outline of radius 6 at (40, 12) must cross the row y = 12 at least twice between x 33 and
  // 47.
  for (int x = 33; x <= 47; ++x) ring += pixel(x, 12) == kWhite;
  EXPECT_GE(ring, 2);
  EXPECT_EQ(pixel(40, 36), kWhite);
  EXPECT_EQ(pixel(20, 36), kWhite);
  EXPECT_EQ(pixel(30, 40), kBlack);
}

TEST_F(SceneDrawing, ShadedShapesPutEachColourAtItsCorner) {
  // red, green, blue, white corners; a line from red to blue
  run(open2d() + appCall("gxgouraudrect(int,int,int,int,int,int,int,int)",
                         {"0", "0", "31", "31", "-16776961", "-16711936", "-65536", "-1"}) +
      appCall("gxgouraudline(int,int,int,int,int,int)", {"40", "5", "60", "5", "-16776961", "-65536"}));
  // Compares only the low three bytes (the colour channels, not alpha), allowing 16 per channel
  // for interpolation.
  auto near = [](uint32_t a, uint32_t b) {
    for (int s = 0; s < 24; s += 8)
      if (std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)) > 16) return false;
    return true;
  };
  EXPECT_PRED2(near, pixel(0, 0), 0xFF0000FFu);
  EXPECT_PRED2(near, pixel(31, 0), 0xFF00FF00u);
  EXPECT_PRED2(near, pixel(31, 31), 0xFFFF0000u);
  EXPECT_PRED2(near, pixel(0, 31), kWhite);
  EXPECT_EQ(pixel(32, 0), kBlack);  // extended to include x2, no further
  EXPECT_PRED2(near, pixel(40, 5), 0xFF0000FFu);
  EXPECT_PRED2(near, pixel(60, 5), 0xFFFF0000u);
}

TEST_F(SceneDrawing, BezierCurvesRunFromFirstToLastControlPoint) {
  // At t = 0.5 the curve's x is (2 + 3*10 + 3*50 + 60) / 8 = 30.25, which puts the arch's top near
  // (30, 10).
  run(open2d() + appCall("gxbeziercurve(int,int,int,int,int,int,int,int)", {"2", "40", "10", "0", "50", "0", "60", "40"}));
  // Vertices sit on pixel corners (no offset): which of the neighbours lights is the rasteriser's choice.
  auto litNear = [&](int x, int y) {
    int lit = 0;
    for (uint32_t p : pixels(x - 1, y - 1, 3, 3)) lit += p == kWhite;
    return lit > 0;
  };
  EXPECT_TRUE(litNear(2, 40));
  // The last control point (60, 40) is probed at (59, 39). Its 3 x 3 window spans 58..60 and
  // 38..40, so it still covers the end corner.
  EXPECT_TRUE(litNear(59, 39));
  EXPECT_TRUE(litNear(30, 10));  // the top of the arch: 40 - 0.75 * 40 = 10
  EXPECT_EQ(pixels(20, 20, 20, 15), std::vector<uint32_t>(20 * 15, kBlack));  // under the arch: nothing
  EXPECT_EQ(pixels(0, 0, 64, 8), std::vector<uint32_t>(64 * 8, kBlack));     // above it: nothing
}

TEST_F(SceneDrawing, TrianglesFillOrOutline) {
  // The filled triangle (2,2),(20,2),(2,20) contains (5, 5) but not (18, 18), which lies beyond
  // the long edge where x + y = 22. The outlined one lights its corner and top edge and leaves the
  // interior point (33, 8) dark.
  run(open2d() + appCall("gxtriangle(int,int,int,int,int,int,int)", {"2", "2", "20", "2", "2", "20", "1"}) +
      appCall("gxtriangle(int,int,int,int,int,int,int)", {"30", "2", "50", "2", "30", "22", "0"}));
  EXPECT_EQ(pixel(5, 5), kWhite);
  EXPECT_EQ(pixel(18, 18), kBlack);
  EXPECT_EQ(pixel(30, 2), kWhite);
  EXPECT_EQ(pixel(40, 2), kWhite);
  EXPECT_EQ(pixel(33, 8), kBlack);
}

TEST_F(SceneDrawing, DisplayListsReplayWhatTheyRecorded) {
  // The list id from gxnewlist is kept in global 0. The rectangle 0..3 is only recorded until
  // gxendlist, then replayed after a translate by (20, 10), so it covers 20..23 by 10..13.
  run(open2d() + appCall("gxnewlist()") + store(0) + appCall("gxrect(int,int,int,int,int)", {"0", "0", "3", "3", "1"}) +
      " glob 0\n lda\n pusha\n prog\n sncall %app, gxendlist(int)\n drop 1\n" +
      appCall("gxtranslate(int,int)", {"20", "10"}) + " glob 0\n lda\n pusha\n prog\n sncall %app, gxcalllist(int)\n drop 1\n");
  EXPECT_GT(h.global(0), 0);
  EXPECT_EQ(pixel(0, 0), kBlack);  // compiled only, not drawn
  EXPECT_EQ(pixel(20, 10), kWhite);
  EXPECT_EQ(pixel(23, 13), kWhite);
  EXPECT_EQ(pixel(24, 14), kBlack);
}

TEST_F(SceneDrawing, QuadricsDrawIn3dAndNotIn2d) {
  // After lighting is turned on, gxislighting answers 1 into global 0. In ortho mode a sphere of
  // radius 100 would cover the whole screen, so a dark (2, 2) shows that 3D calls draw nothing
  // there.
  run(open3d() + appCall("gxtranslate(float,float,float)", {"0.0", "0.0", "-5.0"}) +
      appCall("gxsphere(float,int,int)", {"1.0", "16", "16"}) + appCall("gxlighting(boolean)", {"1"}) +
      appCall("gxislighting()") + store(0) + appCall("gxlighting(boolean)", {"0"}) +
      appCall("gxsphere(float,int,int)", {"1.0", "2000000000", "2000000000"}) +  // capped, not stalled
      appCall("orthomode()") + appCall("gxislighting()") + store(4) +
      appCall("gxsphere(float,int,int)", {"100.0", "16", "16"}));
  EXPECT_EQ(h.global(0), 1);
  EXPECT_EQ(h.global(4), 0);  // a 3D method in 2D: nothing, a getter answers false
  EXPECT_EQ(pixel(32, 24), kWhite);
  EXPECT_EQ(pixel(2, 2), kBlack);
}

TEST_F(SceneDrawing, EvolveRunsAnObjectsUpdate) {
  // ticker's :update() runs tick, which increments global 4. Two evolve(entity) calls give 2, and
  // evolve() adds nothing for this object.
  const std::string classes = ".class ticker object 8\n.inherit\n.method \":update()\" tick\n.endclass\n";
  const std::string evolve = " glob 0\n lda\n pusha\n prog\n sncall %app, evolve(entity)\n drop 1\n";
  ASSERT_TRUE(load(" new ticker\n glob 0\n ostore\n" + evolve + evolve + appCall("evolve()") + " end\n" +
                       "tick:\n glob 4\n lda\n inca\n sta\n ret\n",
                   classes))
      << h.error();
  h.run();
  EXPECT_EQ(h.global(4), 2);  // evolve() runs running objects only: this one was never started
  EXPECT_TRUE(h.boxes().empty()) << h.boxes().front();
}

}  // namespace
}  // namespace vespra::testing
