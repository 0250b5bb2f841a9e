// Class `font`: 256 display lists, one per character code, each drawing its glyph as a textured quad
// and advancing the pen; printing a string is one list call per byte. A font is either a face found
// by family name (sized in points, like a desktop font) or a font file (sized in pixels, digits made
// tabular). Charsets derive from it and fill the same state with their own lists.
#pragma once
#include <bitset>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/object_store.h"
#include "core/types.h"

namespace vespra {

struct Runtime;

enum FontKind : int32_t { kFontNotBuilt = 0, kFontFamily = 1, kFontFile = 2, kFontCharset = 3 };

// A glyph's coverage as kept while the font lives (white glyphs: the coverage is the alpha).
struct GlyphImage {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> alpha;
};

struct FontState : NativeState {
  ~FontState() override;  // deletes the lists and glyph textures (GL objects of the shared context)

  int32_t fontKind = kFontNotBuilt;
  bool ready = false;
  StringHandle fontName = 0;  // face name or file path; owned, freed by free
  int32_t fontSize = 0;       // family fonts: minus the pixel height; file fonts: the pixel size
  bool bold = false, italic = false, underline = false;
  uint32_t listBase = 0;  // list listBase + c draws character c; 0 while none are reserved
  bool fixedWidth = false;
  std::bitset<256> available;
  int32_t charWidths[256] = {};
  int32_t lineHeight = 0;
  // The glyph textures: pages that the glyphs are packed into. With one page drawText binds it
  // once and the lists do not bind; with more each list binds its own page.
  std::vector<uint32_t> pages;
  GlyphImage glyphPixels[256];
  // What each list draws, for fonts whose glyphs share one page: drawText then sends a whole line as
  // one batch of quads instead of a list call per byte (the same pixels, far fewer draw calls).
  // Empty for fonts whose lists are their only record (charsets).
  struct GlyphQuad {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0, s0 = 0, t0 = 0, s1 = 0, t1 = 0;
    bool drawn = false;
  };
  std::vector<GlyphQuad> quads;

  // Reserves the 256 lists (false when GL gives none).
  bool reserveLists();
  // Deletes the lists and textures; the font is no longer ready.
  void releaseGl();
};

// The font state of a font, a charset or a script class derived from them; null otherwise.
FontState* fontState(Runtime& rt, ObjectHandle font);

// Drawing with the current colour, (x, y) the top-left of the line; nothing for an empty text.
void drawText(const FontState& f, int32_t x, int32_t y, std::string_view text);
void drawChar(const FontState& f, int32_t x, int32_t y, int32_t code);
int32_t measureText(const FontState& f, std::string_view text);  // sum of charWidths over the bytes
inline int32_t glyphWidth(const FontState& f, int32_t code) {
  return code >= 0 && code <= 255 ? f.charWidths[code] : 0;
}
inline int32_t fontLineHeight(const FontState& f) { return f.lineHeight; }

// The system fonts ("arial.ttf" and "arial bold.ttf" beside the player at size 10), made on first use
// and owned by the player (no reference is added for the caller). 0 when they cannot be made: the
// constructor's error is then pending.
ObjectHandle systemFont(Runtime& rt);
ObjectHandle systemBoldFont(Runtime& rt);

}  // namespace vespra
