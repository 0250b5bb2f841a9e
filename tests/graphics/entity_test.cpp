// Entities, shapes and sprites on a real GL context: drawing order, depth sorting, picking through
// the depth layers, nodes, transparency, a failing render, movement, collisions and shape geometry.
#include <cstdlib>
#include <filesystem>

#include "core/builtin_classes.h"
#include "core/object_store.h"
#include "graphics/gl.h"
#include "graphics/scene_hooks.h"
#include "scene_fixture.h"

namespace vespra::testing {
namespace {

namespace fs = std::filesystem;

// Creates an object of class cls, adopts it and keeps it in global g; keep and keepf store an int
// or float result in a global.
std::string make(int g, std::string_view cls) { return " new " + std::string(cls) + "\n adopt\n glob " + std::to_string(g) + "\n ostore\n"; }
std::string keep(int g) { return " glob " + std::to_string(g) + "\n sta\n"; }
std::string keepf(int g) { return " glob " + std::to_string(g) + "\n stfa\n"; }

// A texture of w x h in one colour (made by ImageMagick), in global word g.
std::string colourTexture(int g, const std::string& colour, int w, int h) {
  // The file name carries the colour and size, so PNGs in the temp directory are reused across
  // tests and convert only runs when the file is missing.
  const std::string file = (fs::temp_directory_path() / ("vespra-entity-" + colour + "-" + std::to_string(w) + "x" +
                                                         std::to_string(h) + ".png")).string();
  if (!fs::exists(file)) {
    const std::string cmd = "/usr/bin/convert -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:" + colour +
                            " PNG32:" + file;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
  return make(g, "texture") + on(g, "texture", ":constructor(string,int)", {"\"" + file + "\"", "1"});
}

// A sprite of texture global t at (x, y), in global word g, shown.
std::string sprite(int g, int t, int x, int y) {
  // "g" followed by the texture's global passes that global as the constructor's texture. The
  // sprite is then moved and shown, so it joins the rendered list.
  return make(g, "sprite") + on(g, "sprite", ":constructor(texture)", {"g" + std::to_string(t)}) +
         on(g, "sprite", ":move(int,int)", {std::to_string(x), std::to_string(y)}) + on(g, "sprite", ":show()");
}

std::string open2d() { return appCall("screen(int,int,int)", {"48", "32", "2"}) + appCall("orthomode()"); }
std::string render() { return appCall("gxrender()"); }

// Colours with red in the low byte: 0xFF0000FF is red, 0xFF00FF00 lime.
constexpr uint32_t kRed = 0xFF0000FFu, kLime = 0xFF00FF00u, kBlack = 0xFF000000u;

class EntityTest : public SceneTest {
 protected:
  // The entity and node under (x, y) of the frame just drawn.
  std::pair<int32_t, int32_t> pickAt(int32_t x, int32_t y) {
    // Writes the position into the runtime's pointer state and runs the scene's pick hook. The
    // entity and node it leaves in mouseOverEntity and mouseOverNode are read back, with entity 0
    // meaning nothing was hit.
    h.rt().applicationActive = true;
    PointerState& p = h.rt().task.events.pointer;
    p.mouseX = x;
    p.mouseY = y;
    sceneHooks().pick(h.rt());
    return {static_cast<int32_t>(p.mouseOverEntity), p.mouseOverNode};
  }
};

TEST_F(EntityTest, TheLaterEntityIsOnTopAndIsPicked) {
  // An 8 x 8 sprite at (10, 10) covers 6..13 and the lime one at (14, 14) covers 10..17. The
  // overlap 10..13 is drawn lime, and picking there reports the lime sprite with node 0.
  run(open2d() + colourTexture(0, "red", 8, 8) + colourTexture(4, "lime", 8, 8) + sprite(8, 0, 10, 10) +
      sprite(12, 4, 14, 14) + render());
  ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
  EXPECT_EQ(pixel(6, 6), kRed);     // the red sprite covers 6..13
  EXPECT_EQ(pixel(12, 12), kLime);  // the overlap belongs to the later one
  EXPECT_EQ(pixel(17, 17), kLime);
  EXPECT_EQ(pixel(18, 18), kBlack);
  EXPECT_EQ(pickAt(12, 12), std::make_pair(h.global(12), 0));
  EXPECT_EQ(pickAt(7, 7), std::make_pair(h.global(8), 0));
  EXPECT_EQ(pickAt(30, 5), std::make_pair(0, 0));
}

// Red gets depth 5 and lime keeps 0. Ascending sort draws red last, so red is on top. With
// autosort off, the show order puts lime on top again. With red at -3 and autosort given -1, the
// order is descending: lime (0) first, then red (-3), which is on top.
TEST_F(EntityTest, DepthSortsTheListUnlessAutosortIsOff) {
  const std::string scene = open2d() + colourTexture(0, "red", 8, 8) + colourTexture(4, "lime", 8, 8) +
                            sprite(8, 0, 10, 10) + sprite(12, 4, 14, 14) + on(8, "sprite", ":setdepth(int)", {"5"});
  run(scene + render());
  EXPECT_EQ(pixel(12, 12), kRed) << "depth 5 sorts after depth 0";
  EXPECT_EQ(pickAt(12, 12).first, h.global(8));
  run(scene + appCall("autosort2d(boolean)", {"0"}) + render());
  EXPECT_EQ(pixel(12, 12), kLime) << "without autosort the order of show stands";
  run(scene + on(8, "sprite", ":setdepth(int)", {"-3"}) + appCall("autosort2d(boolean)", {"-1"}) + render());
  EXPECT_EQ(pixel(12, 12), kRed) << "a negative sign sorts descending";
}

// gxrender() without an argument skips the hidden sprite; the next test shows gxrender(entity)
// draws it anyway.
TEST_F(EntityTest, RenderingOneEntityDrawsItEvenWhenHidden) {
  run(open2d() + colourTexture(0, "red", 4, 4) + sprite(4, 0, 10, 10) + on(4, "sprite", ":hide()") + render());
  EXPECT_EQ(pixel(10, 10), kBlack) << "hidden: not in the list";
}

TEST_F(EntityTest, RenderingOneEntityDrawsItEvenWhenHidden2) {
  run(open2d() + colourTexture(0, "red", 4, 4) + sprite(4, 0, 10, 10) + on(4, "sprite", ":hide()") +
      " glob 4\n lda\n pusha\n prog\n sncall %app, \"gxrender(entity)\"\n drop 1\n");
  EXPECT_EQ(pixel(10, 10), kRed);
}

// A script entity whose render draws two boxes, the second as node 3; and one whose render raises.
const char* kNodeClasses = R"asm(
.class %nodes entity 0
  .inherit
  .method ":render()" nodes_render
.endclass
.class %bad entity 0
  .inherit
  .method ":render()" bad_render
.endclass
)asm";

// nodes_render draws a rectangle at 0..3, declares node 3, then draws a second at 6..9, so pixels
// of the second pick as node 3. bad_render pushes a matrix and translates by 100 before raising,
// without popping.
std::string nodeRender() {
  return "nodes_render:\n" + appCall("gxrect(int,int,int,int,int)", {"0", "0", "3", "3", "1"}) +
         appCall("gxnode(int)", {"3"}) + appCall("gxrect(int,int,int,int,int)", {"6", "0", "9", "3", "1"}) +
         " ret\nbad_render:\n" + appCall("gxpushmatrix()") + appCall("gxtranslate(float,float,float)", {"100.0", "0.0", "0.0"}) +
         " raise\n ret\n";
}

TEST_F(EntityTest, NodesPickAsTheirOwnLayer) {
  // The entity at (10, 10) puts the first rectangle at 10..13 (node 0) and the second at 16..19
  // (node 3). The gap at x = 14 picks nothing.
  ASSERT_TRUE(load(open2d() + make(0, "%nodes") + on(0, "entity", ":move(int,int)", {"10", "10"}) +
                       on(0, "entity", ":show()") + render() + " end\n" + nodeRender(),
                   kNodeClasses)) << h.error();
  h.run();
  ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
  EXPECT_EQ(pixel(11, 11), 0xFFFFFFFFu);
  EXPECT_EQ(pickAt(11, 11), std::make_pair(h.global(0), 0));
  EXPECT_EQ(pickAt(17, 11), std::make_pair(h.global(0), 3));
  EXPECT_EQ(pickAt(14, 11), std::make_pair(0, 0));
}

TEST_F(EntityTest, ARenderThatRaisesLeavesNoMatrixBehind) {
  // gxrect after the failing render must land at (0, 0). That only holds if the render's pushed
  // matrix and its 100-pixel translate were undone.
  ASSERT_TRUE(load(open2d() + make(0, "%bad") + on(0, "entity", ":show()") + render() +
                       appCall("gxrect(int,int,int,int,int)", {"0", "0", "1", "1", "1"}) + " end\n" + nodeRender(),
                   kNodeClasses)) << h.error();
  h.run();
  EXPECT_FALSE(h.boxes().empty()) << "the raised error is reported";
  // The rectangle after the failed render lands where the program put it, not 100 pixels away.
  EXPECT_EQ(pixel(0, 0), 0xFFFFFFFFu);
}

TEST_F(EntityTest, TransparentPixelsAreNotPicked) {
  // A black texture made fully transparent, with one opaque pixel poked back.
  run(open2d() + make(0, "texture") + on(0, "texture", ":constructor(int,int,int)", {"4", "4", "1"}) +
      on(0, "texture", ":mask(int,int)", {"0", "0"}) + on(0, "texture", ":poke(int,int)", {"5", "0xFF0000FF"}) +
      on(0, "texture", ":refresh()") + sprite(4, 0, 10, 10) + render());
  EXPECT_EQ(pixel(9, 9), kRed);  // image (1, 1) at 10 - 2 + 1
  EXPECT_EQ(pickAt(9, 9).first, h.global(4));
  EXPECT_EQ(pickAt(8, 8).first, 0);
}

TEST_F(EntityTest, SpritesMoveWrapAndCollide) {
  // After two updates at speed 5 the sprite sits at -4 + 5 = 1. movespr accepts speed 15 but
  // raises Error 102 at 16, and that is the only error box.
  run(open2d() + colourTexture(0, "red", 8, 8) + sprite(4, 0, 50, 10) +
      on(4, "sprite", ":movespr(float,float)", {"90.0", "5.0"}) + on(4, "sprite", ":update()") +
      on(4, "sprite", "int:getxpos()") + keep(8) +                       // 55 >= 4 + 48: wraps to -4
      on(4, "sprite", ":update()") + on(4, "sprite", "int:getxpos()") + keep(12) +
      on(4, "sprite", ":movespr(float,float)", {"90.0", "15.0"}) + on(4, "sprite", ":movespr(float,float)", {"90.0", "16.0"}));
  EXPECT_EQ(h.global(8), -4);
  EXPECT_EQ(h.global(12), 1);
  ASSERT_EQ(h.boxes().size(), 1u);
  EXPECT_NE(h.boxes()[0].find("Error 102"), std::string::npos);
}

TEST_F(EntityTest, CollisionsByBoxAndByPixel) {
  // Both sprites are 8 x 8, the first covering 6..13. At bx = 18 the second covers 14..21 and only
  // touches; at 17 it covers 13..20 and shares column 13. hit with a null sprite (0) answers
  // false.
  struct Case {
    int bx, by;
    bool hit, hitex;
  } cases[] = {
      {10, 10, true, true},    // same place
      {18, 10, false, false},  // boxes touch at an edge
      {17, 10, true, true},    // one column shared, opaque on both
      {10, 18, false, false},
  };
  for (const Case& k : cases) {
    run(colourTexture(0, "red", 8, 8) + sprite(4, 0, 10, 10) + sprite(8, 0, k.bx, k.by) +
        on(4, "sprite", "boolean:hit(sprite)", {"g8"}) + keep(12) + on(4, "sprite", "boolean:hitex(sprite)", {"g8"}) +
        keep(16) + on(4, "sprite", "boolean:hit(sprite)", {"0"}) + keep(20));
    EXPECT_EQ(h.global(12), k.hit) << k.bx << "," << k.by;
    EXPECT_EQ(h.global(16), k.hitex) << k.bx << "," << k.by;
    EXPECT_EQ(h.global(20), 0);
  }
  // Boxes that overlap only where one image is transparent: a box, but no pixel, collision.
  run(make(0, "texture") + on(0, "texture", ":constructor(int,int,int)", {"8", "8", "1"}) +
      on(0, "texture", ":mask(int,int)", {"0", "0"}) + on(0, "texture", ":poke(int,int)", {"0", "0xFF0000FF"}) +
      sprite(4, 0, 10, 10) + sprite(8, 0, 16, 16) + on(4, "sprite", "boolean:hit(sprite)", {"g8"}) + keep(12) +
      on(4, "sprite", "boolean:hitex(sprite)", {"g8"}) + keep(16));
  EXPECT_EQ(h.global(12), 1);
  EXPECT_EQ(h.global(16), 0);
}

// Sprites leave texturing on for the next sprite; whatever draws next without a texture must not be
// tinted by theirs (lime under a red texture would come out black).
TEST_F(EntityTest, UntexturedDrawsBetweenAndAfterSpritesKeepTheirColour) {
  // The lime shape from (20, 2) to (27, 7) is drawn between two red sprites. A later gxrect checks
  // immediate drawing after the render.
  const std::string shape = make(12, "shape") +
                            on(12, "shape", ":constructor(int,int,int,int,int)", {"2", "20", "2", "27", "7"}) +
                            on(12, "shape", ":setfillcolor(int)", {"0xFF00FF00"}) + on(12, "shape", ":show()");
  run(open2d() + colourTexture(0, "red", 8, 8) + sprite(4, 0, 10, 10) + shape + sprite(8, 0, 38, 10) + render() +
      appCall("gxink(int)", {"0xFF00FF00"}) + appCall("gxrect(int,int,int,int,int)", {"40", "24", "44", "28", "1"}));
  ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
  EXPECT_EQ(pixel(10, 10), kRed);
  EXPECT_EQ(pixel(24, 5), kLime) << "a shape between two sprites";
  EXPECT_EQ(pixel(38, 10), kRed);
  EXPECT_EQ(pixel(42, 26), kLime) << "immediate drawing after the render";
}

// A chain of 20,000 shown entities, each the child of the one before: drawn without overflowing GL's
// matrix stack or the native one, leaving the stack as it was.
TEST_F(EntityTest, ADeepChainOfChildrenIsDrawnWithinTheStacks) {
  // Children are built straight through the object store, each moved under the previous one and
  // shown. Pending GL errors are drained first, so the check after render2d sees only its own. A
  // modelview stack depth of 1 means every push was popped.
  run(open2d() + colourTexture(0, "red", 8, 8) + sprite(4, 0, 10, 10));
  ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
  ObjectHandle parent = h.global(4);
  for (int i = 0; i < 20000; ++i) {
    const ObjectHandle e = h.rt().objects->create(kClassEntity);
    ASSERT_NE(e, 0u);
    h.rt().objects->moveToParent(e, parent);
    h.rt().objects->show(e);
    parent = e;
  }
  while (glGetError() != GL_NO_ERROR) {
  }
  sceneHooks().render2d(h.rt(), h.rt().program);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(pixel(10, 10), kRed);
}

// Kind 2 spans (2, 2)..(9, 7): white outline at the corner, fill colour inside. Kind 3 must give
// identical pixels, fill 0 leaves the inside dark, kind 1 lights both ends of its line, and kind 5
// is rejected with Error 102.
TEST_F(EntityTest, ShapesDrawTheirKinds) {
  auto shape = [](int kind, const std::string& fill) {
    return make(0, "shape") + on(0, "shape", ":constructor(int,int,int,int,int)", {std::to_string(kind), "2", "2", "9", "7"}) +
           on(0, "shape", ":setfillcolor(int)", {fill}) + on(0, "shape", ":show()");
  };
  run(open2d() + shape(2, "0xFF0000FF") + render());
  const auto kind2 = pixels(0, 0, 48, 32);
  EXPECT_EQ(pixel(2, 2), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(5, 5), kRed);
  run(open2d() + shape(3, "0xFF0000FF") + render());
  EXPECT_EQ(pixels(0, 0, 48, 32), kind2) << "kind 3 draws like kind 2";
  run(open2d() + shape(2, "0") + render());
  EXPECT_EQ(pixel(5, 5), kBlack) << "fill 0 is an outline only";
  run(open2d() + shape(1, "0") + render());
  EXPECT_EQ(pixel(2, 2), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(9, 7), 0xFFFFFFFFu) << "both ends of a line";
  run(open2d() + make(0, "shape") + on(0, "shape", ":constructor(int,int,int,int,int)", {"5", "0", "0", "1", "1"}));
  ASSERT_EQ(h.boxes().size(), 1u);
  EXPECT_NE(h.boxes()[0].find("Error 102"), std::string::npos);
}

TEST_F(EntityTest, EntityFieldsRoundTrip) {
  // Each setter is read back into its own global. Tint comes back exactly, blend 1.5 reads 1.0, an
  // x scale of -2 reads 0, and movedir(90, 10) moves x by 10. getmouseovernode answers -1 when
  // nothing was picked.
  run(make(0, "sprite") + on(0, "sprite", ":constructor(texture)", {"0"}) +
      on(0, "entity", ":tint(int)", {"0x80FF4000"}) + on(0, "entity", "int:gettint()") + keep(4) +
      on(0, "entity", ":blend(float)", {"1.5"}) + on(0, "entity", "float:getblend()") + keepf(8) +
      on(0, "entity", ":scale(float,float)", {"-2.0", "3.0"}) + on(0, "entity", "float:getxscale()") + keepf(12) +
      on(0, "entity", "float:getyscale()") + keepf(16) + on(0, "entity", ":movedir(float,float)", {"90.0", "10.0"}) +
      on(0, "entity", "int:getxpos()") + keep(20) + on(0, "entity", "int:getypos()") + keep(24) +
      on(0, "entity", "int:getmouseovernode()") + keep(28) + on(0, "entity", ":settooltip(string)", {"\"tip\""}) +
      on(0, "entity", "string:gettooltip()") + keep(32) + on(0, "sprite", ":resize(int,int)", {"5", "5"}) +
      on(0, "sprite", "int:getwidth()") + keep(36) + on(0, "entity", ":setdepth(int)", {"7"}) +
      on(0, "entity", "int:getdepth()") + keep(40));
  ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
  EXPECT_EQ(static_cast<uint32_t>(h.global(4)), 0x80FF4000u);
  EXPECT_FLOAT_EQ(h.globalFloat(8), 1.0f);
  EXPECT_FLOAT_EQ(h.globalFloat(12), 0.0f);
  EXPECT_FLOAT_EQ(h.globalFloat(16), 3.0f);
  EXPECT_EQ(h.global(20), 10);
  EXPECT_EQ(h.global(24), -1);  // cos(90 degrees) is a hair above 0 in floating point: y = -6e-16, floor -1
  EXPECT_EQ(h.global(28), -1);
  EXPECT_EQ(h.globalText(32), "tip");
  EXPECT_EQ(h.global(36), 0) << "resize without a texture changes nothing";
  EXPECT_EQ(h.global(40), 7);
}

}  // namespace
}  // namespace vespra::testing

namespace vespra::testing {
namespace {

TEST_F(EntityTest, TintRotationAndScaleApplyToTheWholeEntity) {
  // A 4 x 2 white texture with a red top-left pixel, scaled by 2 and turned by 90 degrees at (20, 20).
  const std::string texture = make(0, "texture") + on(0, "texture", ":constructor(int,int,int)", {"4", "2", "1"}) +
                              on(0, "texture", ":mask(int,int)", {"0", "255"}) +
                              on(0, "texture", ":poke(int,int)", {"1", "0xFFFFFFFF"}) +
                              on(0, "texture", ":poke(int,int)", {"2", "0xFFFFFFFF"}) +
                              on(0, "texture", ":poke(int,int)", {"3", "0xFFFFFFFF"}) +
                              on(0, "texture", ":poke(int,int)", {"4", "0xFFFFFFFF"}) +
                              on(0, "texture", ":poke(int,int)", {"5", "0xFFFFFFFF"}) +
                              on(0, "texture", ":poke(int,int)", {"6", "0xFFFFFFFF"}) +
                              on(0, "texture", ":poke(int,int)", {"7", "0xFFFFFFFF"}) +
                              on(0, "texture", ":poke(int,int)", {"0", "0xFF0000FF"}) + on(0, "texture", ":refresh()");
  // Scale 2 makes 8 x 4 and the quarter turn makes it 4 wide by 8 high. The lit pixels' bounding
  // box is measured to check this.
  run(open2d() + texture + sprite(4, 0, 20, 20) + on(4, "entity", ":scale(float)", {"2.0"}) +
      on(4, "entity", ":rotate(float)", {"90.0"}) + on(4, "entity", ":tint(int)", {"0xFF00FFFF"}) + render());
  ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
  // Scaled: 8 x 4 around (20, 20); turned a quarter clockwise on screen: 4 wide, 8 high.
  const auto lit = litPixels();
  int32_t minX = 99, maxX = -1, minY = 99, maxY = -1;
  for (auto [x, y] : lit) minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
  EXPECT_EQ(maxX - minX + 1, 4);
  EXPECT_EQ(maxY - minY + 1, 8);
  // The red corner (image top-left) turns to the top-right; red under a yellow tint stays red, white turns yellow.
  EXPECT_EQ(pixel(maxX, minY), kRed);
  EXPECT_EQ(pixel(minX, maxY), 0xFF00FFFFu);
}

TEST_F(EntityTest, ASpriteResizedToNothingDrawsNothing) {
  // Resized to 0 x 0 the sprite lights nothing; resized to 3 x 2 it lights exactly 3 * 2 = 6
  // pixels.
  run(open2d() + colourTexture(0, "red", 8, 8) + sprite(4, 0, 20, 20) + on(4, "sprite", ":resize(int,int)", {"0", "0"}) +
      render());
  EXPECT_TRUE(litPixels().empty());
  run(open2d() + colourTexture(0, "red", 8, 8) + sprite(4, 0, 20, 20) + on(4, "sprite", ":resize(int,int)", {"3", "2"}) +
      render());
  EXPECT_EQ(litPixels().size(), 6u);
}

}  // namespace
}  // namespace vespra::testing
