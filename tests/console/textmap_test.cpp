// Text maps and layers as scripts use them: the methods and their errors, drawing with the system
// charset checked pixel by pixel against font.bmp, line input fed key messages through the window
// procedure, and layers that show a text map or a texture.
#include <cstdlib>
#include <filesystem>

#include "console/charset.h"
#include "console/textmap.h"
#include "console_script.h"
#include "core/input.h"
#include "core/messages.h"
#include "core/runtime.h"
#include "graphics/texture.h"

namespace vespra::testing {
namespace {

namespace fs = std::filesystem;

class TextmapTest : public ConsoleTest {
 protected:
  TextmapState* map(uint32_t g) { return textmapState(h.rt(), static_cast<ObjectHandle>(h.global(g))); }
  std::string row(uint32_t g, int r) {
    TextmapState* t = map(g);
    std::string s = t ? t->rowText(r) : "<none>";
    return s.erase(s.find_last_not_of(' ') + 1);
  }
};

// Script that creates a text map into global word g and runs its (columns, rows) constructor on
// it.
std::string textmap(int g, int columns, int rows) {
  return make(g, "textmap") + on(g, "textmap", ":constructor(int,int)", {std::to_string(columns), std::to_string(rows)});
}

// Trace: the float prints as "1E+7", then " " and "-42" follow on row 0; poke(0, 321) stores 321 -
// 256 = 65, 'A', over the '1'; the six calls between keep(12) and keep(40) each fail and are
// trapped into globals 16 to 36.
TEST_F(TextmapTest, MethodsPrintReadAndRefuse) {
  go(trapOn() + textmap(0, 16, 4) + on(0, "textmap", ":print(float)", {"10000000.0"}) +
     on(0, "textmap", ":print(string)", {"\" \""}) + on(0, "textmap", ":println(int)", {"-42"}) +
     on(0, "textmap", ":printat(int,int,float)", {"3", "1", "0.5"}) + on(0, "textmap", ":printchar(int)", {"33"}) +
     on(0, "textmap", ":poke(int,int)", {"0", "321"}) + on(0, "textmap", "int:peek(int)", {"1"}) + keep(4) +
     on(0, "textmap", "int:getcursorx()") + keep(8) + on(0, "textmap", "int:getwidth()") + keep(12) +
     on(0, "textmap", ":printchar(int)", {"256"}) + caught(16) + on(0, "textmap", "int:peek(int)", {"64"}) + caught(20) +
     on(0, "textmap", "int:peek(int)", {"-1"}) + caught(24) + on(0, "textmap", ":poke(int,int)", {"2147483647", "0"}) +
     caught(28) + on(0, "textmap", ":scroll(int,int,boolean)", {"5", "1", "0"}) + caught(32) +
     on(0, "textmap", ":scroll(int,int,int,int,int,int,boolean)", {"1", "1", "0", "0", "16", "3", "0"}) + caught(36) +
     on(0, "textmap", "boolean:iscursorvisible()") + keep(40) + on(0, "textmap", ":showcursor()") +
     on(0, "textmap", "boolean:iscursorvisible()") + keep(44));
  ASSERT_TRUE(h.boxes().empty()) << box();
  EXPECT_EQ(row(0, 0), "AE+7 -42") << "poke stores the low byte; floats in 7 digits";
  // printat writes ".5" from column 3 of row 1 and printchar continues at column 5 with '!', which
  // leaves the cursor at column 6 for getcursorx.
  EXPECT_EQ(row(0, 1), "   .5!");
  EXPECT_EQ(h.global(4), 'E');
  EXPECT_EQ(h.global(8), 6);
  EXPECT_EQ(h.global(12), 16);
  // peek(64) is one past the 64 cells of 16 x 4, peek(-1) is before the first, and the
  // seven-argument scroll names column 16 on a map whose last column is 15.
  for (uint32_t g : {16u, 20u, 24u, 28u, 32u, 36u}) EXPECT_EQ(errorIn(g), 102) << "global " << g;
  EXPECT_EQ(h.global(40), 0);
  EXPECT_EQ(h.global(44), 1);

  // Sizes of 1 or 257 columns, 0 rows, or a negative column count all fail in the constructor with
  // code 102, while 256 columns work in AFullRowOf256Columns.
  for (auto [columns, rows] : {std::pair{1, 5}, {257, 2}, {2, 0}, {-3, 4}}) {
    go(trapOn() + textmap(0, columns, rows) + caught(4) + " glob 0\n lda\n glob 8\n sta\n");
    EXPECT_EQ(errorIn(4), 102) << columns << " x " << rows;
  }
}

// getcharset on a new map returns the same handle as getconsolecharset, and after setcharset it
// returns the charset built on the 64 x 64 texture.
TEST_F(TextmapTest, TheCharsetIsTheSystemOneUntilChanged) {
  go(textmap(0, 4, 2) + on(0, "textmap", "charset:getcharset()") + keep(4) + " gcall getconsolecharset()\n" + keep(8) +
     make(12, "texture") + on(12, "texture", ":constructor(int,int,int)", {"64", "64", "1"}) + make(16, "charset") +
     on(16, "charset", ":constructor(texture,int,int,int,int)", {"g12", "16", "32", "16", "32"}) +
     on(0, "textmap", ":setcharset(charset)", {"g16"}) + on(0, "textmap", "charset:getcharset()") + keep(20));
  ASSERT_TRUE(h.boxes().empty()) << box();
  EXPECT_NE(h.global(4), 0);
  EXPECT_EQ(h.global(4), h.global(8));
  EXPECT_EQ(h.global(20), h.global(16));
  EXPECT_EQ(map(0)->cellWidth, 8) << "the cells keep their size";
}

// A red "A" on a blue highlight at the top-left cell of a 4 x 2 map centred at (16, 16): every pixel
// of the 8 x 16 cell is the ink where font.bmp's glyph is lit and the highlight elsewhere.
TEST_F(TextmapTest, CellsDrawTheirGlyphsInkAndHighlight) {
  // The 4 x 2 map of 8 x 16 cells is 32 x 32 pixels; moving its centre to (16, 16) puts its
  // top-left corner on screen pixel (0, 0), so cell (0, 0) lands on pixels x 0..7, y 0..15.
  go(open2d() + textmap(0, 4, 2) + on(0, "textmap", ":ink(int)", {"0xFF0000FF"}) +
     on(0, "textmap", ":highlight(int)", {"0xFFFF0000"}) + on(0, "textmap", ":print(string)", {"\"A\""}) +
     on(0, "textmap", ":highlight(int)", {"0"}) + on(0, "textmap", ":ink(int)", {"0xFF00FF00"}) +
     on(0, "textmap", ":printat(int,int,string)", {"2", "1", "\"A\""}) + on(0, "textmap", ":move(int,int)", {"16", "16"}) +
     on(0, "textmap", ":show()") + render() + " gcall getconsolecharset()\n" + keep(4));
  ASSERT_TRUE(h.boxes().empty()) << box();
  // glyphCell gives the texture holding 'A' in the system charset and the glyph's top-left corner
  // in it, so each screen pixel can be matched to its glyph pixel.
  GlyphCell a;
  ASSERT_TRUE(glyphCell(h.rt(), h.global(4), 'A', &a));
  int lit = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      // A glyph pixel counts as lit when its top byte, the alpha, is nonzero.
      const bool inked = a.texture->image.at(a.x + x, a.y + y) >> 24;
      lit += inked;
      EXPECT_EQ(pixel(x, y), inked ? 0xFF0000FFu : 0xFFFF0000u) << x << "," << y;
      // Cell 2 of row 1 (x 16..23, y 16..31): green ink, no highlight.
      EXPECT_EQ(pixel(16 + x, 16 + y), inked ? 0xFF00FF00u : 0xFF000000u) << x << "," << y;
    }
  // Without this, a glyph that drew nothing would still pass the loop, since every pixel would
  // then be expected to show the highlight.
  EXPECT_GT(lit, 10);
  // Pixel (8, 0) is the first of the second cell in row 0, which was never printed and shows the
  // cleared screen colour 0xFF000000.
  EXPECT_EQ(pixel(8, 0), 0xFF000000u) << "the second cell has no highlight";
}

TEST_F(TextmapTest, AFullRowOf256Columns) {
  // 256 columns of 8 pixels are 2048 pixels, the screen's full width; centring the 2048 x 32 map
  // at (1024, 16) starts it at x 0, y 0.
  go(open2d(2048, 40) + textmap(0, 256, 2) + on(0, "textmap", ":print(string)", {"\"" + std::string(256, '#') + "\""}) +
     on(0, "textmap", ":move(int,int)", {"1024", "16"}) + on(0, "textmap", ":show()") + render());
  ASSERT_TRUE(h.boxes().empty()) << box();
  EXPECT_EQ(row(0, 0), std::string(256, '#'));
  int cellsLit = 0;
  const std::vector<uint32_t> rowPixels = pixels(0, 0, 2048, 16);
  // rowPixels is row-major with 2048 pixels per line, so cell c's pixel (x, y) is at y * 2048 + c
  // * 8 + x; a cell counts as drawn when any of its pixels is 0xFFFFFFFF, the ink the '#' is drawn
  // in.
  for (int c = 0; c < 256; ++c) {
    bool any = false;
    for (int y = 0; y < 16 && !any; ++y)
      for (int x = 0; x < 8 && !any; ++x) any = rowPixels[static_cast<size_t>(y) * 2048 + c * 8 + x] == 0xFFFFFFFFu;
    cellsLit += any;
  }
  // All 256 cells being lit shows that the last column, x 2040..2047, is drawn as well.
  EXPECT_EQ(cellsLit, 256);
}

// Key presses go through the window procedure to the focus object, as typed keys do.
TEST_F(TextmapTest, LineInputFromKeyMessages) {
  ASSERT_TRUE(load(textmap(0, 20, 3) + on(0, "textmap", ":print(string)", {"\"? \""})));
  h.rt().playerDirectory = playerDir();
  h.run();
  ASSERT_TRUE(h.boxes().empty()) << box();
  Runtime& rt = h.rt();
  TextmapState* t = map(0);
  ASSERT_NE(t, nullptr);
  std::string line;
  // Opens a numeric input before any key arrives, since keys outside an input are ignored.
  ASSERT_FALSE(t->stepInput(true, &line));
  rt.stopFlag = false;  // the main code has ended; messages are delivered as in a frame after it
  // The window procedure sends key presses to the focus object, here the text map.
  rt.focusObject = static_cast<ObjectHandle>(h.global(0));
  // Each press posts key down and key up, wrapped in Shift when asked, then dispatches the queue
  // so the map has handled the key before the next press.
  const auto press = [&rt](int vk, bool shift = false) {
    if (shift) windowProcedure(rt, kWmKeyDown, kVkShift, 0);
    windowProcedure(rt, kWmKeyDown, static_cast<uint64_t>(vk), 0);
    windowProcedure(rt, kWmKeyUp, static_cast<uint64_t>(vk), 0);
    if (shift) windowProcedure(rt, kWmKeyUp, kVkShift, 0);
    dispatchMessageQueue(rt);
  };
  press(0xBD);  // '-'
  press('1');
  press(0xBE);  // '.'
  press('5');
  press(0xBE);  // a second point is refused
  press('X');   // letters too
  press(0x08);  // backspace
  press('7');
  // '-', '1', '.' and '5' are taken, the second '.' and 'X' are refused, and backspace drops the
  // '5' before '7' is typed, giving "-1.7".
  EXPECT_EQ(t->inputText, "-1.7");
  EXPECT_FALSE(t->stepInput(true, &line));
  // Enter finishes the input, and the next stepInput returns the line.
  press(0x0D);
  ASSERT_TRUE(t->stepInput(true, &line));
  EXPECT_EQ(line, "-1.7");
  EXPECT_EQ(row(0, 0), "? -1.7");
  EXPECT_EQ(t->cursorY, 1);
  press('A');
  EXPECT_EQ(row(0, 1), "") << "keys outside an input are not typed";
}

TEST_F(TextmapTest, TextLayersForwardToTheirTextMap) {
  // The layer is 10 x 2: "hello" fills row 0, "42" goes to columns 2 and 3 of row 1 (cursor at 4),
  // and scrolling left by 1 with wrap gives "ello     h" and " 42 ".
  go(trapOn() + make(0, "textlayer") + on(0, "textlayer", ":constructor(int,int)", {"10", "2"}) +
     on(0, "textlayer", ":println(string)", {"\"hello\""}) + on(0, "textlayer", ":printat(int,int,int)", {"2", "1", "42"}) +
     on(0, "textlayer", "int:getwidth()") + keep(4) + on(0, "textlayer", "int:getcursorx()") + keep(8) +
     on(0, "textlayer", ":scroll(int,int,boolean)", {"3", "1", "1"}) + textmap(12, 4, 2) + make(16, "textlayer") +
     on(16, "textlayer", ":constructor(textmap)", {"g12"}) + on(16, "textlayer", ":print(string)", {"\"ok\""}) +
     make(20, "textlayer") + on(20, "textlayer", ":constructor(textmap)", {"0"}) + caught(24) + make(28, "textlayer") +
     on(28, "textlayer", ":constructor(int,int)", {"300", "2"}) + caught(32));
  ASSERT_TRUE(h.boxes().empty()) << box();
  const auto* layer = h.rt().objects->find(static_cast<ObjectHandle>(h.global(0)));
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(h.global(4), 10);
  EXPECT_EQ(h.global(8), 4);
  EXPECT_EQ(row(12, 0), "ok");
  // A layer built on handle 0 fails with 303, while 300 columns fail with 102 like the text map's
  // own size check.
  EXPECT_EQ(errorIn(24), 303);
  EXPECT_EQ(errorIn(32), 102);
  // The layer's own map: find it as the layer's wrapped object through its rows.
  bool found = false;
  // The layer's own text map is held in no global, so handles 1 to 63 are scanned; the only other
  // map has 4 columns, so 10 columns picks the layer's.
  for (uint32_t hnd = 1; hnd < 64 && !found; ++hnd)
    if (TextmapState* t = textmapState(h.rt(), hnd); t && t->columns == 10)
      found = t->rowText(0) == "ello     h" && t->rowText(1).substr(0, 4) == " 42 ";
  EXPECT_TRUE(found) << "printing and scrolling reached the layer's text map";
}

// A bitmap layer covers every pixel of its image (no seam at the right or bottom edge).
TEST_F(TextmapTest, BitmapLayersDrawTheWholeImage) {
  const std::string file = (fs::temp_directory_path() / "vespra-layer-red-4x4.png").string();
  // The 4 x 4 red PNG is made by ImageMagick at /usr/bin/convert, so the test needs that program.
  ASSERT_EQ(std::system(("/usr/bin/convert -size 4x4 xc:red PNG32:" + file).c_str()), 0);
  go(open2d() + make(0, "bitmaplayer") + on(0, "bitmaplayer", ":constructor(string,int)", {"\"" + file + "\"", "1"}) +
     on(0, "bitmaplayer", ":move(int,int)", {"10", "10"}) + on(0, "bitmaplayer", ":show()") +
     on(0, "bitmaplayer", "int:getwidth()") + keep(4) + make(8, "texture") +
     on(8, "texture", ":constructor(int,int,int)", {"8", "8", "1"}) + make(12, "bitmaplayer") +
     on(12, "bitmaplayer", ":constructor(texture)", {"g8"}) + make(16, "bitmaplayer") +
     on(16, "bitmaplayer", ":constructor(int,int,int)", {"6", "3", "1"}) + render());
  ASSERT_TRUE(h.boxes().empty()) << box();
  EXPECT_EQ(h.global(4), 4);
  // The 4 x 4 layer centred at (10, 10) covers pixels 8 to 11 on both axes; the two-pixel band
  // checked around it must stay black.
  for (int y = 6; y <= 13; ++y)
    for (int x = 6; x <= 13; ++x) {
      const bool inside = x >= 8 && x <= 11 && y >= 8 && y <= 11;
      EXPECT_EQ(pixel(x, y), inside ? 0xFF0000FFu : 0xFF000000u) << x << "," << y;
    }
  EXPECT_FALSE(textureState(h.rt(), h.global(8))->autoRefresh) << "a wrapped texture keeps its refresh setting";
  bool blankFound = false;
  // The 6 x 3 texture made by the blank-layer constructor is found by scanning handles, as no
  // global holds it.
  for (uint32_t hnd = 1; hnd < 64; ++hnd)
    if (TextureState* t = textureState(h.rt(), hnd); t && t->width() == 6 && t->height() == 3) {
      blankFound = true;
      EXPECT_TRUE(t->autoRefresh);
      EXPECT_EQ(t->image.at(5, 2), 0u) << "cleared";
    }
  EXPECT_TRUE(blankFound);
}

// Drawing on a bitmap layer reaches its texture: a dot plotted and scrolled two pixels right, and a
// glyph of the system charset drawn as text.
TEST_F(TextmapTest, BitmapLayersForwardToTheCanvas) {
  // After plotting red at (0, 0), the scroll in direction 4 by 2 steps without wrap moves the dot
  // to (2, 0) and brings a zero pixel into (0, 0).
  go(make(0, "bitmaplayer") + on(0, "bitmaplayer", ":constructor(int,int,int)", {"16", "16", "1"}) +
     on(0, "bitmaplayer", ":ink(int)", {"0xFF0000FF"}) + on(0, "bitmaplayer", ":plot(int,int)", {"0", "0"}) +
     on(0, "bitmaplayer", ":scroll(int,int,boolean)", {"4", "2", "0"}) + on(0, "bitmaplayer", "int:point(int,int)", {"2", "0"}) +
     keep(4) + on(0, "bitmaplayer", "int:point(int,int)", {"0", "0"}) + keep(8) + " gcall getconsolecharset()\n" + keep(12) +
     on(0, "bitmaplayer", ":ink(int)", {"-1"}) + on(0, "bitmaplayer", ":drawtext(charset,int,int,string)", {"g12", "8", "0", "\"A\""}));
  ASSERT_TRUE(h.boxes().empty()) << box();
  EXPECT_EQ(static_cast<uint32_t>(h.global(4)), 0xFF0000FFu);
  EXPECT_EQ(h.global(8), 0);
  GlyphCell a;
  ASSERT_TRUE(glyphCell(h.rt(), h.global(12), 'A', &a));
  TextureState* canvas = nullptr;
  for (uint32_t hnd = 1; hnd < 64 && !canvas; ++hnd)
    if (TextureState* t = textureState(h.rt(), hnd); t && t->width() == 16 && t->autoRefresh) canvas = t;
  ASSERT_NE(canvas, nullptr);
  // The 8 x 16 block from x 8 holds the drawn 'A': a lit glyph pixel gives 0xFEFEFEFE and an unlit
  // one leaves the canvas at 0.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x)
      // Each channel is glyph x ink / 256: white on white gives 254.
      EXPECT_EQ(canvas->image.at(8 + x, y), a.texture->image.at(a.x + x, a.y + y) ? 0xFEFEFEFEu : 0u) << x << "," << y;
}

}  // namespace
}  // namespace vespra::testing
