// The 3D scene on a real GL context: 3D entities in the perspective frame (transform order, tint, z
// order, a failing render), lights (where a lit sphere is brightest, lights not turned on, the limit
// of eight, freeing a shown light), fog against its formulas, 3D fonts and 3D text.
#include <cmath>

#include "graphics/app_state.h"
#include "graphics/gl.h"
#include "graphics/screen.h"
#include "scene_fixture.h"

namespace vespra::testing {
namespace {

// A call of a method of class `cls` on the object in global word `g`; arguments pushed last first
// ("g8" pushes the handle in global word 8, a '.' makes a float, '"' a string).
std::string on(int g, std::string_view cls, std::string_view sig, const std::vector<std::string>& args = {}) {
  std::string out;
  for (auto it = args.rbegin(); it != args.rend(); ++it) {
    if (it->front() == 'g')
      out += " glob " + it->substr(1) + "\n lda\n pusha\n";
    else if (it->front() == '"')
      out += " stra " + *it + "\n pusha\n";
    else if (it->find('.') != std::string::npos)
      out += " lfa " + *it + "\n pushfa\n";
    else
      out += " lia " + *it + "\n pusha\n";
  }
  out += " glob " + std::to_string(g) + "\n lda\n sncall " + std::string(cls) + ", \"" + std::string(sig) + "\"\n";
  if (!args.empty()) out += " drop " + std::to_string(args.size()) + "\n";
  return out;
}
std::string make(int g, std::string_view cls) {
  return " new " + std::string(cls) + "\n adopt\n glob " + std::to_string(g) + "\n ostore\n";
}
std::string keep(int g) { return " glob " + std::to_string(g) + "\n sta\n"; }

std::string open3d() { return appCall("screen(int,int,int)", {"64", "64", "2"}) + appCall("perspectivemode()"); }
std::string flip() { return appCall("flip()"); }

// %ball draws a sphere of radius 1; %bar a quad from (0, 0) to (1, 0.2) at z 0; %bad raises.
const char* kClasses = R"asm(
.class %ball entity3d 0
  .inherit
  .method ":render()" ball_render
.endclass
.class %bar entity3d 0
  .inherit
  .method ":render()" bar_render
.endclass
.class %bad entity3d 0
  .inherit
  .method ":render()" bad_render
.endclass
)asm";

std::string vertex(const char* x, const char* y) { return appCall("gxvertex(float,float,float)", {x, y, "0.0"}); }

std::string renders() {
  return "ball_render:\n" + appCall("gxsphere(float,int,int)", {"1.0", "32", "24"}) + " ret\nbar_render:\n" +
         appCall("gxbegin(int)", {"7"}) + vertex("0.0", "0.0") + vertex("1.0", "0.0") + vertex("1.0", "0.2") +
         vertex("0.0", "0.2") + appCall("gxend()") + " ret\nbad_render:\n" + appCall("gxpushmatrix()") +
         appCall("gxtranslate(float,float,float)", {"0.0", "0.0", "-100.0"}) + " raise\n ret\n";
}

// Runs main code that may use the classes above.
class Scene3dTest : public SceneTest {
 protected:
  void run3d(const std::string& body) {
    ASSERT_TRUE(load(body + " end\n" + renders(), kClasses)) << h.error();
    h.run();
  }
  AppState& app() { return *appState(h.rt(), h.rt().program); }
};

int channel(uint32_t c, int i) { return static_cast<int>((c >> (8 * i)) & 0xFF); }

// The box around every lit pixel.
struct Box {
  int x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1;
};
Box boxOf(const std::vector<std::pair<int32_t, int32_t>>& lit) {
  Box b;
  for (auto [x, y] : lit) b = {std::min(b.x1, x), std::min(b.y1, y), std::max(b.x2, x), std::max(b.y2, y)};
  return b;
}

TEST_F(Scene3dTest, TranslateRotateThenScaleAndTint) {
  // Scaled to (0..2, 0..0.2), turned 90 degrees about z to (-0.2..0, 0..2), moved by (1, 0, -5): a thin
  // upright bar right of the centre, from the centre line up to the top edge.
  run3d(open3d() + make(0, "%bar") + on(0, "entity3d", ":move(float,float,float)", {"1.0", "0.0", "-5.0"}) +
        on(0, "entity3d", ":rotate(float,float,float)", {"0.0", "0.0", "90.0"}) +
        on(0, "entity3d", ":scale(float,float,float)", {"2.0", "1.0", "1.0"}) +
        on(0, "entity3d", ":tint(int)", {"0xFF0000FF"}) + on(0, "entity3d", ":show()") + appCall("gxrender()"));
  ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
  const auto lit = litPixels();
  ASSERT_FALSE(lit.empty());
  for (auto [x, y] : lit) ASSERT_EQ(pixel(x, y), 0xFF0000FFu) << x << "," << y;
  // x = 32 + 32 * 2.4142 * {0.8, 1.0} / 5 = 44.4 .. 47.5; y = 32 - 32 * 2.4142 * {2, 0} / 5 = 1.1 .. 32.
  const Box b = boxOf(lit);
  EXPECT_NEAR(b.x1, 44, 1);
  EXPECT_NEAR(b.x2, 47, 1);
  EXPECT_NEAR(b.y1, 1, 1);
  EXPECT_NEAR(b.y2, 31, 1);
}

TEST_F(Scene3dTest, TheListIsSortedByZOnlyWhenZChanges) {
  run3d(open3d() + make(0, "%bar") + make(4, "%bar") +
        on(0, "entity3d", ":move(float,float,float)", {"1.0", "2.0", "3.0"}) + on(0, "entity3d", ":show()") +
        on(4, "entity3d", ":show()") + appCall("gxrender()") +
        on(0, "entity3d", ":move(float,float,float)", {"4.0", "5.0", "3.0"}));
  ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
  EXPECT_TRUE(drawingState().sorted3d) << "the same z keeps the order";
  EXPECT_EQ(app().entity3dList.words(), (std::vector<uint32_t>{uint32_t(h.global(4)), uint32_t(h.global(0))}));

  run3d(open3d() + make(0, "%bar") + make(4, "%bar") + on(0, "entity3d", ":show()") + on(4, "entity3d", ":show()") +
        appCall("gxrender()") + on(4, "entity3d", ":move(float,float,float)", {"4.0", "5.0", "-6.0"}) +
        on(0, "entity3d", ":setzpos(float)", {"-2.0"}));
  EXPECT_FALSE(drawingState().sorted3d);
  ASSERT_TRUE(load(open3d() + make(0, "%bar") + make(4, "%bar") + make(8, "%bar") + on(0, "entity3d", ":show()") +
                       on(4, "entity3d", ":show()") + on(8, "entity3d", ":show()") +
                       on(4, "entity3d", ":setzpos(float)", {"-6.0"}) + on(0, "entity3d", ":setzpos(float)", {"-2.0"}) +
                       appCall("gxrender()") + appCall("autosort3d(boolean)", {"-1"}) +
                       on(8, "entity3d", ":setzpos(float)", {"-1.0"}) + appCall("gxrender()") + " end\n" + renders(),
                   kClasses))
      << h.error();
  h.run();
  // Descending: -1, -2, -6.
  EXPECT_EQ(app().entity3dList.words(),
            (std::vector<uint32_t>{uint32_t(h.global(8)), uint32_t(h.global(0)), uint32_t(h.global(4))}));
}

TEST_F(Scene3dTest, ARenderThatRaisesStopsTheTraversal) {
  run3d(open3d() + make(0, "%bad") + make(4, "%bar") + on(0, "entity3d", ":move(float,float,float)", {"0.0", "0.0", "-9.0"}) +
        on(4, "entity3d", ":move(float,float,float)", {"0.0", "0.0", "-5.0"}) + on(0, "entity3d", ":show()") +
        on(4, "entity3d", ":show()") + appCall("gxrender()"));
  EXPECT_FALSE(h.boxes().empty()) << "the raised error is reported";
  EXPECT_TRUE(litPixels().empty()) << "the bar after the failed entity is not drawn";
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);
}

// A sphere of radius 1 at (0, 0, -5) lit by light 0 from the direction (x, y, z); lighting on.
std::string litBall(const std::string& lightX, const std::string& lightY, bool turnOn) {
  return open3d() + make(0, "light") +
         on(0, "light", ":constructor(float,float,float,float)", {lightX, lightY, "1.0", "0.0"}) +
         on(0, "light", ":show()") + (turnOn ? on(0, "light", ":turnon()") : "") + flip() +
         appCall("gxlighting(boolean)", {"1"}) + make(4, "%ball") +
         on(4, "entity3d", ":move(float,float,float)", {"0.0", "0.0", "-5.0"}) + on(4, "entity3d", ":show()") +
         appCall("gxrender()");
}

TEST_F(Scene3dTest, ALitSphereIsBrightestWhereTheLightFalls) {
  struct Case {
    const char* x;
    const char* y;
    double nx, ny;  // the unit direction's x and y
  } cases[] = {{"1.0", "1.0", 0.57735, 0.57735}, {"-1.0", "0.0", -0.70711, 0.0}};
  for (const Case& c : cases) {
    run3d(litBall(c.x, c.y, true));
    ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
    int bestX = 0, bestY = 0, best = -1;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        if (const int v = channel(pixel(x, y), 0); v > best) best = v, bestX = x, bestY = y;
    // The surface point whose normal is the light direction, projected: centre + 32 * 2.4142 * n / (5 - nz).
    const double nz = std::sqrt(1 - c.nx * c.nx - c.ny * c.ny);
    EXPECT_NEAR(bestX, 32 + 32 * 2.4142 * c.nx / (5 - nz), 3) << c.x << "," << c.y;
    EXPECT_NEAR(bestY, 32 - 32 * 2.4142 * c.ny / (5 - nz), 3) << c.x << "," << c.y;
    EXPECT_GT(best, 190);  // the default material's diffuse 0.8 and its ambient
  }
}

TEST_F(Scene3dTest, ALightShownButNotTurnedOnLightsNothing) {
  run3d(litBall("1.0", "1.0", false));
  ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
  EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
  int brightest = 0;
  for (uint32_t p : pixels(0, 0, 64, 64)) brightest = std::max(brightest, channel(p, 0));
  EXPECT_GT(brightest, 0) << "the sphere is drawn";
  EXPECT_LT(brightest, 20) << "in the global ambient light only";
}

TEST_F(Scene3dTest, LightPositionsAreAppliedRounded) {
  run3d(make(0, "light") + on(0, "light", ":constructor(float,float,float,float)", {"1.4", "2.6", "-0.5", "1.0"}) +
        on(0, "light", ":setdiffuse(int)", {"0xFF804020"}) + on(0, "light", ":turnon()") + on(0, "light", ":show()") +
        open3d() + on(0, "light", "int:getx()") + keep(4) + on(0, "light", "int:gety()") + keep(8) +
        on(0, "light", "int:getdiffuse()") + keep(12));
  ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
  EXPECT_EQ(h.global(4), 1);
  EXPECT_EQ(h.global(8), 3);
  EXPECT_EQ(static_cast<uint32_t>(h.global(12)), 0xFF804020u);
  ASSERT_TRUE(glIsEnabled(GL_LIGHT0));
  GLfloat position[4] = {}, diffuse[4] = {};
  glGetLightfv(GL_LIGHT0, GL_POSITION, position);
  glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  EXPECT_EQ(std::vector<float>(position, position + 4), (std::vector<float>{1, 3, 0, 1}));  // -0.5 to even
  EXPECT_NEAR(diffuse[0], 0x20 / 255.0, 1e-6);
  EXPECT_NEAR(diffuse[2], 0x80 / 255.0, 1e-6);
}

TEST_F(Scene3dTest, EightLightsAtMostAndANinthIsRefused) {
  std::string body = open3d();
  for (int i = 0; i < 9; ++i)
    body += make(4 * i, "light") + on(4 * i, "light", ":constructor(float,float,float,float)", {"0.0", "0.0", "1.0", "0.0"}) +
            on(4 * i, "light", ":turnon()") + (i == 8 ? "" : on(4 * i, "light", ":show()"));
  run3d(body + flip() + on(32, "light", ":show()"));
  ASSERT_EQ(h.boxes().size(), 1u);
  EXPECT_NE(h.boxes().front().find("101"), std::string::npos) << h.boxes().front();
  EXPECT_EQ(app().lightList.count(), 8);
  EXPECT_FALSE(app().lightList.contains(static_cast<uint32_t>(h.global(32))));
  EXPECT_TRUE(h.rt().objects->hasFlag(h.global(32), kFlagVisible)) << "flagged visible but not lit";
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(glIsEnabled(GL_LIGHT0 + i)) << i;
}

TEST_F(Scene3dTest, AFreedOrHiddenLightLeavesTheScene) {
  // Light 0 is freed while shown, light 1 hidden; the next frame lights with neither.
  run3d(open3d() + make(0, "light") + make(4, "light") + on(0, "light", ":turnon()") + on(4, "light", ":turnon()") +
        on(0, "light", ":show()") + on(4, "light", ":show()") + flip() + " glob 0\n lda\n rela\n" +
        on(4, "light", ":hide()") + flip() + make(8, "fog") + on(8, "fog", ":show()") + " glob 8\n lda\n rela\n" +
        flip());
  ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
  EXPECT_EQ(app().lightList.count(), 0);
  EXPECT_EQ(app().fog, 0u);
  EXPECT_FALSE(h.rt().objects->valid(h.global(0)));
  EXPECT_FALSE(h.rt().objects->valid(h.global(8)));
  EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
  EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
}

TEST_F(Scene3dTest, FogBlendsByItsFormulaAtAKnownDepth) {
  // A red quad at eye depth 6 in white fog; f is the share of the quad's own colour.
  struct Case {
    int filter;
    double f;
  } cases[] = {
      {3, (11.0 - 6.0) / (11.0 - 1.0)},      // linear from 1 to 11
      {1, std::exp(-0.1 * 6)},               // exponential, density 0.1
      {2, std::exp(-(0.1 * 6) * (0.1 * 6))},  // exponential squared
      {7, 1.0},                              // an invalid filter fogs nothing
  };
  for (const Case& c : cases) {
    run3d(make(0, "fog") + on(0, "fog", ":constructor(float,float,float)", {"1.0", "11.0", "0.1"}) +
          on(0, "fog", ":setcolor(int)", {"0xFFFFFFFF"}) + on(0, "fog", ":setfilter(int)", {std::to_string(c.filter)}) +
          on(0, "fog", "int:getfilter()") + keep(4) + on(0, "fog", ":turnon()") + on(0, "fog", ":show()") + open3d() +
          appCall("gxink(int)", {"0xFF0000FF"}) + appCall("gxbegin(int)", {"7"}) +
          appCall("gxvertex(float,float,float)", {"-1.0", "-1.0", "-6.0"}) +
          appCall("gxvertex(float,float,float)", {"1.0", "-1.0", "-6.0"}) +
          appCall("gxvertex(float,float,float)", {"1.0", "1.0", "-6.0"}) +
          appCall("gxvertex(float,float,float)", {"-1.0", "1.0", "-6.0"}) + appCall("gxend()"));
    ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
    const int mode[] = {0, GL_EXP, GL_EXP2, GL_LINEAR};
    EXPECT_EQ(h.global(4), c.filter <= 3 ? mode[c.filter] : 0);
    const uint32_t p = pixel(32, 32);
    EXPECT_EQ(channel(p, 0), 255) << c.filter;
    EXPECT_NEAR(channel(p, 1), 255 * (1 - c.f), 2) << c.filter;
    EXPECT_NEAR(channel(p, 2), 255 * (1 - c.f), 2) << c.filter;
  }
}

}  // namespace
}  // namespace vespra::testing
