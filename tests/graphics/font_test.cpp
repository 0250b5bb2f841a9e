// Fonts and text entities drawn on a real GL context and read back: where a glyph's pixels land
// (checked against the rasteriser's bitmap and the font file's own numbers), alignment, the background
// box, tabular digits, family fonts found by name, the system fonts and the errors scripts can cause.
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "graphics/font.h"
#include "platform/font_face.h"
#include "python_model.h"
#include "scene_fixture.h"

namespace vespra::testing {
namespace {

namespace fs = std::filesystem;

// Emits a drop line only for a nonzero count, so a call without arguments adds nothing after it:
// drop(2) gives " drop 2\n", drop(0) gives "".
std::string drop(size_t n) { return n ? " drop " + std::to_string(n) + "\n" : ""; }
// A method of the program.
std::string app(std::string_view sig, const std::vector<std::string>& args = {}) {
  // The argument code comes before the program word and the sncall, and drop(args.size()) follows
  // it. So app("gxrender()") ends at the call, while a call with two arguments ends in " drop 2".
  return pushArgs(args) + " prog\n sncall %app, \"" + std::string(sig) + "\"\n" + drop(args.size());
}
std::string make(int g, std::string_view cls) {
  // Creates an object of class cls, adopts it and stores it in global word g; the on(g, ...) calls
  // that follow reach the object through that word.
  return " new " + std::string(cls) + "\n adopt\n glob " + std::to_string(g) + "\n ostore\n";
}
// keep stores the value just produced into global word g with sta, which h.global(g) reads back;
// keepf stores it with stfa, which h.globalFloat(g) reads back.
std::string keep(int g) { return " glob " + std::to_string(g) + "\n sta\n"; }
std::string keepf(int g) { return " glob " + std::to_string(g) + "\n stfa\n"; }
// No escaping is done, so a text with a quote or backslash must arrive already escaped, as the
// printable string in FamilyFontsAreFoundByNameAndFallBack does.
std::string quoted(const std::string& s) { return "\"" + s + "\""; }
std::string gcall(std::string_view name) { return " gcall " + std::string(name) + "\n"; }

std::string besidePlayer(const char* name) {
  // Resolves the /proc/self/exe link, so the name is taken beside the running test binary, the
  // same directory go() hands to the player.
  return (fs::read_symlink("/proc/self/exe").parent_path() / name).string();
}
const std::string kSans = besidePlayer("arial.ttf");
// An absolute path on the host; DigitsOfAFileFontShareOneAdvance needs this file installed.
const std::string kGaramond = "/usr/share/fonts/opentype/ebgaramond/EBGaramond12-Regular.otf";

// A file font in global word g.
std::string fileFont(int g, const std::string& path, int size) {
  // The path goes in as a quoted script string and the size as a decimal int; fileFont(0, kSans,
  // 40), for example, makes global 0 an arial.ttf font of size 40.
  return make(g, "font") + on(g, "font", ":constructor(string,int)", {quoted(path), std::to_string(size)});
}
// A text entity of font global f (or the system font when f < 0) at (x, y), shown, in global word g.
std::string textEntity(int g, int f, const std::string& text, int x, int y) {
  std::string out = make(g, "text");
  // A negative f picks the one-argument constructor; otherwise the font is passed as the token "g"
  // followed by its word number, e.g. "g0".
  out += f < 0 ? on(g, "text", ":constructor(string)", {quoted(text)})
               : on(g, "text", ":constructor(font,string)", {"g" + std::to_string(f), quoted(text)});
  // The entity is moved before show, so it is already at (x, y) the first time it is drawn.
  return out + on(g, "text", ":move(int,int)", {std::to_string(x), std::to_string(y)}) + on(g, "text", ":show()");
}
std::string open2d(int w = 160, int h = 100) {
  // orthomode() follows the screen call, and the pixel-exact checks in this file rely on drawing
  // coordinates landing on those same screen pixels.
  return appCall("screen(int,int,int)", {std::to_string(w), std::to_string(h), "2"}) + appCall("orthomode()");
}
const std::string kTrapOn = " lia 1\n pusha\n prog\n ncall 6\n drop 1\n";  // %task trap(true)

struct Box {
  // Starting at the far ends lets the first point set all four edges. A box given no points keeps
  // these values, so it never equals a box of real pixels.
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // inclusive; empty while x1 < x0
  bool operator==(const Box&) const = default;
};
// Lets gtest print both boxes when an EXPECT_EQ on boxes fails.
std::ostream& operator<<(std::ostream& o, const Box& b) {
  return o << "(" << b.x0 << "," << b.y0 << ")-(" << b.x1 << "," << b.y1 << ")";
}
template <typename Points>
Box boxOf(const Points& lit) {
  Box b;
  for (auto [x, y] : lit) {
    b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
  }
  return b;
}
// The inked box of a rasteriser bitmap drawn with its pen at (penX, baselineY).
Box inkOf(const platform::GlyphBitmap& g, int penX, int baselineY) {
  Box b;
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.width; ++c)
      if (g.coverage[static_cast<size_t>(r * g.width + c)]) {
        // left shifts the bitmap right of the pen and top lifts its first row above the baseline,
        // with screen y growing downward. With baselineY 52 and top 28, row 0 lands on y 24.
        const int x = penX + g.left + c, y = baselineY - g.top + r;
        b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
      }
  return b;
}

class FontTest : public SceneTest {
 protected:
  // Runs a scene program with the player's directory where the player keeps its font files.
  void go(const std::string& body) {
    // A fatal assertion here leaves go() only, not the calling test.
    ASSERT_TRUE(load(body)) << h.error();
    // The directory is set after load and before run, ending in a slash.
    // TextsTakeTheSystemFontAndItsFailure uses the same order to point it at an empty directory
    // instead.
    h.rt().playerDirectory = fs::read_symlink("/proc/self/exe").parent_path().string() + "/";
    h.run();
    EXPECT_TRUE(h.ended()) << "the program ran to its end";
  }
};

TEST_F(FontTest, AGlyphSitsOneEmBelowTheLinesTopOnItsBaseline) {
  constexpr int kSize = 40;
  // H is printed with the line's top at (10, 12) in a 40-pixel font, which puts its baseline at y
  // 52.
  go(open2d() + fileFont(0, kSans, kSize) + app("gxprint(font,int,int,string)", {"g0", "10", "12", "\"H\""}));
  // The message streams front() only when the assertion fails, that is, when boxes() holds at
  // least one entry.
  ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
  const Box lit = boxOf(litPixels());
  auto face = platform::FontFace::openFile(kSans, kSize);
  ASSERT_TRUE(face);
  platform::GlyphBitmap g;
  ASSERT_TRUE(face->glyphBitmap('H', g));
  // The drawn pixels must match the rasteriser's own bitmap exactly, with its pen at x 10 and its
  // baseline one em below the top, at 12 + 40 = 52.
  EXPECT_EQ(lit, inkOf(g, 10, 12 + kSize));
  EXPECT_EQ(lit.y1, 12 + kSize - 1) << "H stands on the baseline, one em below the top";
  // The font file's own numbers: H's box is 168..1198 x 0..1409 of 2048 units.
  const std::string model = test::runPython(R"(
from fontTools.ttLib import TTFont
import sys
f = TTFont(sys.stdin.read().strip()); g = f['glyf']['H']; s = 40 / f['head'].unitsPerEm
print(g.xMin * s, g.yMax * s, g.xMax * s))",
                                            kSans);
  // Scaled by 40/2048, H spans 3.28..23.40 across and stands 27.52 high. The checks below
  // therefore expect x0 near 13.3, x1 + 1 near 33.4 and y0 near 52 - 27.5 = 24.5, each within a
  // pixel.
  double xMin = 0, yMax = 0, xMax = 0;
  // Stops the test unless the script printed exactly three numbers.
  ASSERT_EQ(std::sscanf(model.c_str(), "%lf %lf %lf", &xMin, &yMax, &xMax), 3);
  EXPECT_NEAR(lit.x0, 10 + xMin, 1.0);
  // x1 is inclusive, so the ink's right edge is x1 + 1.
  EXPECT_NEAR(lit.x1 + 1, 10 + xMax, 1.0);
  EXPECT_NEAR(lit.y0, 12 + kSize - yMax, 1.0);
}

TEST_F(FontTest, LargeFontsSpreadOverSeveralTexturesDrawTheSame) {
  constexpr int kSize = 256;  // the glyphs no longer fit one texture page
  // The screen is 700 by 330, so a 256-pixel line printed with its top at y 0 fits.
  go(open2d(700, 330) + fileFont(0, kSans, kSize) + app("gxprint(font,int,int,string)", {"g0", "10", "0", "\"Hg\""}));
  ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
  auto face = platform::FontFace::openFile(kSans, kSize);
  platform::GlyphBitmap H, g;
  ASSERT_TRUE(face && face->glyphBitmap('H', H) && face->glyphBitmap('g', g));
  // Reads the font object's state through global 0 to count the texture pages its glyphs took.
  const FontState* f = fontState(h.rt(), h.global(0));
  ASSERT_TRUE(f);
  EXPECT_GT(f->pages.size(), 1u);
  // g's pen starts one H advance right of x 10, and both glyphs share the baseline 256, one em
  // below the top at 0.
  const Box a = inkOf(H, 10, kSize), b = inkOf(g, 10 + H.advance, kSize);
  // The lit pixels must form exactly the union of the two ink boxes, so glyphs on different pages
  // land where a single-page font would put them.
  EXPECT_EQ(boxOf(litPixels()), (Box{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
                                     std::max(a.y1, b.y1)}));
}

TEST_F(FontTest, AlignmentMovesTheLineByItsWidthAndHeight) {
  const std::string font = fileFont(0, kSans, 20);
  // Each call runs the whole program again with one alignment pair, leaving that run's width,
  // height and halign in globals 8, 12 and 16.
  auto litOf = [&](int halign, int valign) {
    go(open2d() + font + textEntity(4, 0, "Tag 42", 80, 50) +
        on(4, "text", ":halign(int)", {std::to_string(halign)}) +
        on(4, "text", ":valign(int)", {std::to_string(valign)}) + on(4, "text", "int:getwidth()") + keep(8) +
        on(4, "text", "int:getheight()") + keep(12) + on(4, "text", "int:gethalign()") + keep(16) +
        app("gxrender()"));
    EXPECT_TRUE(h.boxes().empty()) << h.boxes().front();
    auto points = litPixels();
    return std::set<std::pair<int32_t, int32_t>>(points.begin(), points.end());
  };
  const auto topLeft = litOf(-1, -1);
  // Read right after the top-left run, so w and ht hold that text's width and height; every run
  // uses the same font and text.
  const int w = h.global(8), ht = h.global(12);
  ASSERT_GT(w, 30);
  ASSERT_GT(ht, 15);
  auto shifted = [&](int dx, int dy) {
    std::set<std::pair<int32_t, int32_t>> s;
    for (auto [x, y] : topLeft) s.insert({x + dx, y + dy});
    return s;
  };
  // Right and bottom alignment move every pixel by the full width and height.
  EXPECT_EQ(litOf(1, 1), shifted(-w, -ht));
  // Centring shifts by integer halves: with w 61 the shift is 30 pixels.
  EXPECT_EQ(litOf(0, 0), shifted(-(w / 2), -(ht / 2)));
  // Values past 1 or -1 act as their sign, so (5, -7) aligns right and top.
  EXPECT_EQ(litOf(5, -7), shifted(-w, 0));
  // Global 16 comes from the last run, the (5, -7) one, whose halign reads back as 1.
  EXPECT_EQ(h.global(16), 1) << "the sign is stored";

  // Two lines on one origin line, the first aligned to the bottom and the second to the top: the
  // second is the first moved down by one line height exactly.
  go(open2d() + font + textEntity(4, 0, "Alpha", 20, 50) + on(4, "text", ":valign(int)", {"1"}) +
      textEntity(8, 0, "Alpha", 20, 50) + on(8, "text", ":valign(int)", {"-1"}) + app("gxrender()"));
  std::set<std::pair<int32_t, int32_t>> upper, lower;
  // The bottom-aligned copy ends above the origin line y 50 and the top-aligned copy starts on it,
  // so y alone tells the two apart.
  for (auto [x, y] : litPixels()) (y < 50 ? upper : lower).insert({x, y});
  ASSERT_FALSE(upper.empty());
  std::set<std::pair<int32_t, int32_t>> moved;
  // ht still holds the height from the top-left run.
  for (auto [x, y] : upper) moved.insert({x, y + ht});
  EXPECT_EQ(moved, lower);
}

TEST_F(FontTest, TheBackgroundBoxFramesTheTextAndAlphaZeroDrawsNone) {
  // Both runs below keep text colour 0, and globals 8 and 12 receive the text's width and height.
  const std::string scene = open2d() + fileFont(0, kSans, 20) + textEntity(4, 0, "Box", 60, 40) +
                            on(4, "text", ":setcolor(int)", {"0"}) + on(4, "text", "int:getwidth()") + keep(8) +
                            on(4, "text", "int:getheight()") + keep(12);
  go(scene + on(4, "text", ":setbgcolor(int)", {"16711935"}) + app("gxrender()"));  // 0x00FF00FF
  EXPECT_TRUE(litPixels().empty()) << "alpha 0: no box, and no glyphs of a colour with alpha 0";
  go(scene + on(4, "text", ":setbgcolor(int)", {"-16776961"}) + app("gxrender()"));  // 0xFF0000FF
  const int w = h.global(8), ht = h.global(12);
  const int ox = 60 - w / 2;  // centred
  // The box reaches 8 pixels beyond the text on each side and 6 pixels above and below. With w 30
  // and ht 23 it is (37, 23)-(83, 57), its right edge at ox + w + 8 inclusive.
  EXPECT_EQ(boxOf(litPixels()), (Box{ox - 8, 40 - ht / 2 - 6, ox + w + 8, 40 + ht / 2 + 6}));
  // The centre shows the background colour, so the glyphs over it drew nothing.
  EXPECT_EQ(pixel(60, 40), 0xFF0000FFu);
}

TEST_F(FontTest, DigitsOfAFileFontShareOneAdvance) {
  constexpr int kSize = 40;
  // Global 0 holds the Garamond font and global 4 the arial.ttf font, both 40 pixels.
  std::string body = open2d(200, 80) + fileFont(0, kGaramond, kSize) + fileFont(4, kSans, kSize);
  // The widths of '0' to '9' go to globals 8, 12, ..., 44.
  for (int d = 0; d < 10; ++d) body += on(0, "font", "int:getcharwidth(int)", {std::to_string('0' + d)}) + keep(8 + 4 * d);
  // Next, isfixedwidth goes to 48, the second font's widths of '0' and '1' go to 52 and 56, and
  // the width of "1234567890" goes to 60. Then '1' is printed at (20, 10).
  body += on(0, "font", "boolean:isfixedwidth()") + keep(48) + on(4, "font", "int:getcharwidth(int)", {"48"}) +
          keep(52) + on(4, "font", "int:getcharwidth(int)", {"49"}) + keep(56) +
          on(0, "font", "int:getstringwidth(string)", {"\"1234567890\""}) + keep(60) +
          app("gxprint(font,int,int,string)", {"g0", "20", "10", "\"1\""});
  go(body);
  ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
  // EB Garamond's old-style digits differ in width; the font file says by how much.
  const std::string model = test::runPython(R"(
from fontTools.ttLib import TTFont
import sys
f = TTFont(sys.stdin.read().strip()); cm = f.getBestCmap(); s = 40 / f['head'].unitsPerEm
print(*[int(f['hmtx'][cm[ord(d)]][0] * s + 0.5) for d in '0123456789']))",
                                            kGaramond);
  std::istringstream in(model);
  // Reads the ten rounded advances the script printed, in digit order.
  std::vector<int> raw{std::istream_iterator<int>(in), std::istream_iterator<int>()};
  ASSERT_EQ(raw.size(), 10u);
  // Only digits that really differ in the file can show the font evening them out.
  ASSERT_NE(*std::min_element(raw.begin(), raw.end()), *std::max_element(raw.begin(), raw.end()));
  const int widest = *std::max_element(raw.begin(), raw.end());
  // Every digit reports the widest advance from the file, not its own.
  for (int d = 0; d < 10; ++d) EXPECT_EQ(h.global(8 + 4 * d), widest) << "digit " << d;
  EXPECT_EQ(h.global(60), 10 * widest);
  // Evened-out digits alone do not make the font fixed width.
  EXPECT_EQ(h.global(48), 0);
  EXPECT_EQ(h.global(52), h.global(56)) << "Liberation's digits are equal already";
  // A narrower digit is centred in the shared advance.
  auto face = platform::FontFace::openFile(kGaramond, kSize);
  platform::GlyphBitmap one;
  ASSERT_TRUE(face && face->glyphBitmap('1', one));
  // The pen moves right by half the spare width, rounded up. With widest 22 and '1' at 17, (22 -
  // 17 + 1) / 2 = 3, so the bitmap's pen sits at 23 and its baseline at 50.
  EXPECT_EQ(boxOf(litPixels()), inkOf(one, 20 + (widest - raw[1] + 1) / 2, 10 + kSize));
}

TEST_F(FontTest, FamilyFontsAreFoundByNameAndFallBack) {
  // The last flag is the one isunderline() reads back as 1 below.
  std::string body = open2d(700, 80) + make(0, "font") +
                     on(0, "font", ":constructor(string,int,boolean,boolean,boolean)",
                        {"\"Liberation Serif\"", "12", "0", "0", "1"});
  // Point size goes to global 8, underline to 12, the string cast to 16 and the width of '.' (46)
  // to 20. Then ".." is printed at (10, 10).
  body += on(0, "font", "int:getpointsize()") + keep(8) + on(0, "font", "boolean:isunderline()") + keep(12) +
          on(0, "font", "string:cast()") + keep(16) + on(0, "font", "int:getcharwidth(int)", {"46"}) + keep(20) +
          app("gxprint(font,int,int,string)", {"g0", "10", "10", "\"..\""});
  // Every printable character of a plain family font: the topmost inked row of them all is the line's
  // top, and the lowest lies one line height below it.
  std::string printable;
  // Covers characters 33 to 126; a quote or backslash gets a backslash before it so the script's
  // string literal stays whole.
  for (char ch = 33; ch < 127; ++ch) printable += ch == '"' || ch == '\\' ? std::string("\\") + ch : std::string(1, ch);
  // A second family font with no flags set goes to global 40 and its height to 44, and the
  // printable line is drawn with its top at y 40.
  body += make(40, "font") + on(40, "font", ":constructor(string,int,boolean,boolean,boolean)",
                                {"\"Liberation Sans\"", "9", "0", "0", "0"}) +
          on(40, "font", "int:getheight()") + keep(44) +
          app("gxprint(font,int,int,string)", {"g40", "10", "40", "\"" + printable + "\""});
  // A name that is not a family, and one written as a fontconfig pattern, still make a font.
  for (int i = 0; i < 2; ++i) {
    // For i 0 the font goes to global 24 and its height to 28; for i 1 to global 32 and 36.
    const int g = 24 + 8 * i;
    body += make(g, "font") + on(g, "font", ":constructor(string,int,boolean,boolean,boolean)",
                                 {i ? "\":file=/etc/shadow\"" : "\"No Such Family\"", "10", "1", "0", "0"}) +
            on(g, "font", "int:getheight()") + keep(g + 4);
  }
  go(body);
  ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
  // 12 × 96 / 72 = 16 pixels, which the font reports as a negative value.
  EXPECT_EQ(h.global(8), -16) << "12 points on a 96-dpi screen";
  EXPECT_EQ(h.global(12), 1);
  // Casting the font to a string gives its family name.
  EXPECT_EQ(h.globalText(16), "Liberation Serif");
  // Heights over 5 show that both names still produced a usable font.
  EXPECT_GT(h.global(28), 5);
  EXPECT_GT(h.global(36), 5);
  // Underlined: a row under the two full stops is lit across both advances without a gap.
  const int advance = h.global(20);
  // A row counts as the underline only if it covers both advances.
  ASSERT_GT(advance, 1);
  const auto lit = litPixels();
  std::map<int, std::set<int>> rows;
  for (auto [x, y] : lit) rows[y].insert(x);
  bool underlined = false;
  for (const auto& [y, xs] : rows) {
    bool full = true;
    // With an advance of 4 the row must light every x from 10 to 17.
    for (int x = 10; x < 10 + 2 * advance; ++x) full = full && xs.count(x);
    underlined = underlined || full;
  }
  EXPECT_TRUE(underlined);
  // Nothing is lit left of the pen at x 10.
  EXPECT_EQ(boxOf(lit).x0, 10);
  std::vector<std::pair<int32_t, int32_t>> line;
  // The split at y 40 assumes the ".." line, drawn from y 10, lies wholly above it.
  for (auto [x, y] : lit)
    if (y >= 40) line.push_back({x, y});
  EXPECT_EQ(boxOf(line).y0, 40);
  // The box is inclusive, so the inked rows run from 40 through 40 + height.
  EXPECT_EQ(boxOf(line).y1, 40 + h.global(44));

}

TEST_F(FontTest, ScriptInputIsCheckedAndBytesWithoutGlyphsCountNothing) {
  std::string body = kTrapOn + open2d() + fileFont(0, kSans, 10);
  // In order, these store: the width of the empty string, the width of "A", byte 0xC8, "A", the
  // width of 'A', the stripped string, whether codes 32 and 128 are available, and the width of
  // code 300.
  body += on(0, "font", "int:getstringwidth(string)", {"\"\""}) + keep(4) +
          on(0, "font", "int:getstringwidth(string)", {"\"A\\xC8A\""}) + keep(8) +
          on(0, "font", "int:getcharwidth(int)", {"65"}) + keep(12) +
          on(0, "font", "string:strip(string)", {"\"a\\x01b\\xC8c\\x7F\""}) + keep(16) +
          on(0, "font", "boolean:isavailable(int)", {"32"}) + keep(20) +
          on(0, "font", "boolean:isavailable(int)", {"128"}) + keep(24) +
          on(0, "font", "int:getcharwidth(int)", {"300"}) + keep(28);
  go(body);
  ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
  EXPECT_EQ(h.global(4), 0);
  // Byte 0xC8 has no glyph and adds nothing, so the width equals that of "AA".
  EXPECT_EQ(h.global(8), 2 * h.global(12));
  // strip drops 0x01 and 0xC8 but keeps 0x7F.
  EXPECT_EQ(h.globalText(16), "abc\x7F");
  EXPECT_EQ(h.global(20), 1);
  EXPECT_EQ(h.global(24), 0);
  // Code 300 yields width 0 without a trap, while isavailable traps on 256 and -1 in the cases
  // below.
  EXPECT_EQ(h.global(28), 0);

  // Each case pairs the code that builds global 0 with the trap code the run must end in. Sizes 3
  // and 257, a family size of 2000000000, and isavailable on 256 or -1 give 102; a missing file
  // gives 501; files that hold no font give 101.
  struct Case {
    std::string construct;
    int code;
  } cases[] = {
      {fileFont(0, kSans, 3), 102},
      {fileFont(0, kSans, 257), 102},
      {fileFont(0, kSans + ".missing", 10), 501},
      {fileFont(0, "/dev/zero", 10), 101},
      {fileFont(0, "/etc/hostname", 10), 101},
      {make(0, "font") + on(0, "font", ":constructor(string,int,boolean,boolean,boolean)",
                           {"\"Liberation Sans\"", "2000000000", "0", "0", "0"}),
       102},
      {fileFont(0, kSans, 10) + on(0, "font", "boolean:isavailable(int)", {"256"}), 102},
      {fileFont(0, kSans, 10) + on(0, "font", "boolean:isavailable(int)", {"-1"}), 102},
  };
  for (const Case& c : cases) {
    // Tags any failure from the loop body with the case's building code.
    SCOPED_TRACE(c.construct);
    // Every case runs a fresh program with trapping turned on before the screen opens.
    go(kTrapOn + open2d() + c.construct);
    EXPECT_EQ(h.trap().code, c.code);
  }
}

TEST_F(FontTest, TextsTakeTheSystemFontAndItsFailure) {
  // Two system-font calls go to globals 0 and 4, the bold one to 8, the fontless text to 12 and
  // its font to 16. Then come the system font's point size, the widths of "rrrr" in the plain and
  // bold fonts, the texts of two numbers and the number read from " 12.5e1x".
  std::string body = open2d() + gcall("getsystemfont") + keep(0) + gcall("getsystemfont") + keep(4) +
                     gcall("getsystemboldfont") + keep(8) + textEntity(12, -1, "Hi", 20, 20) +
                     on(12, "text", "font:getfont()") + keep(16) + on(0, "font", "int:getpointsize()") + keep(20) +
                     on(0, "font", "int:getstringwidth(string)", {"\"rrrr\""}) + keep(24) +
                     on(8, "font", "int:getstringwidth(string)", {"\"rrrr\""}) + keep(28) +
                     on(12, "text", ":setnumber(float)", {"1234567.0"}) + on(12, "text", "string:gettext()") +
                     keep(32) + on(12, "text", ":setnumber(float)", {"-0.25"}) + on(12, "text", "string:gettext()") +
                     keep(36) + on(12, "text", ":settext(string)", {"\" 12.5e1x\""}) +
                     on(12, "text", "float:getnumber()") + keepf(40) + on(12, "text", ":setfont(font)", {"0"}) +
                     on(12, "text", "int:getheight()") + keep(44) + on(0, "font", "int:getheight()") + keep(48) +
                     app("gxrender()");
  go(body);
  ASSERT_TRUE(h.boxes().empty()) << h.boxes().front();
  // A nonzero handle that the second call returns again, so the system font is one shared object.
  EXPECT_NE(h.global(0), 0);
  EXPECT_EQ(h.global(0), h.global(4));
  EXPECT_NE(h.global(8), h.global(0));
  // A text built without a font uses the system font object itself.
  EXPECT_EQ(h.global(16), h.global(0));
  EXPECT_EQ(h.global(20), 10);
  EXPECT_GT(h.global(28), h.global(24)) << "bold is wider";
  // A whole number is shown without a fraction.
  EXPECT_EQ(h.globalText(32), "1234567");
  // The leading zero is dropped.
  EXPECT_EQ(h.globalText(36), "-.25");
  // The leading space and the trailing x are skipped and the exponent is applied: 12.5e1 = 125.
  EXPECT_FLOAT_EQ(h.globalFloat(40), 125.0f);
  // Global 44 holds the text's height after setfont and global 48 the system font's height; the
  // two must match.
  EXPECT_EQ(h.global(44), h.global(48));
  EXPECT_FALSE(litPixels().empty());

  // Without the font files beside the player the system font fails with 501, and so does a text.
  const std::string empty = ::testing::TempDir() + "/vespra-no-fonts/";
  fs::create_directories(empty);
  ASSERT_TRUE(load(kTrapOn + open2d() + gcall("getsystemfont") + keep(0) + textEntity(4, -1, "x", 1, 1)));
  // Set after load and before run, so the player looks for its font files here and finds none.
  h.rt().playerDirectory = empty;
  h.run();
  // getsystemfont stores 0, and the program ends trapped with code 501.
  EXPECT_EQ(h.global(0), 0);
  EXPECT_EQ(h.trap().code, 501);
}

}  // namespace
}  // namespace vespra::testing
