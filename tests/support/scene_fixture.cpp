/*
 * Builds assembly text for calling methods from scene tests and provides the SceneTest fixture
 * that loads and runs such text as an app program. pushArgs and appCall classify each argument
 * string by its first character or contents and emit push instructions, last argument first, and
 * on and appCall then add the call and a drop of the same count. SceneTest::load wraps the body in
 * a fixed header with 256 bytes of globals and an appended end. pixels reads the GL back buffer,
 * which has its origin at the bottom left, and turns the rows around so that callers get a
 * top-left origin.
 */
#include "scene_fixture.h"

#include <GL/gl.h>

#include "graphics/screen.h"
#include "xvfb_display.h"

namespace vespra::testing {

std::string pushArgs(const std::vector<std::string>& args) {
  std::string out;
  // Walking the list in reverse pushes the last argument first, for example {"g8", "1.5"} gives "
  // lfa 1.5\n pushfa\n glob 8\n lda\n pusha\n".
  for (auto it = args.rbegin(); it != args.rend(); ++it) {
    // The tests run in order: a leading 'g' is a global word, then a quoted string, then any '.'
    // makes a float, and anything else is a whole number.
    if (it->front() == 'g')
      out += " glob " + it->substr(1) + "\n lda\n pusha\n";
    else if (it->front() == '"')
      out += " stra " + *it + "\n pusha\n";
    else if (it->find('.') != std::string::npos)
      out += " lfa " + *it + "\n pushfa\n";
    else
      out += " lia " + *it + "\n pusha\n";
  }
  return out;
}

std::string on(int g, std::string_view cls, std::string_view sig, const std::vector<std::string>& args) {
  std::string out = pushArgs(args);
  // The receiver is loaded from global word g after the arguments are pushed, right before the
  // call.
  out += " glob " + std::to_string(g) + "\n lda\n sncall " + std::string(cls) + ", \"" + std::string(sig) + "\"\n";
  // Only the pushed arguments are dropped, one per entry of args, and nothing is emitted when
  // there are none.
  if (!args.empty()) out += " drop " + std::to_string(args.size()) + "\n";
  return out;
}

std::string appCall(std::string_view signature, const std::vector<std::string>& args) {
  std::string out;
  for (auto it = args.rbegin(); it != args.rend(); ++it) {
    const std::string& a = *it;
    // Unlike pushArgs, there is no 'g' form here, an 'e' as well as a '.' makes a float, and an
    // empty argument is checked before front() is read.
    if (!a.empty() && a.front() == '"')
      out += " stra " + a + "\n pusha\n";
    else if (a.find_first_of(".e") != std::string::npos)
      out += " lfa " + a + "\n pushfa\n";
    else
      out += " lia " + a + "\n pusha\n";
  }
  // Where on() loads its receiver from a global word, appCall emits prog before the static call on
  // %app.
  out += " prog\n sncall %app, " + std::string(signature) + "\n";
  if (!args.empty()) out += " drop " + std::to_string(args.size()) + "\n";
  return out;
}

void SceneTest::SetUp() { ASSERT_TRUE(XvfbDisplay::ensure()) << XvfbDisplay::error(); }

// The screen is closed after every test so the next test starts with no screen.
void SceneTest::TearDown() { closeScreen(); }

bool SceneTest::load(const std::string& body, const std::string& classes) {
  // The reset gives each load a fresh runtime, so a second load in one test does not add a program
  // to the old one.
  h.reset();
  return h.load(".kind app\n.name \"scene test\"\n.source \"scene.vss\"\n.globals 256\n" + classes + ".code\n" + body +
                " end\n");
}

void SceneTest::run(const std::string& body, const std::string& classes) {
  ASSERT_TRUE(load(body, classes)) << h.error();
  h.run();
}

std::vector<uint32_t> SceneTest::pixels(int32_t x, int32_t y, int32_t w, int32_t hgt) const {
  // The result is zero-filled and returned as it is when no screen is open or the rectangle is
  // empty.
  std::vector<uint32_t> out(static_cast<size_t>(w) * static_cast<size_t>(hgt), 0);
  if (!screenOpen() || w <= 0 || hgt <= 0) return out;
  const int32_t screenH = screenRecord().screenHeight;
  std::vector<uint32_t> rows(out.size());
  // RGBA rows are 4 * w bytes long, so a pack alignment of 4 adds no padding and rows are packed
  // back to back.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadBuffer(GL_BACK);
  // GL counts rows from the bottom, so a top-left y maps to screenH - y - hgt: with screenH 48, y
  // 4 and hgt 1, row 43 is read.
  glReadPixels(x, screenH - y - hgt, w, hgt, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  // Row r from GL, counted bottom first, is copied to row hgt - 1 - r of the result, so the first
  // row of the result is the top row.
  for (int32_t r = 0; r < hgt; ++r)
    std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(r) * w, w,
                out.begin() + static_cast<std::ptrdiff_t>(hgt - 1 - r) * w);
  return out;
}

uint32_t SceneTest::pixel(int32_t x, int32_t y) const { return pixels(x, y, 1, 1)[0]; }

std::vector<std::pair<int32_t, int32_t>> SceneTest::litPixels(uint32_t background) const {
  std::vector<std::pair<int32_t, int32_t>> lit;
  const int32_t w = screenRecord().screenWidth, hgt = screenRecord().screenHeight;
  // The whole screen is read in one call, and every pixel that differs from the background is
  // listed in row order, top row first.
  const std::vector<uint32_t> all = pixels(0, 0, w, hgt);
  for (int32_t y = 0; y < hgt; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (all[static_cast<size_t>(y) * w + x] != background) lit.emplace_back(x, y);
  return lit;
}

}  // namespace vespra::testing
