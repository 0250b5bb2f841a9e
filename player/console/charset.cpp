// Class `charset`: construction on a texture, mapping characters to cells, painting cells by hand,
// the glyph display lists, the font queries a charset answers, and the system charset and icon set.
#include "console/charset.h"

#include <algorithm>
#include <string>

#include "console/canvas.h"
#include "console/grid_scroll.h"
#include "core/builtin_classes.h"
#include "core/call_bound.h"
#include "core/native.h"
#include "core/pending_error.h"
#include "core/runtime.h"
#include "graphics/gl.h"
#include "graphics/screen.h"
#include "graphics/texture.h"

namespace vespra {

// The 256 display lists are deleted only when a GL context can be ensured; without one they are
// left as they are.
CharsetState::~CharsetState() {
  if (listBase && ensureGl()) glDeleteLists(listBase, 256);
}

// Answers null for a handle whose record carries no CharsetState, which is how the handlers tell a
// charset from any other object.
CharsetState* charsetState(Runtime& rt, ObjectHandle charset) { return rt.objects->nativeAs<CharsetState>(charset); }

namespace {

bool inCodeRange(int32_t c) { return c >= 0 && c <= 255; }

// Answers null when there is no cell texture handle, when the handle has no texture state, or when
// the texture has no pixel buffer. All cell lookups and painting go through it.
TextureState* cellTextureOf(Runtime& rt, const CharsetState& cs) {
  TextureState* t = cs.cellTexture ? textureState(rt, cs.cellTexture) : nullptr;
  return t && t->hasBuffer() ? t : nullptr;
}

// The image rectangle of cell n; false when it does not lie wholly inside the texture's image now.
bool cellRect(Runtime& rt, const CharsetState& cs, int32_t n, TextureState** texture, int32_t* x, int32_t* y) {
  TextureState* t = cellTextureOf(rt, cs);
  if (!t || n < 0 || n >= cs.cellCount()) return false;
  // Cells are numbered row by row from the image's top-left. With 8x16 cells and 16 cells per row,
  // cell 33 starts at x0 = (33 % 16) * 8 = 8 and y0 = (33 / 16) * 16 = 32. The sums are 64-bit so
  // they cannot overflow.
  const int64_t x0 = int64_t{n % cs.cellsPerRow} * cs.cellWidth, y0 = int64_t{n / cs.cellsPerRow} * cs.cellHeight;
  // The check uses the texture's current size, not the size seen at setUp, so a cell that no
  // longer fits in a changed image is refused.
  if (x0 + cs.cellWidth > t->width() || y0 + cs.cellHeight > t->height()) return false;
  *texture = t;
  *x = static_cast<int32_t>(x0);
  *y = static_cast<int32_t>(y0);
  return true;
}

// Marks the code in a bitmap of 32 codes per word: code 70 sets bit 6 of word 2.
void markAvailable(CharsetState& cs, int32_t c) { cs.available[static_cast<size_t>(c) >> 5] |= 1u << (c & 31); }

// Compiles the list of character c from its current cell (or as a bare advance when it has none).
void compileList(Runtime& rt, CharsetState& cs, int32_t c, uint32_t textureId) {
  // Without lists (no GL context when the charset was set up) there is nothing to compile.
  if (!cs.listBase) return;
  glNewList(cs.listBase + static_cast<uint32_t>(c), GL_COMPILE);
  TextureState* t = nullptr;
  int32_t x = 0, y = 0;
  // A character whose cell cannot be cut, or that was translated (cell -1), gets a list that only
  // advances the pen.
  if (cs.cellOf[static_cast<size_t>(c)] >= 0 && textureId && cellRect(rt, cs, cs.cellOf[static_cast<size_t>(c)], &t, &x, &y)) {
    // The texture coordinates are fractions of the buffer's size. With x = 8, a cell width of 8
    // and a buffer width of 128, s runs from 0.0625 to 0.125.
    const float bw = static_cast<float>(t->image.bufWidth), bh = static_cast<float>(t->image.bufHeight);
    const float s0 = static_cast<float>(x) / bw, s1 = static_cast<float>(x + cs.cellWidth) / bw;
    // Buffer rows run bottom-up: the cell's top image row is the higher texture coordinate.
    const float tTop = static_cast<float>(t->height() - y) / bh;
    const float tBottom = static_cast<float>(t->height() - y - cs.cellHeight) / bh;
    // The quad uses the draw size, so cells are scaled when the draw size differs from the cell
    // size.
    const float w = static_cast<float>(cs.drawWidth), h = static_cast<float>(cs.drawHeight);
    glBindTexture(GL_TEXTURE_2D, textureId);
    glBegin(GL_QUADS);
    glTexCoord2f(s0, tTop);
    glVertex2f(0, 0);
    glTexCoord2f(s1, tTop);
    glVertex2f(w, 0);
    glTexCoord2f(s1, tBottom);
    glVertex2f(w, h);
    glTexCoord2f(s0, tBottom);
    glVertex2f(0, h);
    glEnd();
  }
  // Every list ends by moving the origin right by drawWidth, so calling the lists for a string
  // lays the glyphs side by side.
  glTranslatef(static_cast<float>(cs.drawWidth), 0, 0);
  glEndList();
}

// Gives character c cell n (or none for a translated character); the caller checked both.
void mapTo(Runtime& rt, CharsetState& cs, int32_t c, int32_t n) {
  // A translated character (n = -1) is still marked available and given an advance width, but no
  // cell position.
  markAvailable(cs, c);
  cs.cellOf[static_cast<size_t>(c)] = n;
  // Every mapped character gets the same width, drawWidth, and mapping any character sets the line
  // height to drawHeight.
  cs.charWidths[static_cast<size_t>(c)] = cs.drawWidth;
  cs.lineHeight = cs.drawHeight;
  TextureState* t = nullptr;
  int32_t x = 0, y = 0;
  if (n >= 0 && cellRect(rt, cs, n, &t, &x, &y)) {
    cs.cellX[static_cast<size_t>(c)] = x;
    // cellY is stored as a buffer row counted from the bottom: with an image height of 256 and y =
    // 32, cellY is 223.
    cs.cellY[static_cast<size_t>(c)] = t->height() - 1 - y;
  }
  // Lists already made follow at once; otherwise prepareGlyphs makes them all at the first draw.
  if (cs.listBase && cs.listsTexture && ensureGl()) compileList(rt, cs, c, cs.listsTexture);
}

// Checks for mapping c to cell n: 102 outside the codes or the cells, 101 when c is mapped already.
int32_t mapError(const CharsetState& cs, int32_t c, int32_t n) {
  // The checks run in a fixed order: the code range first, then already mapped (101), then the
  // cell range (102).
  if (!inCodeRange(c)) return kErrIllegalQuantity;
  if (cs.isMapped(c)) return kErrDenied;
  if (n < 0 || n >= cs.cellCount()) return kErrIllegalQuantity;
  return 0;
}

CharsetState* stateOf(NativeCall& c) {
  CharsetState* cs = charsetState(c.rt, c.self);
  if (!cs) c.raise(kErrBadHandle);
  return cs;
}

// After raising the error, the half-built object is released and the construction answers handle
// 0.
int32_t failConstruction(NativeCall& c, int32_t code) {
  c.raise(code);
  c.rt.objects->release(c.self);
  c.returnInt(0);
  return 0;
}

// Sets up the charset part of a record on a texture; 0 or the error code.
int32_t setUp(Runtime& rt, ObjectHandle self, ObjectHandle texture, int32_t cw, int32_t ch, int32_t dw, int32_t dh) {
  TextureState* t = texture ? textureState(rt, texture) : nullptr;
  if (!t || !t->hasBuffer()) return kErrDenied;
  // Cells below one pixel, or larger than the image (no whole cell), cannot be cut.
  if (cw < 1 || ch < 1 || dw < 0 || dh < 0 || cw > t->width() || ch > t->height()) return kErrIllegalQuantity;
  ObjectRecord* r = rt.objects->find(self);
  if (!r) return kErrBadHandle;
  // A record that already carries another kind of native state is refused. An existing
  // CharsetState may be replaced by constructing again.
  if (r->native && !dynamic_cast<CharsetState*>(r->native.get())) return kErrDenied;
  auto cs = std::make_unique<CharsetState>();
  // The charset holds its own reference on the texture, which freeCharset and the next setUp give
  // back.
  rt.objects->addRef(texture);
  cs->cellTexture = texture;
  cs->cellBufWidth = t->image.bufWidth;
  cs->cellBufHeight = t->image.bufHeight;
  cs->cellWidth = cw;
  cs->cellHeight = ch;
  cs->drawWidth = dw;
  cs->drawHeight = dh;
  // Both counts round down: a 100-pixel-wide image with 8-pixel cells has 12 cells per row, and
  // its last 4 columns are never used.
  cs->cellsPerRow = t->width() / cw;
  cs->cellRows = t->height() / ch;
  // Lists are made now only when GL is available; prepareGlyphs makes them at the first draw
  // otherwise.
  if (ensureGl()) cs->listBase = glGenLists(256);
  // The old texture is released only after the new one has been referenced and the new state
  // installed, so passing the same texture again never drops its count to zero in between.
  const ObjectHandle old = r->native ? static_cast<CharsetState*>(r->native.get())->cellTexture : 0;
  r->native = std::move(cs);
  if (old) rt.objects->release(old);
  return 0;
}

int32_t construct(NativeCall& c) {
  const int32_t err = setUp(c.rt, c.self, c.objectArg(1), c.intArg(2), c.intArg(3), c.intArg(4), c.intArg(5));
  if (err) return failConstruction(c, err);
  return 0;
}

int32_t mapchar(NativeCall& c) {
  CharsetState* cs = stateOf(c);
  if (!cs) return 0;
  const int32_t ch = c.intArg(1), n = c.intArg(2);
  // The comma expression raises the error and then returns 0 to the runtime.
  if (const int32_t err = mapError(*cs, ch, n)) return c.raise(err), 0;
  mapTo(c.rt, *cs, ch, n);
  return 0;
}

int32_t mapchars(NativeCall& c) {
  CharsetState* cs = stateOf(c);
  if (!cs) return 0;
  // The values are widened to 64 bits so that first + i cannot wrap. A count of 0 or less maps
  // nothing.
  const int64_t first = c.intArg(1), cell = c.intArg(2), count = c.intArg(3);
  for (int64_t i = 0; i < count; ++i) {
    const int64_t ch = first + i, n = cell + i;
    // The code range is checked before narrowing, since first + i can go past int32. An error
    // stops the loop, but the mappings already made stay.
    const int32_t err = ch > 255 || ch < 0 || n > INT32_MAX ? kErrIllegalQuantity
                                                            : mapError(*cs, static_cast<int32_t>(ch), static_cast<int32_t>(n));
    if (err) return c.raise(err), 0;
    mapTo(c.rt, *cs, static_cast<int32_t>(ch), static_cast<int32_t>(n));
  }
  return 0;
}

int32_t mapthesechars(NativeCall& c) {
  CharsetState* cs = stateOf(c);
  if (!cs) return 0;
  const std::string text(c.textArg(1));
  int64_t n = c.intArg(2);
  for (unsigned char b : text) {
    const int64_t cell = n++;
    // A space uses up its cell without being mapped: "A B" from cell 10 maps A to 10 and B to 12.
    if (b == ' ') continue;  // a blank only uses up its cell
    const int32_t err = cell > INT32_MAX ? kErrIllegalQuantity : mapError(*cs, b, static_cast<int32_t>(cell));
    if (err) return c.raise(err), 0;
    mapTo(c.rt, *cs, b, static_cast<int32_t>(cell));
  }
  return 0;
}

int32_t mapall(NativeCall& c) {
  CharsetState* cs = stateOf(c);
  if (!cs) return 0;
  // Each code c is mapped to cell c. The first code that is already mapped, or has no cell, raises
  // the error, and the codes before it stay mapped.
  for (int32_t ch = 0; ch < 256; ++ch) {
    if (const int32_t err = mapError(*cs, ch, ch)) return c.raise(err), 0;
    mapTo(c.rt, *cs, ch, ch);
  }
  return 0;
}

int32_t translatechar(NativeCall& c) {
  CharsetState* cs = stateOf(c);
  if (!cs) return 0;
  const int32_t ch = c.intArg(1);
  if (!inCodeRange(ch)) return c.raise(kErrIllegalQuantity), 0;
  if (cs->isMapped(ch)) return c.raise(kErrDenied), 0;
  // A translated character counts as mapped but has cell -1, so it only advances.
  mapTo(c.rt, *cs, ch, -1);
  return 0;
}

int32_t palette(NativeCall& c) {
  CharsetState* cs = stateOf(c);
  if (!cs) return 0;
  const int32_t i = c.intArg(1);
  if (!inCodeRange(i)) return c.raise(kErrIllegalQuantity), 0;
  // The palette maps a byte to a colour, and write uses it to turn the text's bytes into pixels.
  cs->palette[static_cast<size_t>(i)] = static_cast<uint32_t>(c.intArg(2));
  return 0;
}

// The cell of character c for the painting methods: 102 for a code outside 0-255 and for a
// character without a cell inside the image (there is nothing to paint).
bool paintableCell(NativeCall& c, CharsetState& cs, int32_t ch, TextureState** t, int32_t* x, int32_t* y) {
  // A translated character (cell -1), or one whose cell does not fit in the current image, raises
  // the illegal-quantity error here.
  if (!inCodeRange(ch) || !cellRect(c.rt, cs, cs.cellOf[static_cast<size_t>(ch)], t, x, y)) {
    c.raise(kErrIllegalQuantity);
    return false;
  }
  return true;
}

int32_t write(NativeCall& c) {
  CharsetState* cs = stateOf(c);
  if (!cs) return 0;
  const int32_t ch = c.intArg(1), row = c.intArg(2);
  TextureState* t = nullptr;
  int32_t x = 0, y = 0;
  // The row is checked against the cell height before the cell is looked up.
  if (!inCodeRange(ch) || row < 0 || row >= cs->cellHeight) return c.raise(kErrIllegalQuantity), 0;
  if (!paintableCell(c, *cs, ch, &t, &x, &y)) return 0;
  const std::string_view text = c.textArg(3);
  // Text longer than the cell is cut to cellWidth bytes. Shorter text leaves the rest of the row
  // unchanged.
  const size_t n = std::min(text.size(), static_cast<size_t>(cs->cellWidth));
  for (size_t i = 0; i < n; ++i)
    t->image.at(x + static_cast<int32_t>(i), y + row) = cs->palette[static_cast<unsigned char>(text[i])];
  markDirty(*t);
  return 0;
}

int32_t clear(NativeCall& c) {
  CharsetState* cs = stateOf(c);
  if (!cs) return 0;
  TextureState* t = nullptr;
  int32_t x = 0, y = 0;
  if (!paintableCell(c, *cs, c.intArg(1), &t, &x, &y)) return 0;
  for (int32_t j = 0; j < cs->cellHeight; ++j)
    for (int32_t i = 0; i < cs->cellWidth; ++i) t->image.at(x + i, y + j) = 0;
  markDirty(*t);
  return 0;
}

int32_t scroll(NativeCall& c) {
  CharsetState* cs = stateOf(c);
  if (!cs) return 0;
  const int32_t ch = c.intArg(1), direction = c.intArg(2), steps = c.intArg(3);
  const bool wrap = c.intArg(4) != 0;
  // The direction and step count are checked before the cell, so a bad direction raises the error
  // even for a character with no cell.
  if (!inCodeRange(ch) || direction < kScrollUp || direction > kScrollRight || steps <= 0)
    return c.raise(kErrIllegalQuantity), 0;
  TextureState* t = nullptr;
  int32_t x = 0, y = 0;
  if (!paintableCell(c, *cs, ch, &t, &x, &y)) return 0;
  PixelImage& image = t->image;
  // Only the cell's rectangle moves. With wrap off, the pixels that open up are filled with 0.
  scrollRect<uint32_t>([&image](int32_t px, int32_t py) -> uint32_t& { return image.at(px, py); }, x, y,
                       x + cs->cellWidth - 1, y + cs->cellHeight - 1, direction, steps, wrap, 0u);
  markDirty(*t);
  return 0;
}

int32_t refresh(NativeCall& c) {
  CharsetState* cs = stateOf(c);
  if (!cs) return 0;
  // Uploads only when painting has left the texture dirty; otherwise the call does nothing.
  if (TextureState* t = cellTextureOf(c.rt, *cs); t && t->dirty) uploadTexture(*t);
  return 0;
}

// Gives back the texture reference and the lists but keeps the object. Later calls then find no
// cell texture, so painting raises the error and drawing has nothing to draw.
int32_t freeCharset(NativeCall& c) {
  if (CharsetState* cs = charsetState(c.rt, c.self)) {
    const ObjectHandle t = cs->cellTexture;
    cs->cellTexture = 0;
    if (t) c.rt.objects->release(t);
    if (cs->listBase && ensureGl()) glDeleteLists(cs->listBase, 256);
    cs->listBase = 0;
    cs->listsTexture = 0;
    cs->ready = 0;
  }
  return 0;
}

// ---- what a charset answers as a font ----

int32_t getcharwidth(NativeCall& c) {
  CharsetState* cs = stateOf(c);
  if (!cs) return 0;
  const int32_t ch = c.intArg(1);
  // A code outside 0..255 answers 0. Any other code answers its stored width, which is set only
  // when the code is mapped.
  c.returnInt(inCodeRange(ch) ? cs->charWidths[static_cast<size_t>(ch)] : 0);
  return 0;
}

int32_t getheight(NativeCall& c) {
  if (CharsetState* cs = stateOf(c)) c.returnInt(cs->lineHeight);
  return 0;
}

int32_t getstringwidth(NativeCall& c) {
  CharsetState* cs = stateOf(c);
  if (!cs) return 0;
  int64_t width = 0;
  // Widths are summed in 64 bits and then clamped into the int32 range.
  for (unsigned char b : c.textArg(1)) width += cs->charWidths[b];
  c.returnInt(static_cast<int32_t>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX)));
  return 0;
}

int32_t isavailable(NativeCall& c) {
  CharsetState* cs = stateOf(c);
  if (!cs) return 0;
  const int32_t ch = c.intArg(1);
  if (!inCodeRange(ch)) return c.raise(kErrIllegalQuantity), 0;
  c.returnBool(cs->isMapped(ch));
  return 0;
}

int32_t isfixedwidth(NativeCall& c) {
  if (CharsetState* cs = stateOf(c)) c.returnBool(cs->fixedWidth != 0);
  return 0;
}

// Stands for point size, bold, italics and underline, which a charset always answers as 0.
int32_t answerZero(NativeCall& c) {
  if (stateOf(c)) c.returnInt(0);
  return 0;
}

// Keeps only the mapped bytes, in their order; translated characters count as mapped.
int32_t strip(NativeCall& c) {
  CharsetState* cs = stateOf(c);
  if (!cs) return 0;
  std::string kept;
  for (unsigned char b : c.textArg(1))
    if (cs->isMapped(b)) kept += static_cast<char>(b);
  c.returnText(kept);
  return 0;
}

int32_t cast(NativeCall& c) {
  if (stateOf(c)) c.returnText({});
  return 0;
}

// The font's destructor would look for a font's glyphs; a charset's lists go here.
int32_t destructor(NativeCall& c) {
  // Deletes only the lists; the texture reference is not given back here.
  if (CharsetState* cs = charsetState(c.rt, c.self)) {
    if (cs->listBase && ensureGl()) glDeleteLists(cs->listBase, 256);
    cs->listBase = 0;
    cs->listsTexture = 0;
  }
  return 0;
}

// ---- the global functions ----

bool stillKept(Runtime& rt, const Runtime::KeptObject& kept) {
  // A kept handle is reused only when its record still exists with the same serial (the handle was
  // not given to a new object), has no release pending, and is still a charset.
  const ObjectRecord* r = kept.handle ? rt.objects->find(kept.handle) : nullptr;
  return r && r->serial == kept.serial && !r->releasedPending && charsetState(rt, kept.handle);
}

// A texture from an image file beside the player, with the key colour made transparent and uploaded.
ObjectHandle keyedTexture(Runtime& rt, std::string_view file, uint32_t keyColour) {
  // The texture is built through its own script constructor, from the file in the player directory
  // with nearest filtering.
  const ObjectHandle texture = rt.objects->create(kClassTexture);
  if (!texture) {
    rt.error.raise(kErrOutOfMemory);
    return 0;
  }
  if (rt.program) rt.objects->setParent(texture, rt.program);
  const StringHandle path = rt.strings.createFrom(rt.playerDirectory + std::string(file));
  // The error is cleared first so that rt.error afterwards reports only this constructor call.
  rt.error.clear();
  callBound(rt, "texture", ":constructor(string,int)", texture, {static_cast<int32_t>(path), kFilterNearest});
  rt.strings.free(path);
  if (rt.error) {
    // The texture is released only when its record still exists and has no release pending, so it
    // is not released twice.
    if (ObjectRecord* r = rt.objects->find(texture); r && !r->releasedPending) rt.objects->release(texture);
    return 0;
  }
  callBound(rt, "texture", ":mask(int,int)", texture, {static_cast<int32_t>(keyColour), 0});
  // The keyed texture is uploaded at once when masking left it dirty.
  if (TextureState* t = textureState(rt, texture); t && t->dirty) uploadTexture(*t);
  if (rt.error) {
    rt.objects->release(texture);
    return 0;
  }
  return texture;
}

ObjectHandle makeSystemSet(Runtime& rt, Runtime::KeptObject& kept, std::string_view file, uint32_t key,
                           int32_t cellWidth, int32_t cellHeight, int32_t firstCode) {
  // The cached set is returned while it is still valid; otherwise the cache is reset and a new set
  // is built.
  if (stillKept(rt, kept)) return kept.handle;
  kept = {};
  const ObjectHandle texture = keyedTexture(rt, file, key);
  if (!texture) return 0;
  // The draw size equals the cell size, so system glyphs are drawn unscaled.
  const ObjectHandle charset = makeCharset(rt, texture, cellWidth, cellHeight, cellWidth, cellHeight);
  // Gives back the creation reference; the charset's own reference keeps the texture alive.
  rt.objects->release(texture);  // the charset holds its own reference
  if (!charset) return 0;
  CharsetState* cs = charsetState(rt, charset);
  // Each code from firstCode up is mapped to its own cell. Codes that fail, such as those past the
  // last cell, are skipped without an error.
  for (int32_t ch = firstCode; ch < 256; ++ch)
    if (mapError(*cs, ch, ch) == 0) mapTo(rt, *cs, ch, ch);
  // The serial is stored with the handle so that stillKept can tell whether the handle was reused.
  kept = {charset, rt.objects->find(charset)->serial};
  return charset;
}

int32_t getconsolecharset(NativeCall& c) {
  const ObjectHandle h = systemCharset(c.rt);
  // The handle returned to the script gets its own reference, apart from the one the runtime's
  // cache holds.
  if (h) c.rt.objects->addRef(h);
  c.returnInt(static_cast<int32_t>(h));
  return 0;
}

int32_t getsystemicons(NativeCall& c) {
  const ObjectHandle h = systemIcons(c.rt);
  if (h) c.rt.objects->addRef(h);
  c.returnInt(static_cast<int32_t>(h));
  return 0;
}

// What the canvas's drawtext reads: every character's cell, or that it only advances, or nothing.
bool cellsForCanvas(Runtime& rt, ObjectHandle charset, canvas::GlyphCells* out) {
  // Fails, so drawtext raises its error, when the object is not a charset or has no usable cell
  // texture.
  CharsetState* cs = charsetState(rt, charset);
  TextureState* t = cs ? cellTextureOf(rt, *cs) : nullptr;
  if (!t) return false;
  out->image = &t->image;
  out->cellWidth = cs->cellWidth;
  out->cellHeight = cs->cellHeight;
  for (int32_t c = 0; c < 256; ++c) {
    const auto i = static_cast<size_t>(c);
    TextureState* cellTexture = nullptr;
    int32_t x = 0, y = 0;
    if (!cs->isMapped(c)) {
      out->kind[i] = canvas::GlyphCells::kUnmapped;
    } else if (cellRect(rt, *cs, cs->cellOf[i], &cellTexture, &x, &y)) {
      out->kind[i] = canvas::GlyphCells::kCell;
      out->cellX[i] = x;
      // The top row is stored counted from the bottom: with an image height of 256 and y = 32,
      // cellTop is 223.
      out->cellTop[i] = t->height() - 1 - y;
    } else {
      // A mapped character with no usable cell, such as a translated one, only advances the text.
      out->kind[i] = canvas::GlyphCells::kAdvanceOnly;
    }
  }
  return true;
}

// Registers the lookup while this file's globals are initialised, so the canvas can read charsets
// without depending on this class.
const bool kHooked = (canvas::setCharsetCellsLookup(cellsForCanvas), true);

const NativeBindings kBindings{
    {"charset", ":constructor(texture,int,int,int,int)", construct},
    {"charset", ":mapchar(int,int)", mapchar},
    {"charset", ":mapchars(int,int,int)", mapchars},
    {"charset", ":mapthesechars(string,int)", mapthesechars},
    {"charset", ":mapall()", mapall},
    {"charset", ":translatechar(int)", translatechar},
    {"charset", ":palette(int,int)", palette},
    {"charset", ":write(int,int,string)", write},
    {"charset", ":clear(int)", clear},
    {"charset", ":scroll(int,int,int,boolean)", scroll},
    {"charset", ":refresh()", refresh},
    {"charset", ":free()", freeCharset},
    {"charset", "int:getcharwidth(int)", getcharwidth},
    {"charset", "int:getheight()", getheight},
    {"charset", "int:getpointsize()", answerZero},
    {"charset", "int:getstringwidth(string)", getstringwidth},
    {"charset", "boolean:isavailable(int)", isavailable},
    {"charset", "boolean:isbold()", answerZero},
    {"charset", "boolean:isfixedwidth()", isfixedwidth},
    {"charset", "boolean:isitalics()", answerZero},
    {"charset", "boolean:isunderline()", answerZero},
    {"charset", "string:strip(string)", strip},
    {"charset", "string:cast()", cast},
    {"charset", ":destructor()", destructor},
    {"", "charset:getconsolecharset()", getconsolecharset},
    {"", "charset:getsystemicons()", getsystemicons},
};

}  // namespace

// Answers false for a code outside 0..255, a translated character, or a cell that no longer fits
// in the image.
bool glyphCell(Runtime& rt, ObjectHandle charset, int32_t c, GlyphCell* out) {
  CharsetState* cs = charsetState(rt, charset);
  if (!cs || !inCodeRange(c)) return false;
  TextureState* t = nullptr;
  int32_t x = 0, y = 0;
  if (!cellRect(rt, *cs, cs->cellOf[static_cast<size_t>(c)], &t, &x, &y)) return false;
  *out = GlyphCell{t, x, y, cs->cellWidth, cs->cellHeight};
  return true;
}

bool prepareGlyphs(Runtime& rt, CharsetState& cs) {
  TextureState* t = cellTextureOf(rt, cs);
  if (!t || !ensureGl()) return false;
  // The texture is refreshed first so that the GL texture id read next is current.
  refreshIfAuto(*t);
  const uint32_t id = glTextureOf(*t);
  if (!id) return false;
  // Makes the lists here when setUp had no GL context.
  if (!cs.listBase) cs.listBase = glGenLists(256);
  if (!cs.listBase) return false;
  // When the GL texture id has changed, every mapped character's list is compiled again to bind
  // the new id.
  if (cs.listsTexture != id) {
    // The texture object was made again (new filter, new size): every list binds the new one.
    cs.listsTexture = id;
    for (int32_t c = 0; c < 256; ++c)
      if (cs.isMapped(c)) compileList(rt, cs, c, id);
  }
  return true;
}

void drawGlyphs(const CharsetState& cs, const uint8_t* codes, size_t count) {
  // Each byte of codes selects the list at listBase plus that byte.
  if (!cs.listBase || count == 0) return;
  // The list state is pushed and popped so the caller's own list base is restored afterwards.
  glPushAttrib(GL_LIST_BIT);
  glListBase(cs.listBase);
  glCallLists(static_cast<GLsizei>(count), GL_UNSIGNED_BYTE, codes);
  glPopAttrib();
}

ObjectHandle makeCharset(Runtime& rt, ObjectHandle texture, int32_t cellWidth, int32_t cellHeight, int32_t drawWidth,
                         int32_t drawHeight) {
  // Creates the object, parents it to the program and sets it up. When setUp fails, the error is
  // raised and the new object is released, so the caller gets 0.
  const ObjectHandle charset = rt.objects->create(kClassCharset);
  if (!charset) {
    rt.error.raise(kErrOutOfMemory);
    return 0;
  }
  if (rt.program) rt.objects->setParent(charset, rt.program);
  if (const int32_t err = setUp(rt, charset, texture, cellWidth, cellHeight, drawWidth, drawHeight)) {
    rt.error.raise(err);
    rt.objects->release(charset);
    return 0;
  }
  return charset;
}

// Cached in rt.systemCharset, with 8x16 cells that are drawn at the same size.
ObjectHandle systemCharset(Runtime& rt) {
  // Black is the transparent background; codes 32-255 are printable.
  return makeSystemSet(rt, rt.systemCharset, "font.bmp", 0x000000u, 8, 16, 32);
}

// Cached in rt.systemIcons, with 16x16 cells and every code from 0 mapped.
ObjectHandle systemIcons(Runtime& rt) {
  // The key colour red 123, green 45, blue 67 is the background; all 256 cells are icons.
  return makeSystemSet(rt, rt.systemIcons, "icons.bmp", 0x432D7Bu, 16, 16, 0);
}

}  // namespace vespra
