// Textures on the screen: the three 2D draws place the image exactly, the current colour tints it,
// and a buffer change reaches the screen only through refresh or autorefresh.
#include "scene_fixture.h"

namespace vespra::testing {
namespace {

// A call of a texture method on the texture in global word 0.
std::string texCall(std::string_view sig, const std::vector<std::string>& args = {}) {
  std::string out;
  for (auto it = args.rbegin(); it != args.rend(); ++it) out += " lia " + *it + "\n pusha\n";
  out += " glob 0\n lda\n sncall texture, \"" + std::string(sig) + "\"\n";
  if (!args.empty()) out += " drop " + std::to_string(args.size()) + "\n";
  return out;
}

// A %app drawing call whose first argument is the texture in global word 0.
std::string drawCall(std::string_view sig, const std::vector<std::string>& args) {
  std::string out;
  for (auto it = args.rbegin(); it != args.rend(); ++it) out += " lia " + *it + "\n pusha\n";
  out += " glob 0\n lda\n pusha\n prog\n sncall %app, " + std::string(sig) + "\n drop " +
         std::to_string(args.size() + 1) + "\n";
  return out;
}

// A 2 x 2 texture: red, green on top; blue, white below.
std::string quadTexture() {
  return " new texture\n glob 0\n ostore\n" + texCall(":constructor(int,int,int)", {"2", "2", "1"}) +
         texCall(":poke(int,int)", {"0", "0xFF0000FF"}) + texCall(":poke(int,int)", {"1", "0xFF00FF00"}) +
         texCall(":poke(int,int)", {"2", "0xFFFF0000"}) + texCall(":poke(int,int)", {"3", "0xFFFFFFFF"}) +
         texCall(":refresh()");
}

std::string open2d() {
  return appCall("screen(int,int,int)", {"32", "24", "2"}) + appCall("orthomode()");
}

TEST_F(SceneTest, TexRectStretchesTheImageOverTheInclusiveRectangle) {
  run(open2d() + quadTexture() + drawCall("gxtexrect(texture,int,int,int,int)", {"13", "7", "4", "2"}));
  ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
  EXPECT_EQ(pixel(4, 2), 0xFF0000FFu);
  EXPECT_EQ(pixel(8, 4), 0xFF0000FFu);
  EXPECT_EQ(pixel(9, 2), 0xFF00FF00u);
  EXPECT_EQ(pixel(13, 4), 0xFF00FF00u);
  EXPECT_EQ(pixel(4, 5), 0xFFFF0000u);
  EXPECT_EQ(pixel(13, 7), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(14, 7), 0xFF000000u);
  EXPECT_EQ(pixel(13, 8), 0xFF000000u);
  EXPECT_EQ(pixel(3, 2), 0xFF000000u);
}

TEST_F(SceneTest, StampCentresTheImageAndTheColourTintsIt) {
  run(open2d() + quadTexture() + appCall("gxink(int)", {"0xFF00FFFF"}) +
      drawCall("gxstamp(texture,int,int)", {"10", "10"}));
  ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
  EXPECT_EQ(pixel(9, 9), 0xFF0000FFu);   // red stays red under yellow
  EXPECT_EQ(pixel(10, 9), 0xFF00FF00u);  // green stays green
  EXPECT_EQ(pixel(9, 10), 0xFF000000u);  // blue under yellow is black
  EXPECT_EQ(pixel(10, 10), 0xFF00FFFFu); // white becomes yellow
  EXPECT_EQ(litPixels().size(), 3u);
}

TEST_F(SceneTest, BufferChangesReachTheScreenOnlyWhenRefreshed) {
  const std::string poke = texCall(":poke(int,int)", {"0", "0xFFFFFFFF"});
  const std::string draw = drawCall("gxtexrect(texture,int,int,int,int)", {"0", "0", "1", "1"});
  run(open2d() + quadTexture() + poke + draw);
  EXPECT_EQ(pixel(0, 0), 0xFF0000FFu) << "not refreshed: the screen keeps the uploaded image";
}

TEST_F(SceneTest, RefreshUploadsTheBuffer) {
  const std::string poke = texCall(":poke(int,int)", {"0", "0xFFFFFFFF"});
  const std::string draw = drawCall("gxtexrect(texture,int,int,int,int)", {"0", "0", "1", "1"});
  run(open2d() + quadTexture() + poke + texCall(":refresh()") + draw);
  EXPECT_EQ(pixel(0, 0), 0xFFFFFFFFu);
}

TEST_F(SceneTest, AutorefreshUploadsBeforeEachDraw) {
  const std::string poke = texCall(":poke(int,int)", {"0", "0xFFFFFFFF"});
  const std::string draw = drawCall("gxtexrect(texture,int,int,int,int)", {"0", "0", "1", "1"});
  run(open2d() + quadTexture() + texCall(":autorefresh(boolean)", {"1"}) + poke + draw);
  EXPECT_EQ(pixel(0, 0), 0xFFFFFFFFu);
}

TEST_F(SceneTest, TexQuadMapsTheCornersInOrder) {
  run(open2d() + quadTexture() +
      drawCall("gxtexquad(texture,int,int,int,int,int,int,int,int)", {"0", "0", "8", "0", "8", "8", "0", "8"}));
  ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
  EXPECT_EQ(pixel(1, 1), 0xFF0000FFu);  // corners: top-left, top-right, bottom-right, bottom-left
  EXPECT_EQ(pixel(6, 1), 0xFF00FF00u);
  EXPECT_EQ(pixel(6, 6), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(1, 6), 0xFFFF0000u);
}

}  // namespace
}  // namespace vespra::testing

namespace vespra::testing {
namespace {

TEST_F(SceneTest, ATextureOutlivesItsScreenAndRefreshesOnTheNextOne) {
  const std::string poke = texCall(":poke(int,int)", {"0", "0xFFFFFFFF"});
  const std::string draw = drawCall("gxtexrect(texture,int,int,int,int)", {"0", "0", "1", "1"});
  run(quadTexture() + open2d() + appCall("closescreen()") + open2d() + poke + texCall(":refresh()") + draw +
      drawCall("gxtexrect(texture,int,int,int,int)", {"4", "4", "5", "5"}));
  ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
  EXPECT_EQ(pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(5, 5), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace vespra::testing
