// The 2D primitives of the immediate drawing API, pixel by pixel, on a real GL context under Xvfb.
#include <set>

#include "graphics/screen.h"
#include "scene_fixture.h"

namespace vespra::testing {
namespace {

std::string open2d(int w = 64, int hgt = 48) {
  // orthomode() follows the screen call, so the corner pixels of the 64 by 48 screen are (0, 0)
  // and (63, 47).
  return appCall("screen(int,int,int)", {std::to_string(w), std::to_string(hgt), "2"}) + appCall("orthomode()");
}

using Pixels = std::set<std::pair<int32_t, int32_t>>;

// Both corners are inclusive: block(10, 10, 20, 10) is one row of 11 pixels.
Pixels block(int x1, int y1, int x2, int y2) {
  Pixels p;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) p.insert({x, y});
  return p;
}

// name becomes the test's suffix, draw is the script that draws, and lit is the exact set of
// pixels expected.
struct PrimitiveCase {
  const char* name;
  std::string draw;
  Pixels lit;
};

class Primitives : public SceneTest, public ::testing::WithParamInterface<PrimitiveCase> {};

TEST_P(Primitives, LightExactlyTheirPixels) {
  run(open2d() + GetParam().draw);
  // front() is streamed only when boxes() is not empty.
  ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
  const auto lit = litPixels();
  // Comparing as a set makes order and repeats in litPixels() irrelevant, while one pixel too many
  // or too few still fails.
  EXPECT_EQ(Pixels(lit.begin(), lit.end()), GetParam().lit);
}

// Lines light both end points in either direction, but a line from a point to itself lights none.
// A filled rectangle of zero width lights nothing, and its corners may come in any order.
INSTANTIATE_TEST_SUITE_P(
    Screen, Primitives,
    ::testing::Values(
        PrimitiveCase{"CornerPoints", appCall("gxplot(int,int)", {"0", "0"}) + appCall("gxplot(int,int)", {"63", "47"}),
                      {{0, 0}, {63, 47}}},
        PrimitiveCase{"LineIncludesBothEnds", appCall("gxline(int,int,int,int)", {"10", "10", "20", "10"}),
                      block(10, 10, 20, 10)},
        PrimitiveCase{"LineBackwards", appCall("gxline(int,int,int,int)", {"20", "12", "10", "12"}),
                      block(10, 12, 20, 12)},
        PrimitiveCase{"LineOfOnePointIsEmpty", appCall("gxline(int,int,int,int)", {"10", "10", "10", "10"}), {}},
        PrimitiveCase{"FlatFilledRectIsEmpty", appCall("gxrect(int,int,int,int,int)", {"5", "5", "5", "9", "1"}), {}},
        PrimitiveCase{"FilledRectAnyCornerOrder", appCall("gxrect(int,int,int,int,int)", {"9", "9", "5", "5", "1"}),
                      block(5, 5, 9, 9)},
        PrimitiveCase{"OutlineRect", appCall("gxrect(int,int,int,int,int)", {"2", "3", "6", "7", "0"}), [] {
                        // The outline is the 5 by 5 block without its 3 by 3 inside: 25 - 9 = 16
                        // pixels.
                        Pixels p = block(2, 3, 6, 7);
                        for (auto q : block(3, 4, 5, 6)) p.erase(q);
                        return p;
                      }()},
        PrimitiveCase{"FrameOfOneRing", appCall("gxframe(int,int,int,int,int,int,int)",
                                                {"2", "2", "8", "8", "-1", "-1", "0"}), [] {
                        // A last argument of 0 gives one ring: 49 - 25 = 24 pixels.
                        Pixels p = block(2, 2, 8, 8);
                        for (auto q : block(3, 3, 7, 7)) p.erase(q);
                        return p;
                      }()},
        PrimitiveCase{"FrameOfThreeRings", appCall("gxframe(int,int,int,int,int,int,int)",
                                                   {"2", "2", "12", "12", "-1", "-1", "2"}), [] {
                        // A last argument of 2 gives three rings, 11 by 11 without the 5 by 5
                        // inside: 121 - 25 = 96 pixels.
                        Pixels p = block(2, 2, 12, 12);
                        for (auto q : block(5, 5, 9, 9)) p.erase(q);
                        return p;
                      }()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vespra::testing
