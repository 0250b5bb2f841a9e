// Class `font` and the system fonts. Glyphs come from the rasteriser (platform/font_face.h) as
// coverage bitmaps and are packed into a few alpha textures; each character's display list draws its
// quad at the place the layout rules give it and advances the pen.
#include "graphics/font.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <memory>
#include <string>

#include "core/builtin_classes.h"
#include "core/native.h"
#include "core/pending_error.h"
#include "core/runtime.h"
#include "graphics/gl.h"
#include "graphics/scene_hooks.h"
#include "graphics/screen.h"
#include "platform/font_face.h"
#include "platform/paths.h"
#include "platform/whole_file.h"

namespace vespra {

namespace {

constexpr int32_t kFirstGlyph = 33, kLastGlyph = 127;
constexpr int32_t kScreenDpi = 96;                        // vertical pixels per inch the point sizes use
constexpr int32_t kDefaultFamilyPixels = 16;              // a family font asked for at 0 points
constexpr int32_t kMaxFamilyPixels = 1024;                // the largest glyph cell a family font gets
constexpr int32_t kMinFilePixels = 4, kMaxFilePixels = 256;
constexpr int32_t kSystemFontSize = 10;

// Where one glyph's pixels go: a rectangle of its page, drawn at (x, y) from the pen on the line's top.
struct PlacedGlyph {
  GlyphImage image;
  int32_t x = 0, y = 0;
  int32_t page = 0, texX = 0, texY = 0;
};

int32_t nextPowerOfTwo(int64_t v) {
  int32_t p = 1;
  while (p < v && p < (1 << 30)) p <<= 1;
  return p;
}

// Shelf packing into square pages with a one-texel gutter, so that no sampling strays into a
// neighbour. Returns the page side.
int32_t packGlyphs(PlacedGlyph* glyphs, int count, int32_t maxSide, int32_t& pageCount) {
  int64_t area = 0;
  for (int i = 0; i < count; ++i)
    area += int64_t{glyphs[i].image.width + 2} * (glyphs[i].image.height + 2);
  int32_t side = 64;
  while (side < maxSide && int64_t{side} * side < area * 3 / 2) side <<= 1;
  side = std::min(side, maxSide);
  pageCount = 1;
  int32_t x = 1, y = 1, shelf = 0;
  for (int i = 0; i < count; ++i) {
    GlyphImage& im = glyphs[i].image;
    if (im.width <= 0 || im.height <= 0) continue;
    // A glyph larger than a page keeps its top-left part.
    if (im.width > side - 2 || im.height > side - 2) {
      const int32_t w = std::min(im.width, side - 2), h = std::min(im.height, side - 2);
      std::vector<uint8_t> cut(static_cast<size_t>(w) * static_cast<size_t>(h));
      for (int32_t r = 0; r < h; ++r)
        std::copy_n(im.alpha.begin() + static_cast<ptrdiff_t>(r) * im.width, w, cut.begin() + static_cast<ptrdiff_t>(r) * w);
      im = GlyphImage{w, h, std::move(cut)};
    }
    if (x + im.width + 1 > side) {
      x = 1;
      y += shelf + 1;
      shelf = 0;
    }
    if (y + im.height + 1 > side) {
      ++pageCount;
      x = 1;
      y = 1;
      shelf = 0;
    }
    glyphs[i].page = pageCount - 1;
    glyphs[i].texX = x;
    glyphs[i].texY = y;
    x += im.width + 1;
    shelf = std::max(shelf, im.height);
  }
  return side;
}

// Uploads the pages and records the glyph lists 33..127 (space: only its advance). False when GL
// gives no texture.
bool buildLists(FontState& f, PlacedGlyph* glyphs, int32_t spaceAdvance) {
  GLint maxTexture = 1024;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
  int32_t pageCount = 1;
  const int32_t side = packGlyphs(glyphs, kLastGlyph - kFirstGlyph + 1, std::clamp<int32_t>(maxTexture, 64, 1024), pageCount);
  std::vector<uint8_t> page(static_cast<size_t>(side) * static_cast<size_t>(side));
  f.pages.assign(static_cast<size_t>(pageCount), 0);
  glGenTextures(pageCount, f.pages.data());
  if (f.pages[0] == 0) {
    f.pages.clear();
    return false;
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  for (int32_t p = 0; p < pageCount; ++p) {
    std::fill(page.begin(), page.end(), uint8_t{0});
    for (int i = 0; i <= kLastGlyph - kFirstGlyph; ++i) {
      const PlacedGlyph& g = glyphs[i];
      if (g.page != p || g.image.width <= 0 || g.image.height <= 0) continue;
      for (int32_t r = 0; r < g.image.height; ++r)
        std::copy_n(g.image.alpha.begin() + static_cast<ptrdiff_t>(r) * g.image.width, g.image.width,
                    page.begin() + static_cast<ptrdiff_t>(g.texY + r) * side + g.texX);
    }
    glBindTexture(GL_TEXTURE_2D, f.pages[static_cast<size_t>(p)]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, side, side, 0, GL_ALPHA, GL_UNSIGNED_BYTE, page.data());
  }
  glBindTexture(GL_TEXTURE_2D, 0);

  f.quads.assign(256, FontState::GlyphQuad{});
  f.charWidths[32] = spaceAdvance;
  glNewList(f.listBase + 32, GL_COMPILE);
  glTranslatef(static_cast<float>(spaceAdvance), 0, 0);
  glEndList();
  const float scale = 1.0f / static_cast<float>(side);
  for (int32_t c = kFirstGlyph; c <= kLastGlyph; ++c) {
    const PlacedGlyph& g = glyphs[c - kFirstGlyph];
    glNewList(f.listBase + static_cast<uint32_t>(c), GL_COMPILE);
    if (g.image.width > 0 && g.image.height > 0) {
      if (pageCount > 1) glBindTexture(GL_TEXTURE_2D, f.pages[static_cast<size_t>(g.page)]);
      const float x0 = static_cast<float>(g.x), y0 = static_cast<float>(g.y);
      const float x1 = x0 + static_cast<float>(g.image.width), y1 = y0 + static_cast<float>(g.image.height);
      const float s0 = static_cast<float>(g.texX) * scale, t0 = static_cast<float>(g.texY) * scale;
      const float s1 = static_cast<float>(g.texX + g.image.width) * scale;
      const float t1 = static_cast<float>(g.texY + g.image.height) * scale;
      if (pageCount == 1) f.quads[static_cast<size_t>(c)] = {x0, y0, x1, y1, s0, t0, s1, t1, true};
      glBegin(GL_QUADS);
      glTexCoord2f(s0, t0);
      glVertex2f(x0, y0);
      glTexCoord2f(s1, t0);
      glVertex2f(x1, y0);
      glTexCoord2f(s1, t1);
      glVertex2f(x1, y1);
      glTexCoord2f(s0, t1);
      glVertex2f(x0, y1);
      glEnd();
    }
    glTranslatef(static_cast<float>(f.charWidths[c]), 0, 0);
    glEndList();
  }
  if (pageCount > 1) f.quads.clear();
  for (int32_t c = kFirstGlyph; c <= kLastGlyph; ++c) f.glyphPixels[c] = std::move(glyphs[c - kFirstGlyph].image);
  return true;
}

void markBuilt(FontState& f, int32_t kind) {
  f.fontKind = kind;
  f.ready = true;
  for (int32_t c = 32; c <= kLastGlyph; ++c) f.available.set(static_cast<size_t>(c));
}

// A face found by family name, laid out the way a desktop font's glyphs are drawn into a square cell
// of side S: the topmost inked row of the font becomes the line's top.
int32_t buildFamilyGlyphs(FontState& f, const platform::FontFace& face) {
  const platform::FontMetrics& m = face.metrics();
  const int32_t cell = std::min(nextPowerOfTwo(std::max(m.maxAdvance, m.ascent + m.descent)), 1024);
  auto glyphs = std::make_unique<PlacedGlyph[]>(kLastGlyph - kFirstGlyph + 1);
  // Each glyph's inked rectangle in the cell (baseline at row ascent), clipped to the cell.
  struct CellBox {
    int32_t x0, y0, x1, y1;  // inclusive-exclusive, empty when x0 >= x1
  };
  std::vector<CellBox> boxes(kLastGlyph - kFirstGlyph + 1);
  const int32_t spaceAdvance = face.advance(' ');
  f.fixedWidth = true;
  int32_t top = cell - 1;
  platform::GlyphBitmap g;
  for (int32_t c = kFirstGlyph; c <= kLastGlyph; ++c) {
    const auto code = static_cast<uint8_t>(c);
    if (!face.glyphBitmap(code, g)) g = platform::GlyphBitmap{0, 0, 0, 0, face.advance(code), {}};
    f.charWidths[c] = g.advance;
    if (g.advance != spaceAdvance) f.fixedWidth = false;
    // The glyph and (for underlined fonts) the underline, drawn into a cell-sized canvas window.
    int32_t x0 = g.left, y0 = m.ascent - g.top, x1 = x0 + g.width, y1 = y0 + g.rows;
    const int32_t ux0 = 0, ux1 = g.advance, uy0 = m.ascent + m.underlinePosition,
                  uy1 = uy0 + m.underlineThickness;
    const bool underline = f.underline && ux1 > ux0;
    if (underline) {
      if (x1 <= x0 || y1 <= y0) {
        x0 = ux0, y0 = uy0, x1 = ux1, y1 = uy1;
      } else {
        x0 = std::min(x0, ux0), y0 = std::min(y0, uy0), x1 = std::max(x1, ux1), y1 = std::max(y1, uy1);
      }
    }
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, cell), y1 = std::min(y1, cell);
    GlyphImage im;
    if (x1 > x0 && y1 > y0) {
      im.width = x1 - x0;
      im.height = y1 - y0;
      im.alpha.assign(static_cast<size_t>(im.width) * static_cast<size_t>(im.height), 0);
      for (int32_t r = 0; r < g.rows; ++r) {
        const int32_t y = m.ascent - g.top + r;
        if (y < y0 || y >= y1) continue;
        for (int32_t col = 0; col < g.width; ++col) {
          const int32_t x = g.left + col;
          if (x < x0 || x >= x1) continue;
          im.alpha[static_cast<size_t>(y - y0) * static_cast<size_t>(im.width) + static_cast<size_t>(x - x0)] =
              g.coverage[static_cast<size_t>(r) * static_cast<size_t>(g.width) + static_cast<size_t>(col)];
        }
      }
      if (underline)
        for (int32_t y = std::max(uy0, y0); y < std::min(uy1, y1); ++y)
          for (int32_t x = std::max(ux0, x0); x < std::min(ux1, x1); ++x)
            im.alpha[static_cast<size_t>(y - y0) * static_cast<size_t>(im.width) + static_cast<size_t>(x - x0)] = 255;
    }
    // Tighten to the inked rows: the line's top is the first row that holds ink.
    int32_t first = -1, last = -1;
    for (int32_t r = 0; r < im.height; ++r) {
      const auto row = im.alpha.begin() + static_cast<ptrdiff_t>(r) * im.width;
      if (std::any_of(row, row + im.width, [](uint8_t a) { return a != 0; })) {
        if (first < 0) first = r;
        last = r;
      }
    }
    const int32_t t = first < 0 ? 0 : y0 + first;  // an empty glyph counts as row 0
    if (c != kLastGlyph) top = std::min(top, t);
    boxes[static_cast<size_t>(c - kFirstGlyph)] = {x0, y0, x1, first < 0 ? y0 - 1 : y0 + last};
    glyphs[c - kFirstGlyph].image = std::move(im);
    glyphs[c - kFirstGlyph].x = x0;
  }
  f.lineHeight = 0;
  for (int32_t c = kFirstGlyph; c <= kLastGlyph; ++c) {
    const CellBox& b = boxes[static_cast<size_t>(c - kFirstGlyph)];
    PlacedGlyph& p = glyphs[c - kFirstGlyph];
    p.y = b.y0 - top;
    if (b.y1 >= b.y0) f.lineHeight = std::max(f.lineHeight, b.y1 - top);  // inked glyphs only
  }
  return buildLists(f, glyphs.get(), spaceAdvance) ? 0 : kErrDenied;
}

// A font file at a pixel size: the line's top is one em above the baseline, and the digits share one
// advance so that changing numbers keep their place. That advance is the widest digit's: a narrower
// digit is centred in it, and no digit is wider than its neighbours expect (a mean would leave the
// wider digits of proportional-digit fonts as they are, and numbers would still jitter).
int32_t buildFileGlyphs(FontState& f, const platform::FontFace& face, int32_t size) {
  auto glyphs = std::make_unique<PlacedGlyph[]>(kLastGlyph - kFirstGlyph + 1);
  const int32_t spaceAdvance = face.advance(' ');
  int32_t digitAdvance = 0, reference = 0;
  for (int32_t d = '0'; d <= '9'; ++d)
    digitAdvance = std::max(digitAdvance, reference = face.advance(static_cast<uint8_t>(d)));
  f.fixedWidth = true;
  f.lineHeight = 0;
  platform::GlyphBitmap g;
  for (int32_t c = kFirstGlyph; c <= kLastGlyph; ++c) {
    const auto code = static_cast<uint8_t>(c);
    if (!face.glyphBitmap(code, g)) g = platform::GlyphBitmap{0, 0, 0, 0, face.advance(code), {}};
    int32_t advance = g.advance, shift = 0;
    if (c >= '0' && c <= '9' && advance < digitAdvance) {
      shift = (digitAdvance - advance + 1) / 2;
      advance = digitAdvance;
    }
    PlacedGlyph& p = glyphs[c - kFirstGlyph];
    p.image = GlyphImage{g.width, g.rows, std::move(g.coverage)};
    p.x = g.left + shift;
    p.y = size - g.top;
    f.charWidths[c] = advance;
    if (advance != reference) f.fixedWidth = false;
    f.lineHeight = std::max(f.lineHeight, g.rows - (g.top - size));
  }
  return buildLists(f, glyphs.get(), spaceAdvance) ? 0 : kErrDenied;
}

// Prepares the receiver's state for a construction: a state made anew, or an old one cleared.
FontState* freshState(Runtime& rt, ObjectHandle self) {
  ObjectRecord* r = rt.objects->find(self);
  if (!r) return nullptr;
  if (!r->native) r->native = std::make_unique<FontState>();
  auto* f = dynamic_cast<FontState*>(r->native.get());
  if (!f) return nullptr;
  f->releaseGl();
  rt.strings.free(f->fontName);
  f->fontName = 0;
  f->fontKind = kFontNotBuilt;
  f->fontSize = 0;
  f->bold = f->italic = f->underline = f->fixedWidth = false;
  f->available.reset();
  std::fill(std::begin(f->charWidths), std::end(f->charWidths), 0);
  f->lineHeight = 0;
  for (GlyphImage& g : f->glyphPixels) g = GlyphImage{};
  return f;
}

// Builds a file font into f: 0 or the error code.
int32_t constructFileFont(Runtime& rt, FontState& f, const std::string& path, int32_t size) {
  if (!platform::pathExists(path)) return kErrFileNotFound;
  if (size < kMinFilePixels || size > kMaxFilePixels) return kErrIllegalQuantity;
  platform::FontFace::OpenStatus status{};
  std::unique_ptr<platform::FontFace> face = platform::FontFace::openFile(path, size, &status);
  if (!face) return status == platform::FontFace::OpenStatus::kMissing ? kErrFileNotFound : kErrDenied;
  if (!ensureGl() || !f.reserveLists()) return kErrDenied;
  f.fontSize = size;
  if (const int32_t err = buildFileGlyphs(f, *face, size)) {
    f.releaseGl();
    return err;
  }
  markBuilt(f, kFontFile);
  return 0;
}

int32_t failConstruction(NativeCall& c, int32_t code) {
  c.raise(code);
  c.rt.objects->release(c.self);
  c.returnInt(0);
  return 0;
}

int32_t constructFamily(NativeCall& c) {  // (face, points, bold, italic, underline)
  const std::string_view faceName = c.textArg(1);
  const int64_t points = std::abs(int64_t{c.intArg(2)});
  const int64_t pixels = (kScreenDpi * points) / 72;
  if (pixels > kMaxFamilyPixels) return failConstruction(c, kErrIllegalQuantity);
  FontState* f = freshState(c.rt, c.self);
  if (!f) return failConstruction(c, kErrDenied);
  f->bold = c.intArg(3) != 0;
  f->italic = c.intArg(4) != 0;
  f->underline = c.intArg(5) != 0;
  f->fontSize = static_cast<int32_t>(-pixels);
  auto face = platform::FontFace::openFamily(faceName, pixels ? static_cast<int>(pixels) : kDefaultFamilyPixels,
                                             f->bold, f->italic);
  if (!face || !ensureGl() || !f->reserveLists()) return failConstruction(c, kErrDenied);
  if (const int32_t err = buildFamilyGlyphs(*f, *face)) {
    f->releaseGl();
    return failConstruction(c, err);
  }
  f->fontName = faceName.empty() ? 0 : c.rt.strings.createFrom(faceName);
  markBuilt(*f, kFontFamily);
  return 0;
}

int32_t constructFile(NativeCall& c) {  // (path, size)
  const std::string_view scriptPath = c.textArg(1);
  FontState* f = freshState(c.rt, c.self);
  if (!f) return failConstruction(c, kErrDenied);
  const std::string path = platform::nativePath(scriptPath);
  if (const int32_t err = constructFileFont(c.rt, *f, path, c.intArg(2))) return failConstruction(c, err);
  f->fontName = scriptPath.empty() ? 0 : c.rt.strings.createFrom(scriptPath);
  return 0;
}

FontState* stateOf(NativeCall& c) {
  FontState* f = fontState(c.rt, c.self);
  if (!f) c.raise(kErrBadHandle);
  return f;
}

int32_t getcharwidth(NativeCall& c) {
  if (FontState* f = stateOf(c)) c.returnInt(glyphWidth(*f, c.intArg(1)));
  return 0;
}

int32_t getheight(NativeCall& c) {
  if (FontState* f = stateOf(c)) c.returnInt(f->lineHeight);
  return 0;
}

int32_t getpointsize(NativeCall& c) {
  if (FontState* f = stateOf(c)) c.returnInt(f->fontSize);
  return 0;
}

int32_t getstringwidth(NativeCall& c) {
  if (FontState* f = stateOf(c)) c.returnInt(measureText(*f, c.textArg(1)));
  return 0;
}

int32_t isavailable(NativeCall& c) {
  FontState* f = stateOf(c);
  if (!f) return 0;
  const int32_t code = c.intArg(1);
  if (code < 0 || code > 255) {
    c.raise(kErrIllegalQuantity);
    return 0;
  }
  c.returnBool(f->available.test(static_cast<size_t>(code)));
  return 0;
}

template <bool FontState::*Flag>
int32_t getFlag(NativeCall& c) {
  if (FontState* f = stateOf(c)) c.returnBool(f->*Flag);
  return 0;
}

int32_t strip(NativeCall& c) {
  FontState* f = stateOf(c);
  if (!f) return 0;
  std::string out;
  for (const char ch : c.textArg(1))
    if (f->available.test(static_cast<uint8_t>(ch))) out += ch;
  c.returnText(out);
  return 0;
}

int32_t cast(NativeCall& c) {
  if (FontState* f = stateOf(c)) c.returnText(c.rt.strings.get(f->fontName));
  return 0;
}

int32_t destructor(NativeCall& c) {
  if (FontState* f = fontState(c.rt, c.self); f && f->ready) f->releaseGl();
  return 0;
}

int32_t freeFont(NativeCall& c) {
  FontState* f = fontState(c.rt, c.self);
  if (!f) return 0;
  // The destructor has already let the GL objects go (and with them `ready`); the images go now.
  for (GlyphImage& g : f->glyphPixels) g = GlyphImage{};
  c.rt.strings.free(f->fontName);
  f->fontName = 0;
  return 0;
}

// ---- the system fonts ----

// One player process runs one program, so the system fonts are kept once per process; a handle is
// trusted only while it still names the font made for it (tests run many run times in turn).
struct SystemFontSlot {
  const Runtime* rt = nullptr;
  ObjectHandle handle = 0;
  uint32_t serial = 0;
};
SystemFontSlot gSystemFont, gSystemBoldFont;

ObjectHandle systemFontFrom(Runtime& rt, SystemFontSlot& slot, const char* file) {
  if (slot.rt == &rt) {
    const ObjectRecord* r = rt.objects->find(slot.handle);
    const FontState* f = r && r->serial == slot.serial ? fontState(rt, slot.handle) : nullptr;
    if (f && f->ready && f->fontKind == kFontFile && rt.strings.get(f->fontName) == rt.playerDirectory + file)
      return slot.handle;
  }
  slot = SystemFontSlot{};
  const ObjectHandle savedOwner = rt.currentOwner;
  rt.setCurrentOwner(rt.program);
  const ObjectHandle h = rt.objects->create(kClassFont);
  int32_t err = h ? 0 : kErrOutOfMemory;
  if (h) {
    FontState* f = freshState(rt, h);
    if (!f) err = kErrDenied;
    else if (!(err = constructFileFont(rt, *f, rt.playerDirectory + file, kSystemFontSize)))
      f->fontName = rt.strings.createFrom(rt.playerDirectory + file);
  }
  rt.setCurrentOwner(savedOwner);
  if (err) {
    rt.error.raise(err);
    if (h) rt.objects->destroyNow(h);
    return 0;
  }
  slot = SystemFontSlot{&rt, h, rt.objects->find(h)->serial};
  return h;
}

int32_t getsystemfont(NativeCall& c) {
  const ObjectHandle h = systemFont(c.rt);
  c.returnInt(static_cast<int32_t>(h ? c.rt.objects->addRef(h) : 0));
  return 0;
}

int32_t getsystemboldfont(NativeCall& c) {
  const ObjectHandle h = systemBoldFont(c.rt);
  c.returnInt(static_cast<int32_t>(h ? c.rt.objects->addRef(h) : 0));
  return 0;
}

// ---- the scene's hooks ----

void hookPrint(Runtime& rt, ObjectHandle font, int32_t x, int32_t y, std::string_view text) {
  if (const FontState* f = fontState(rt, font)) drawText(*f, x, y, text);
}

void hookPrintChar(Runtime& rt, ObjectHandle font, int32_t x, int32_t y, int32_t code) {
  if (const FontState* f = fontState(rt, font)) drawChar(*f, x, y, code);
}

int32_t hookTextWidth(Runtime& rt, ObjectHandle font, std::string_view text) {
  const FontState* f = fontState(rt, font);
  return f ? measureText(*f, text) : 0;
}

int32_t hookCharWidth(Runtime& rt, ObjectHandle font, int32_t code) {
  const FontState* f = fontState(rt, font);
  return f ? glyphWidth(*f, code) : 0;
}

int32_t hookFontHeight(Runtime& rt, ObjectHandle font) {
  const FontState* f = fontState(rt, font);
  return f ? fontLineHeight(*f) : 0;
}

// The tooltip's font: a failure to make it is no error of the script's.
ObjectHandle hookSystemFont(Runtime& rt) {
  const PendingError saved = rt.error;
  const ObjectHandle h = systemFont(rt);
  rt.error = saved;
  return h;
}

const bool kHooked = [] {
  SceneHooks& h = sceneHooks();
  h.print = hookPrint;
  h.printChar = hookPrintChar;
  h.textWidth = hookTextWidth;
  h.charWidth = hookCharWidth;
  h.fontHeight = hookFontHeight;
  h.systemFont = hookSystemFont;
  return true;
}();

const NativeBindings kBindings{
    {"font", "int:getcharwidth(int)", getcharwidth},
    {"font", "int:getheight()", getheight},
    {"font", "int:getpointsize()", getpointsize},
    {"font", "int:getstringwidth(string)", getstringwidth},
    {"font", "boolean:isavailable(int)", isavailable},
    {"font", "boolean:isbold()", getFlag<&FontState::bold>},
    {"font", "boolean:isfixedwidth()", getFlag<&FontState::fixedWidth>},
    {"font", "boolean:isitalics()", getFlag<&FontState::italic>},
    {"font", "boolean:isunderline()", getFlag<&FontState::underline>},
    {"font", "string:strip(string)", strip},
    {"font", ":constructor(string,int,boolean,boolean,boolean)", constructFamily},
    {"font", ":constructor(string,int)", constructFile},
    {"font", "string:cast()", cast},
    {"font", ":destructor()", destructor},
    {"font", ":free()", freeFont},
    {"", "font:getsystemfont()", getsystemfont},
    {"", "font:getsystemboldfont()", getsystemboldfont},
};

}  // namespace

FontState::~FontState() { releaseGl(); }

bool FontState::reserveLists() {
  if (listBase == 0) listBase = glGenLists(256);
  return listBase != 0;
}

void FontState::releaseGl() {
  // GL objects live in the shared namespace; without any context they went with the process's GL.
  if ((listBase || !pages.empty()) && ensureGl()) {
    if (listBase) glDeleteLists(listBase, 256);
    if (!pages.empty()) glDeleteTextures(static_cast<GLsizei>(pages.size()), pages.data());
  }
  listBase = 0;
  pages.clear();
  quads.clear();
  ready = false;
}

FontState* fontState(Runtime& rt, ObjectHandle font) { return font ? rt.objects->nativeAs<FontState>(font) : nullptr; }

void drawText(const FontState& f, int32_t x, int32_t y, std::string_view text) {
  if (text.empty() || !f.listBase) return;
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  if (!f.pages.empty()) glBindTexture(GL_TEXTURE_2D, f.pages[0]);
  if (f.quads.size() == 256) {
    float pen = static_cast<float>(x);
    const float top = static_cast<float>(y);
    glBegin(GL_QUADS);
    for (const char ch : text) {
      const auto code = static_cast<uint8_t>(ch);
      const FontState::GlyphQuad& q = f.quads[code];
      if (q.drawn) {
        glTexCoord2f(q.s0, q.t0);
        glVertex2f(pen + q.x0, top + q.y0);
        glTexCoord2f(q.s1, q.t0);
        glVertex2f(pen + q.x1, top + q.y0);
        glTexCoord2f(q.s1, q.t1);
        glVertex2f(pen + q.x1, top + q.y1);
        glTexCoord2f(q.s0, q.t1);
        glVertex2f(pen + q.x0, top + q.y1);
      }
      pen += static_cast<float>(f.charWidths[code]);
    }
    glEnd();
  } else {
    glListBase(f.listBase);
    glPushMatrix();
    glTranslatef(static_cast<float>(x), static_cast<float>(y), 0);
    glCallLists(static_cast<GLsizei>(std::min<size_t>(text.size(), 1u << 30)), GL_UNSIGNED_BYTE, text.data());
    glPopMatrix();
    glListBase(0);
  }
  glDisable(GL_TEXTURE_2D);
}

void drawChar(const FontState& f, int32_t x, int32_t y, int32_t code) {
  if (code < 0 || code > 255) return;
  const char ch = static_cast<char>(code);
  drawText(f, x, y, std::string_view(&ch, 1));
}

int32_t measureText(const FontState& f, std::string_view text) {
  int64_t w = 0;
  for (const char ch : text) w += f.charWidths[static_cast<uint8_t>(ch)];
  return static_cast<int32_t>(std::clamp<int64_t>(w, INT32_MIN, INT32_MAX));
}

ObjectHandle systemFont(Runtime& rt) {
  return systemFontFrom(rt, gSystemFont, "arial.ttf");
}

ObjectHandle systemBoldFont(Runtime& rt) {
  return systemFontFrom(rt, gSystemBoldFont, "arial bold.ttf");
}

}  // namespace vespra
