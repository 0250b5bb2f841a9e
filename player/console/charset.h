// Class `charset`: a bitmap font cut from the equal cells of a texture. Each character code 0-255 may
// be given one cell (or be "translated": drawn as nothing that still advances the pen). The glyphs are
// display lists like a font's, so a charset prints wherever a font does; text maps, the canvas's text
// and the console draw with it.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "core/object_store.h"
#include "core/types.h"

namespace vespra {

struct Runtime;
struct TextureState;

struct CharsetState : NativeState {
  ~CharsetState() override;

  // The font part: what a font's queries read.
  int32_t fontKind = 3, ready = 1, fixedWidth = 1;
  uint32_t listBase = 0;                // 256 display lists, made when a GL context could be had
  std::array<uint32_t, 8> available{};  // the mapped characters (cells and translated ones)
  std::array<int32_t, 256> charWidths{};
  int32_t lineHeight = 0;

  ObjectHandle cellTexture = 0;  // a counted reference
  int32_t cellBufWidth = 0, cellBufHeight = 0;
  int32_t cellWidth = 0, cellHeight = 0;
  int32_t drawWidth = 0, drawHeight = 0;
  int32_t cellsPerRow = 0, cellRows = 0;
  std::array<uint32_t, 256> palette{};
  std::array<int32_t, 256> cellX{}, cellY{};  // left image column; buffer row (from the bottom) of the top row
  // Native: the cell of each character, -1 for none (unmapped or translated).
  std::array<int32_t, 256> cellOf;
  uint32_t listsTexture = 0;  // the GL texture the lists bind; they are rebuilt when it changes

  CharsetState() { cellOf.fill(-1); }
  bool isMapped(int32_t c) const { return c >= 0 && c < 256 && (available[static_cast<size_t>(c) >> 5] >> (c & 31)) & 1u; }
  int32_t cellCount() const { return cellsPerRow * cellRows; }
};

// The state of a charset object (or of a script class derived from charset); null otherwise.
CharsetState* charsetState(Runtime& rt, ObjectHandle charset);

// Where a character's glyph lies in the charset's texture, in image pixels from the top-left.
struct GlyphCell {
  TextureState* texture = nullptr;
  int32_t x = 0, y = 0, width = 0, height = 0;
};
// False when c has no cell (unmapped, translated, outside 0-255) or the cell no longer lies inside
// the texture's image (the texture was rescaled or reloaded since).
bool glyphCell(Runtime& rt, ObjectHandle charset, int32_t c, GlyphCell* out);

// Draws in 2D, pen at the current origin, with the current colour: the glyph lists of the codes, each
// advancing by drawWidth (unmapped codes draw nothing and do not advance). Texturing must be on with
// the modulate environment; prepareGlyphs first.
void drawGlyphs(const CharsetState& cs, const uint8_t* codes, size_t count);
// Brings the glyph lists up to date with the cell texture (uploading it when it changed and refreshes
// automatically); false when there is nothing to draw with.
bool prepareGlyphs(Runtime& rt, CharsetState& cs);

// Makes a charset object on a texture object, as the charset constructor does (mapping nothing);
// 0 with the error raised when it cannot.
ObjectHandle makeCharset(Runtime& rt, ObjectHandle texture, int32_t cellWidth, int32_t cellHeight, int32_t drawWidth,
                         int32_t drawHeight);

// The system charset and icon set (font.bmp and icons.bmp beside the player), made on first use and
// kept until the program ends. No reference is added; 0 with the error raised when they cannot be made.
ObjectHandle systemCharset(Runtime& rt);
ObjectHandle systemIcons(Runtime& rt);

}  // namespace vespra
