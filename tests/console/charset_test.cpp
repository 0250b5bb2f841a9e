// Charsets on real textures: cutting cells, mapping with its errors, painting cells by hand, the
// glyphs they draw, and the system charset and icon set made from the images beside the player.
#include <cstdlib>
#include <filesystem>

#include "console/charset.h"
#include "console_script.h"
#include "core/runtime.h"
#include "graphics/texture.h"

namespace vespra::testing {
namespace {

namespace fs = std::filesystem;

// A charset on a blank w x h texture (texture in global 0, charset in global 4).
std::string charsetOn(int w, int h, int cw, int ch) {
  return make(0, "texture") + on(0, "texture", ":constructor(int,int,int)", {std::to_string(w), std::to_string(h), "1"}) +
         make(4, "charset") +
         on(4, "charset", ":constructor(texture,int,int,int,int)",
            {"g0", std::to_string(cw), std::to_string(ch), std::to_string(cw), std::to_string(ch)});
}

class CharsetTest : public ConsoleTest {
 protected:
  // Looks up the charset state of the object whose handle is in global g; the default of 4 is
  // where charsetOn stores its charset.
  CharsetState* charset(uint32_t g = 4) { return charsetState(h.rt(), static_cast<ObjectHandle>(h.global(g))); }
};

// A 128 x 256 image cut into 8 x 16 cells gives 128/8 = 16 cells per row and 256/16 = 16 rows.
// Cell 65 is in row 65/16 = 4 and column 65%16 = 1, so it sits at x 8, y 64.
TEST_F(CharsetTest, CellsAreCutFromTheTopLeft) {
  go(charsetOn(128, 256, 8, 16) + on(4, "charset", ":mapchar(int,int)", {"65", "65"}));
  ASSERT_TRUE(h.boxes().empty()) << box();
  CharsetState* cs = charset();
  ASSERT_NE(cs, nullptr);
  EXPECT_EQ(cs->cellsPerRow, 16);
  EXPECT_EQ(cs->cellRows, 16);
  GlyphCell cell;
  ASSERT_TRUE(glyphCell(h.rt(), h.global(4), 65, &cell));
  EXPECT_EQ(std::vector<int32_t>({cell.x, cell.y, cell.width, cell.height}), std::vector<int32_t>({8, 64, 8, 16}));
  EXPECT_EQ(cs->cellY[65], 256 - 1 - 64) << "buffer rows count from the bottom";
  EXPECT_EQ(cs->charWidths[65], 8);
  EXPECT_EQ(cs->lineHeight, 16);
  // glyphCell returns false for a character that was never mapped, and the test relies on that.
  EXPECT_FALSE(glyphCell(h.rt(), h.global(4), 66, &cell)) << "an unmapped character has no cell";
}

// Each case maps on a 3 x 4 grid whose cells are numbered 0 to 11. mapall fills characters from 0
// onward into cells from 0 onward until a character is already mapped (Error 101) or the cells run
// out (Error 102). mapchars likewise stops when it passes character 255.
TEST_F(CharsetTest, MappingStopsAtTheFirstError) {
  struct Case {
    const char* name;
    std::string calls;
    const char* error;  // "" for none
    std::vector<int> mapped, unmapped;
  } cases[] = {
      {"mapping twice keeps the first", on(4, "charset", ":mapchar(int,int)", {"65", "3"}) +
           on(4, "charset", ":mapchar(int,int)", {"65", "4"}), "Error 101", {65}, {}},
      {"codes outside 0-255", on(4, "charset", ":mapchar(int,int)", {"256", "0"}) +
           on(4, "charset", ":mapchar(int,int)", {"-1", "0"}), "Error 102", {}, {0, 255}},
      {"cells outside the image", on(4, "charset", ":mapchar(int,int)", {"66", "12"}) +
           on(4, "charset", ":mapchar(int,int)", {"66", "-1"}), "Error 102", {}, {66}},
      {"mapall stops at a mapped character", on(4, "charset", ":mapchar(int,int)", {"10", "0"}) +
           on(4, "charset", ":mapall()"), "Error 101", {0, 9, 10}, {11}},
      {"mapall stops where the cells end", on(4, "charset", ":mapall()"), "Error 102", {0, 11}, {12}},
      {"mapchars past 255", on(4, "charset", ":mapchars(int,int,int)", {"254", "0", "5"}), "Error 102",
           {254, 255}, {0}},
      {"a blank uses up its cell", on(4, "charset", ":mapthesechars(string,int)", {"\"A B\"", "2"}), "", {65, 66}, {32}},
      {"translated characters", on(4, "charset", ":translatechar(int)", {"32"}) +
           on(4, "charset", ":translatechar(int)", {"32"}), "Error 101", {32}, {}},
  };
  // Each case rebuilds the texture and charset with charsetOn and appends its own calls, so every
  // case is checked on a fresh grid.
  for (const Case& k : cases) {
    go(charsetOn(24, 32, 8, 8) + k.calls);  // 3 x 4 = 12 cells
    if (*k.error)
      EXPECT_NE(box().find(k.error), std::string::npos) << k.name << ": " << box();
    else
      EXPECT_TRUE(h.boxes().empty()) << k.name << ": " << box();
    CharsetState* cs = charset();
    ASSERT_NE(cs, nullptr) << k.name;
    for (int c : k.mapped) EXPECT_TRUE(cs->isMapped(c)) << k.name << " " << c;
    for (int c : k.unmapped) EXPECT_FALSE(cs->isMapped(c)) << k.name << " " << c;
  }
  // This repeats the "mapping twice" case and then calls mapthesechars from cell 2. That call
  // meets the A already mapped to cell 3 and stops before it reaches B.
  go(charsetOn(24, 32, 8, 8) + on(4, "charset", ":mapchar(int,int)", {"65", "3"}) +
     on(4, "charset", ":mapchar(int,int)", {"65", "4"}) + on(4, "charset", ":mapthesechars(string,int)", {"\"A B\"", "2"}));
  GlyphCell cell;
  ASSERT_TRUE(glyphCell(h.rt(), h.global(4), 65, &cell));
  // Cell 3 on a grid three cells wide is column 0, row 1, so its corner is (0, 8).
  EXPECT_EQ(std::make_pair(cell.x, cell.y), std::make_pair(0, 8)) << "the first mapping stands";
  EXPECT_FALSE(charset()->isMapped(66)) << "mapthesechars stopped at the mapped A";
  ASSERT_TRUE(glyphCell(h.rt(), h.global(4), 66, &cell) == false);
}

// The cases are a zero cell width, a negative cell height, a cell wider than the image and a cell
// taller than it (17 > 16). The last case passes 0 in place of a texture handle.
TEST_F(CharsetTest, ConstructionRefusesWhatItCannotCut) {
  struct Case {
    std::string make;
    const char* error;
  } cases[] = {
      {charsetOn(16, 16, 0, 8), "Error 102"},
      {charsetOn(16, 16, 8, -8), "Error 102"},
      {charsetOn(16, 16, 32, 8), "Error 102"},  // wider than the image: no cell per row
      {charsetOn(16, 16, 8, 17), "Error 102"},
      {make(4, "charset") + on(4, "charset", ":constructor(texture,int,int,int,int)", {"0", "8", "8", "8", "8"}), "Error 101"},
  };
  for (const Case& k : cases) {
    go(k.make + " glob 4\n lda\n glob 8\n sta\n");
    EXPECT_NE(box().find(k.error), std::string::npos) << box();
    EXPECT_EQ(h.global(8), 0) << "the construction yields null";
  }
}

// Cells painted by hand on an image whose height is not a power of two (rows 40 of a 64-row buffer).
TEST_F(CharsetTest, WriteClearAndScrollPaintTheRightCell) {
  // A 24 x 40 image with 8 x 8 cells is 3 cells wide and 5 rows high. Character 65 is put in cell
  // 4. Palette entries 35 ('#') and 46 ('.') give the colours that write paints for those
  // characters.
  const std::string setUp = charsetOn(24, 40, 8, 8) + on(4, "charset", ":mapchar(int,int)", {"65", "4"}) +
                            on(4, "charset", ":palette(int,int)", {"35", "0xFF0000FF"}) +
                            on(4, "charset", ":palette(int,int)", {"46", "0xFF00FF00"});
  // Only the first row writes without error. Writing row 8 is past the last row of an 8-row cell,
  // character 66 is unmapped, and palette index 256 is out of range. Each error is caught into its
  // own global.
  go(trapOn() + setUp + on(4, "charset", ":write(int,int,string)", {"65", "2", "\"#.#.#.#.####\""}) + caught(8) +
     on(4, "charset", ":write(int,int,string)", {"65", "8", "\"#\""}) + caught(12) +
     on(4, "charset", ":write(int,int,string)", {"66", "0", "\"#\""}) + caught(16) +
     on(4, "charset", ":palette(int,int)", {"256", "0"}) + caught(20));
  EXPECT_EQ(std::vector<int32_t>({errorIn(8), errorIn(12), errorIn(16), errorIn(20)}),
            std::vector<int32_t>({0, 102, 102, 102})) << "row 8 of 8, an unmapped character, palette 256";
  TextureState* t = textureState(h.rt(), h.global(0));
  ASSERT_NE(t, nullptr);
  // Cell 4 is column 1, row 1: x 8..15, y 8..15; its row 2 is image row 10.
  for (int x = 0; x < 24; ++x) {
    // The string has 12 characters but only its first 8 land in the cell: x 16 to 23 keep the
    // blank texture's opaque black, so extra characters do not spill into the next cell.
    const uint32_t want = x < 8 || x > 15 ? 0xFF000000u : (x % 2 == 0 ? 0xFF0000FFu : 0xFF00FF00u);
    EXPECT_EQ(t->image.at(x, 10), want) << "x " << x;
  }
  // Row 9 is the cell's row 1, which the write to row 2 leaves untouched.
  EXPECT_EQ(t->image.at(8, 9), 0xFF000000u);
  EXPECT_TRUE(t->dirty) << "painting waits for refresh";

  // The single '#' starts at (8, 8). Scrolling in direction 4 by 3 moves it to x 11, and scrolling
  // in direction 2 by 1 moves it to y 9.
  go(trapOn() + setUp + on(4, "charset", ":write(int,int,string)", {"65", "0", "\"#.......\""}) +
     on(4, "charset", ":scroll(int,int,int,boolean)", {"65", "4", "3", "1"}) +
     on(4, "charset", ":scroll(int,int,int,boolean)", {"65", "2", "1", "0"}) + caught(8) +
     on(4, "charset", ":scroll(int,int,int,boolean)", {"65", "5", "1", "0"}) + caught(12) +
     on(4, "charset", ":scroll(int,int,int,boolean)", {"65", "1", "0", "0"}) + caught(16));
  EXPECT_EQ(std::vector<int32_t>({errorIn(8), errorIn(12), errorIn(16)}), std::vector<int32_t>({0, 102, 102}))
      << "direction 5 and 0 steps";
  t = textureState(h.rt(), h.global(0));
  EXPECT_EQ(t->image.at(11, 9), 0xFF0000FFu) << "right by 3 with wrap, then down by 1 without";
  // The row the scroll leaves behind holds 0, not the blank texture's opaque black.
  EXPECT_EQ(t->image.at(11, 8), 0u);

  // clear on a mapped cell sets all of that cell's pixels to 0. Clearing an unmapped character or
  // a negative code fails with Error 102.
  go(trapOn() + setUp + on(4, "charset", ":write(int,int,string)", {"65", "0", "\"########\""}) +
     on(4, "charset", ":clear(int)", {"65"}) + caught(8) + on(4, "charset", ":clear(int)", {"66"}) + caught(12) +
     on(4, "charset", ":clear(int)", {"-7"}) + caught(16));
  EXPECT_EQ(std::vector<int32_t>({errorIn(8), errorIn(12), errorIn(16)}), std::vector<int32_t>({0, 102, 102}));
  t = textureState(h.rt(), h.global(0));
  EXPECT_EQ(t->image.at(8, 8), 0u);
  EXPECT_EQ(t->image.at(7, 8), 0xFF000000u) << "the cell to the left is untouched";
}

TEST_F(CharsetTest, SystemCharsetAndIconsComeFromTheImagesBesideThePlayer) {
  // getconsolecharset is called twice, into globals 0 and 4, and getsystemicons once, into global
  // 8. Errors from the first two calls go to globals 12 and 16.
  const std::string calls = trapOn() + " gcall getconsolecharset()\n" + keep(0) + caught(12) +
                            " gcall getconsolecharset()\n" + keep(4) + caught(16) + " gcall getsystemicons()\n" + keep(8);
  go(calls);
  ASSERT_TRUE(h.boxes().empty()) << box();
  ASSERT_NE(h.global(0), 0);
  EXPECT_EQ(h.global(0), h.global(4)) << "one system charset";
  CharsetState* font = charset(0);
  CharsetState* icons = charset(8);
  ASSERT_TRUE(font && icons);
  EXPECT_EQ(std::make_pair(font->cellWidth, font->cellHeight), std::make_pair(8, 16));
  // The system font maps the codes 32 to 255, and nothing below 32.
  EXPECT_FALSE(font->isMapped(31));
  EXPECT_TRUE(font->isMapped(32) && font->isMapped(255));
  EXPECT_TRUE(icons->isMapped(0) && icons->isMapped(255));
  GlyphCell a, icon;
  ASSERT_TRUE(glyphCell(h.rt(), h.global(0), 'A', &a));
  int lit = 0, clear = 0;
  // The A cell is 8 x 16 = 128 pixels. Each pixel must be either opaque white or exactly 0, so the
  // lit and clear counts must add up to 128.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint32_t p = a.texture->image.at(a.x + x, a.y + y);
      // A pixel that is neither white nor 0 is counted in neither tally, which makes the sum fall
      // short of 128.
      p == 0xFFFFFFFFu ? ++lit : p == 0u ? ++clear : 0;
    }
  EXPECT_GT(lit, 10) << "the glyph is white";
  EXPECT_EQ(lit + clear, 128) << "black became transparent";
  ASSERT_TRUE(glyphCell(h.rt(), h.global(8), 0, &icon));
  // The top byte of a pixel is its alpha, so shifting right by 24 reads it.
  EXPECT_EQ(icon.texture->image.at(0, 0) >> 24, 0u) << "the key colour is transparent";
  EXPECT_EQ(icon.texture->image.at(8, 8) >> 24, 255u);

  ASSERT_TRUE(load(calls));
  // The directory is set after loading and before running, so both getconsolecharset calls look in
  // a directory that does not exist. Each fails with Error 501 and leaves global 0 at 0.
  h.rt().playerDirectory = "/nonexistent/";
  h.run();
  EXPECT_EQ(h.global(0), 0);
  EXPECT_EQ(errorIn(12), 501);
  EXPECT_EQ(errorIn(16), 501) << "each call tries again";
}

}  // namespace
}  // namespace vespra::testing
