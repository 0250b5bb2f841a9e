// The 3D scene on a real GL context: 3D entities in the perspective frame (transform order, tint, z
// order, a failing render), lights (where a lit sphere is brightest, lights not turned on, the limit
// of eight, freeing a shown light), fog against its formulas, 3D fonts and 3D text.
#include <cmath>

#include "core/builtin_classes.h"
#include "graphics/app_state.h"
#include "graphics/gl.h"
#include "graphics/scene_hooks.h"
#include "graphics/screen.h"
#include "platform/font_face.h"
#include "scene_fixture.h"

namespace vespra::testing {
namespace {

std::string make(int g, std::string_view cls) {
  return " new " + std::string(cls) + "\n adopt\n glob " + std::to_string(g) + "\n ostore\n";
}
std::string keep(int g) { return " glob " + std::to_string(g) + "\n sta\n"; }
std::string keepf(int g) { return " glob " + std::to_string(g) + "\n stfa\n"; }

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

TEST_F(Scene3dTest, AChildIsDrawnInItsParentsSpaceAndTint) {
  // Parent bar at (-1, 0, -5) in red, turned 90 degrees about z: x -1.2..-1, y 0..1. Its child at (0, 1, 0)
  // of the parent's space is turned with it: x -2.2..-2, y 0..1, left of the parent rather than above.
  run3d(open3d() + make(0, "%bar") + make(4, "%bar") +
        on(0, "entity3d", ":move(float,float,float)", {"-1.0", "0.0", "-5.0"}) +
        on(0, "entity3d", ":rotate(float,float,float)", {"0.0", "0.0", "90.0"}) +
        on(0, "entity3d", ":tint(int)", {"0xFF0000FF"}) + on(4, "entity3d", ":move(float,float,float)", {"0.0", "1.0", "0.0"}) +
        on(0, "entity3d", ":show()") + on(4, "entity3d", ":show()"));
  ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
  h.rt().objects->moveToParent(h.global(4), h.global(0));
  ASSERT_EQ(app().entity3dCount, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  sceneHooks().render3d(h.rt(), h.rt().program);
  const auto lit = litPixels();
  ASSERT_FALSE(lit.empty());
  for (auto [x, y] : lit) ASSERT_EQ(pixel(x, y), 0xFF0000FFu) << x << "," << y;
  // x = 32 + 32 * 2.4142 * {-2.2, -2, -1.2, -1} / 5 = -2 (clipped), 1.1, 13.5, 16.5; y = 32 - {0, 15.5}.
  const Box b = boxOf(lit);
  EXPECT_EQ(b.x1, 0);
  EXPECT_NEAR(b.x2, 16, 1);
  EXPECT_NEAR(b.y1, 16, 1);
  EXPECT_NEAR(b.y2, 31, 1);
  EXPECT_EQ(pixel(8, 24), 0xFF000000u) << "nothing between the two bars";

  // A chain of 200 shown entities, each the child of the one before: drawn without overflowing the GL
  // matrix stack or the native one, and leaving the stack as it was.
  ObjectHandle parent = h.global(4);
  for (int i = 0; i < 200; ++i) {
    const ObjectHandle e = h.rt().objects->create(kClassEntity3d);
    ASSERT_NE(e, 0u);
    h.rt().objects->moveToParent(e, parent);
    h.rt().objects->show(e);
    parent = e;
  }
  while (glGetError() != GL_NO_ERROR) {
  }
  sceneHooks().render3d(h.rt(), h.rt().program);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);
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

// A 3D font of Arial in global 0 (deviation 0, the given extrusion).
std::string font3d(const std::string& extrusion) {
  return make(0, "font3d") + on(0, "font3d", ":constructor(string,int,boolean,boolean,float,float)",
                                {"\"Arial\"", "12", "0", "0", "0.0", extrusion});
}

// A text3d of `text` in the font of global 0, in global 4, left aligned.
std::string text3d(const std::string& text) {
  return make(4, "text3d") + on(4, "text3d", ":constructor(font3d,string)", {"g0", "\"" + text + "\""}) +
         on(4, "text3d", ":halign(int)", {"-1"});
}

TEST_F(Scene3dTest, OneGlyphCoversItsOutlineBox) {
  // The outline of H in ems, as the rasteriser gives it; drawn twice the size at depth 5.
  const auto face = platform::FontFace::openFamily("Arial", 256, false, false);
  ASSERT_TRUE(face);
  platform::GlyphOutline glyph;
  ASSERT_TRUE(face->glyphOutline('H', 0.1f, glyph));
  const auto screenX = [](double x) { return 64 + 64 * 2.4142 * 2 * x / 256 / 5; };
  const auto screenY = [](double y) { return 64 - 64 * 2.4142 * 2 * y / 256 / 5; };
  const std::string open = appCall("screen(int,int,int)", {"128", "128", "2"}) + appCall("perspectivemode()");
  const std::string ways[] = {
      text3d("H") + on(4, "text3d", ":move(float,float,float)", {"0.0", "0.0", "-5.0"}) +
          on(4, "text3d", ":scale(float)", {"2.0"}) + on(4, "text3d", ":show()") + appCall("gxrender()"),
      appCall("gxtranslate(float,float,float)", {"0.0", "0.0", "-5.0"}) +
          appCall("gxscale(float,float,float)", {"2.0", "2.0", "2.0"}) +
          " stra \"H\"\n pusha\n lfa 0.0\n pushfa\n lfa 0.0\n pushfa\n glob 0\n lda\n pusha\n prog\n"
          " sncall %app, \"gxprint(font3d,float,float,string)\"\n drop 4\n",
  };
  for (const std::string& way : ways) {
    run3d(open + font3d("0.0") + way);
    ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
    const Box b = boxOf(litPixels());
    EXPECT_NEAR(b.x1, screenX(glyph.minX), 1.0);
    EXPECT_NEAR(b.x2 + 1, screenX(glyph.maxX), 1.0);
    EXPECT_NEAR(b.y1, screenY(glyph.maxY), 1.0);
    EXPECT_NEAR(b.y2 + 1, screenY(glyph.minY), 1.0);
  }
  // The hole of an O stays open.
  run3d(open + font3d("0.0") + text3d("O") + on(4, "text3d", ":move(float,float,float)", {"0.0", "0.0", "-5.0"}) +
        on(4, "text3d", ":scale(float)", {"2.0"}) + on(4, "text3d", ":show()") + appCall("gxrender()"));
  const Box o = boxOf(litPixels());
  ASSERT_GT(o.x2 - o.x1, 20);
  EXPECT_EQ(pixel((o.x1 + o.x2) / 2, (o.y1 + o.y2) / 2), 0xFF000000u);
  EXPECT_EQ(pixel(o.x1 + 1, (o.y1 + o.y2) / 2), 0xFFFFFFFFu);
}

TEST_F(Scene3dTest, FontMetricsAndTextLayout) {
  run3d(font3d("0.2") + on(0, "font3d", "float:getcharwidth(int)", {"72"}) + keepf(8) +
        on(0, "font3d", "float:getstringwidth(string)", {"\"H\x01H\xC8\""}) + keepf(12) +
        on(0, "font3d", "float:getcharwidth(int)", {"31"}) + keepf(16) +
        on(0, "font3d", "float:getcharwidth(int)", {"128"}) + keepf(20) +
        on(0, "font3d", "float:getstringheight(string)", {"\"HH\""}) + keepf(24) + text3d("HH") +
        on(4, "text3d", ":halign(int)", {"5"}) + on(4, "text3d", "int:gethalign()") + keep(28) +
        on(4, "text3d", "float:getwidth()") + keepf(32) + make(36, "text3d") +
        on(36, "text3d", ":constructor(string)", {"\"HH\""}) + on(36, "text3d", "float:getwidth()") + keepf(40) +
        on(36, "text3d", ":setnumber(float)", {"3.14159274"}) + on(36, "text3d", "string:gettext()") + keep(44));
  ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
  const auto face = platform::FontFace::openFamily("Arial", 256, false, false);
  platform::GlyphOutline outline;
  ASSERT_TRUE(face && face->glyphOutline('H', 1, outline));
  EXPECT_NEAR(h.globalFloat(8), outline.advance / 256, 1e-6);
  EXPECT_FLOAT_EQ(h.globalFloat(12), 2 * h.globalFloat(8)) << "bytes outside 32..127 count nothing";
  EXPECT_EQ(h.globalFloat(16), 0);
  EXPECT_EQ(h.globalFloat(20), 0);
  EXPECT_EQ(h.globalFloat(24), 0) << "a horizontal font moves no pen upwards";
  EXPECT_EQ(h.global(28), 1);
  EXPECT_FLOAT_EQ(h.globalFloat(32), 2 * h.globalFloat(8));
  EXPECT_EQ(h.globalFloat(40), 0) << "no font, no width";
  EXPECT_EQ(h.globalText(44), "3.141593");
}

TEST_F(Scene3dTest, TextColourTextureAndTheFontReference) {
  // Green text; the same text under a red texture (the texture modulated by white); a text without a
  // font; the font's own reference released before drawing: the texts keep it.
  const std::string texture = make(8, "texture") + on(8, "texture", ":constructor(int,int,int)", {"4", "4", "1"}) +
                              on(8, "texture", ":fill(int)", {"0xFF0000FF"}) + on(8, "texture", ":refresh()");
  struct Case {
    std::string setup;
    uint32_t colour;  // of every lit pixel; 0 for none lit
  } cases[] = {
      {on(4, "text3d", ":setcolor(int)", {"0xFF00FF00"}), 0xFF00FF00u},
      {texture + on(4, "text3d", ":settexture(texture)", {"g8"}), 0xFF0000FFu},
      {on(4, "text3d", ":setcolor(int)", {"0x00FFFFFF"}), 0},
      {make(12, "text3d") + on(12, "text3d", ":constructor(string)", {"\"H\""}) +
           on(4, "text3d", ":setcolor(int)", {"0"}) + on(12, "text3d", ":move(float,float,float)", {"0.0", "0.0", "-3.0"}) +
           on(12, "text3d", ":show()"),
       0},
  };
  for (const Case& c : cases) {
    run3d(open3d() + font3d("0.0") + text3d("H") + on(4, "text3d", ":move(float,float,float)", {"0.0", "0.0", "-3.0"}) +
          on(4, "text3d", ":show()") + c.setup + " glob 0\n lda\n rela\n" + flip() + appCall("gxrender()"));
    ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
    const auto lit = litPixels();
    if (!c.colour) {
      EXPECT_TRUE(lit.empty()) << c.setup;
      continue;
    }
    ASSERT_GT(lit.size(), 20u) << c.setup;
    for (auto [x, y] : lit) ASSERT_EQ(pixel(x, y), c.colour) << x << "," << y;
  }
}

TEST_F(Scene3dTest, ExtrusionGivesTheGlyphDepth) {
  // Seen edge on (turned 90 degrees about y on the line of sight), a flat glyph shows nothing and an
  // extruded one a band left of the centre.
  for (const char* extrusion : {"0.0", "0.5"}) {
    run3d(open3d() + font3d(extrusion) + text3d("H") + on(4, "text3d", ":move(float,float,float)", {"0.0", "0.0", "-5.0"}) +
          on(4, "text3d", ":rotate(float,float,float)", {"0.0", "90.0", "0.0"}) + on(4, "text3d", ":show()") +
          appCall("gxrender()"));
    ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
    const auto lit = litPixels();
    if (std::string(extrusion) == "0.0") {
      EXPECT_TRUE(lit.empty());
      continue;
    }
    ASSERT_GT(lit.size(), 30u);
    const Box b = boxOf(lit);
    EXPECT_LE(b.x2, 32);
    EXPECT_GE(b.x2 - b.x1, 2);
  }
}

}  // namespace
}  // namespace vespra::testing
