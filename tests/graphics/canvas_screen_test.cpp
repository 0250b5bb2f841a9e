// A script draws on a texture through the canvas methods, refreshes it and shows it: what reaches the
// screen is what it drew, pixel for pixel.
#include "scene_fixture.h"

namespace vespra::testing {
namespace {

// A call of a texture method on the texture in global word 0; an argument with '.' is a float.
std::string texCall(std::string_view sig, const std::vector<std::string>& args = {}) {
  std::string out;
  for (auto it = args.rbegin(); it != args.rend(); ++it) {
    out += it->find('.') != std::string::npos ? " lfa " + *it + "\n pushfa\n" : " lia " + *it + "\n pusha\n";
  }
  out += " glob 0\n lda\n sncall texture, \"" + std::string(sig) + "\"\n";
  if (!args.empty()) out += " drop " + std::to_string(args.size()) + "\n";
  return out;
}

TEST_F(SceneTest, CanvasDrawingReachesTheScreenAfterRefresh) {
  const std::string program =
      appCall("screen(int,int,int)", {"32", "24", "2"}) + appCall("orthomode()") +
      " new texture\n glob 0\n ostore\n" + texCall(":constructor(int,int,int)", {"16", "12", "1"}) +
      texCall(":cls()") + texCall(":ink(int)", {"0xFF0000FF"}) + texCall(":hline(int,int,int)", {"0", "15", "0"}) +
      texCall(":ink(int)", {"0xFF00FF00"}) + texCall(":vline(int,int,int)", {"0", "1", "11"}) +
      texCall(":ink(int)", {"0xFFFF0000"}) + texCall(":setposition(float,float)", {"8.0", "6.0"}) +
      texCall(":pendown()") + texCall(":setheading(float)", {"90.0"}) + texCall(":goforward(float)", {"5.0"}) +
      texCall(":refresh()") + " lia 11\n pusha\n lia 15\n pusha\n lia 0\n pusha\n lia 0\n pusha\n glob 0\n lda\n"
      " pusha\n prog\n sncall %app, gxtexrect(texture,int,int,int,int)\n drop 5\n";
  run(program);
  ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
  std::vector<std::pair<int32_t, int32_t>> expected;
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 16; ++x)
      if (y == 0 || x == 0 || (y == 6 && x >= 8 && x <= 13)) expected.emplace_back(x, y);
  auto lit = litPixels();
  std::sort(lit.begin(), lit.end(), [](auto a, auto b) { return std::pair{a.second, a.first} < std::pair{b.second, b.first}; });
  EXPECT_EQ(lit, expected);
  EXPECT_EQ(pixel(15, 0), 0xFF0000FFu);
  EXPECT_EQ(pixel(0, 11), 0xFF00FF00u);
  EXPECT_EQ(pixel(13, 6), 0xFFFF0000u);
}

}  // namespace
}  // namespace vespra::testing
