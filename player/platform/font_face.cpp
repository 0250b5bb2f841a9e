/*
 * Opens FreeType faces from font bytes read whole into memory, either from a given file or from
 * the file fontconfig matches to a family name, and sets each to one pixel size, filling its
 * FontMetrics. Impl owns the byte buffer together with the FT_Face that reads from it, plus the
 * synthetic bold and oblique flags that load applies to every outline glyph. A byte becomes a
 * glyph by mapping it through cp1252ToUnicode and then the face's Unicode charmap. Rendered glyphs
 * become 8-bit coverage, and outlines pass through FreeType's decomposer into OutlineSink, which
 * flattens curves into polyline points.
 */
#include "platform/font_face.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

namespace vespra::platform {

namespace {

// The largest font file read: far beyond any real font, small enough to refuse junk quickly.
constexpr uint64_t kMaxFontFileBytes = 64u << 20;
// Pixel sizes FreeType is asked for; the font classes check their own, narrower ranges.
constexpr int kMinPixels = 1, kMaxPixels = 4096;

// Initialised once, on the first call; when FT_Init_FreeType fails, this and every later call
// answer nullptr, with no retry.
FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    return FT_Init_FreeType(&l) == 0 ? l : nullptr;
  }();
  return lib;
}

// Rounds 26.6 fixed point to the nearest pixel, halves away from zero, because integer division
// truncates toward zero: 96 (1.5 px) gives 128/64 = 2, -96 gives -2, 95 gives 127/64 = 1.
int roundedPixels(FT_Pos v26_6) { return static_cast<int>((v26_6 + (v26_6 >= 0 ? 32 : -32)) / 64); }

// Reads a regular file without waiting on devices or pipes (O_NONBLOCK makes opening a FIFO return).
FontFace::OpenStatus readFontFile(const std::string& path, std::vector<unsigned char>& bytes) {
  // An empty path, or one with a NUL that c_str would cut short, is refused without touching the
  // file system.
  if (path.empty() || path.find('\0') != std::string::npos) return FontFace::OpenStatus::kMissing;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // Only a missing file or path component counts as missing; any other open failure, such as a
  // permission error, is unreadable.
  if (fd < 0)
    return errno == ENOENT || errno == ENOTDIR ? FontFace::OpenStatus::kMissing : FontFace::OpenStatus::kUnreadable;
  struct stat st {};
  FontFace::OpenStatus status = FontFace::OpenStatus::kOk;
  // Directories, FIFOs (opened without blocking), devices and files over 64 MiB are refused before
  // anything is read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kMaxFontFileBytes) {
    status = FontFace::OpenStatus::kUnreadable;
  } else {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      // A read interrupted by a signal is retried; an error or end of file stops the loop with
      // what has arrived.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    bytes.resize(got);  // a file that shrank while read is parsed as what was read
    // An empty file is never handed to FreeType.
    if (bytes.empty()) status = FontFace::OpenStatus::kUnreadable;
  }
  ::close(fd);
  return status;
}

// ---- outline flattening ----

struct OutlineSink {
  // Maximum distance in pixels between the curve and its polyline; glyphOutline keeps it at 1/64
  // or more, so the division in segments is well defined.
  float tolerance;
  std::vector<std::vector<OutlinePoint>>* contours;
  // The last point emitted; each curve starts from here.
  OutlinePoint pen{0, 0};

  // 26.6 fixed point to float pixels: 128 becomes 2.0.
  static OutlinePoint at(const FT_Vector* v) {
    return {static_cast<float>(v->x) / 64.0f, static_cast<float>(v->y) / 64.0f};
  }
  void lineTo(OutlinePoint p) {
    contours->back().push_back(p);
    pen = p;
  }
  // Picks n so that bound / n^2 stays within the tolerance, capped at 64. Example: bound 4 and
  // tolerance 0.25 give sqrt(16) = 4 segments; a straight curve (bound 0) still gets 1.
  int segments(float deviationBound) const {
    const float n = std::ceil(std::sqrt(std::max(deviationBound, 0.0f) / tolerance));
    return std::clamp(static_cast<int>(n), 1, 64);
  }
};

float length(float x, float y) { return std::sqrt(x * x + y * y); }

int moveTo(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  // Each move starts a new contour whose first point is the move's target.
  s->contours->emplace_back();
  s->lineTo(OutlineSink::at(to));
  return 0;
}

int lineTo(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  // Opens a contour when a segment arrives before any move, so back() is never taken on an empty
  // list.
  if (s->contours->empty()) s->contours->emplace_back();
  s->lineTo(OutlineSink::at(to));
  return 0;
}

// A quadratic Bezier of n equal parameter steps strays at most |p0 - 2p1 + p2| / (4 n^2).
int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  if (s->contours->empty()) s->contours->emplace_back();
  const OutlinePoint p0 = s->pen, p1 = OutlineSink::at(control), p2 = OutlineSink::at(to);
  // Example: p0 (0,0), p1 (4,8), p2 (8,0) give p0 - 2p1 + p2 = (0,-16), length 16, bound 4; at
  // tolerance 0.25 that makes 4 segments, at 1/64 it makes 16.
  const int n = s->segments(length(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y) / 4.0f);
  // Starts at i = 1 because the pen already holds p0; at i = n, u is 0 and the point lands on p2.
  for (int i = 1; i <= n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n), u = 1 - t;
    s->lineTo({u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x, u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
  }
  return 0;
}

// A cubic strays at most 3 max(|p0 - 2p1 + p2|, |p1 - 2p2 + p3|) / (4 n^2).
int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  if (s->contours->empty()) s->contours->emplace_back();
  const OutlinePoint p0 = s->pen, p1 = OutlineSink::at(c1), p2 = OutlineSink::at(c2), p3 = OutlineSink::at(to);
  const float d = std::max(length(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                           length(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
  const int n = s->segments(3.0f * d / 4.0f);
  for (int i = 1; i <= n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n), u = 1 - t;
    // Bernstein weights of the cubic at t; they sum to 1.
    const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, e = t * t * t;
    s->lineTo({a * p0.x + b * p1.x + c * p2.x + e * p3.x, a * p0.y + b * p1.y + c * p2.y + e * p3.y});
  }
  return 0;
}

}  // namespace

// Calling library here performs FreeType's one-time start-up.
bool fontRasteriserReady() { return library() != nullptr; }

char32_t cp1252ToUnicode(uint8_t byte) {
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  // Only bytes 0x80 to 0x9F go through the table, where a 0 entry means no character; every other
  // byte, 0xA0 to 0xFF included, is its own code point.
  if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80];
  return byte;
}

// Writes one to three bytes, so u must be below 0x10000. Example: U+00E9 becomes 0xC0|3 and
// 0x80|0x29, that is 0xC3 0xA9.
void appendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

std::string cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text)
    if (const char32_t u = cp1252ToUnicode(static_cast<uint8_t>(ch))) appendUtf8(out, u);
  return out;
}

struct FontFace::Impl {
  // Must outlive face; ~Impl's body calls FT_Done_Face before the members, this buffer among them,
  // are destroyed.
  std::vector<unsigned char> bytes;  // FreeType reads the face from here while it lives
  FT_Face face = nullptr;
  std::string path;
  bool emboldened = false, slanted = false;
  FontMetrics metrics;

  ~Impl() {
    if (face) FT_Done_Face(face);
  }

  FT_UInt glyphIndex(uint8_t code) const {
    const char32_t u = cp1252ToUnicode(code);
    // An unmapped byte asks for glyph 0, the font's missing glyph.
    return u ? FT_Get_Char_Index(face, u) : 0;
  }

  // Loads a byte's glyph into the face's slot, with the synthetic styles applied.
  bool load(uint8_t code, FT_Int32 flags) const {
    if (FT_Load_Glyph(face, glyphIndex(code), flags) != 0) return false;
    // Synthetic styles touch only outline glyphs; bitmap glyphs from the font are left as loaded.
    if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
      if (slanted) FT_GlyphSlot_Oblique(face->glyph);
      if (emboldened) FT_GlyphSlot_Embolden(face->glyph);
    }
    return true;
  }

  bool start(int pixels) {
    if (pixels < kMinPixels || pixels > kMaxPixels) return false;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0) return false;
    const FT_Size_Metrics& m = face->size->metrics;
    metrics.emPixels = pixels;
    metrics.ascent = roundedPixels(m.ascender);
    // FreeType gives the descender as a negative value; it is negated so descent is positive.
    metrics.descent = -roundedPixels(m.descender);
    metrics.lineSpacing = roundedPixels(m.height);
    metrics.maxAdvance = roundedPixels(m.max_advance);
    // Underline values stay at their defaults (0 and 1) for faces that are not scalable or have no
    // units per em.
    if (FT_IS_SCALABLE(face) && face->units_per_EM) {
      const double scale = static_cast<double>(pixels) / face->units_per_EM;
      // Font units, negative below the baseline, become pixels below it. Example: 16 px, 2048
      // units, position -150 give 150 × 0.0078125 ≈ 1.17, so 1.
      metrics.underlinePosition = static_cast<int>(std::lround(-face->underline_position * scale));
      metrics.underlineThickness =
          std::max(1, static_cast<int>(std::lround(face->underline_thickness * scale)));
    }
    return true;
  }
};

FontFace::FontFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FontFace::~FontFace() = default;

std::unique_ptr<FontFace> FontFace::openFile(const std::string& path, int pixelSize, OpenStatus* status) {
  OpenStatus dummy;
  // Status goes to a local when the caller passes none, so the code below can assign it
  // unconditionally.
  OpenStatus& st = status ? *status : dummy;
  if (pixelSize < kMinPixels || pixelSize > kMaxPixels) {
    st = OpenStatus::kBadSize;
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  st = readFontFile(path, impl->bytes);
  if (st != OpenStatus::kOk) return nullptr;
  // From here every failure, a failed library start included, reports kUnreadable.
  st = OpenStatus::kUnreadable;
  if (!library()) return nullptr;
  if (FT_New_Memory_Face(library(), impl->bytes.data(), static_cast<FT_Long>(impl->bytes.size()), 0,
                         &impl->face) != 0) {
    // Cleared so ~Impl does not pass it to FT_Done_Face.
    impl->face = nullptr;
    return nullptr;
  }
  // The result is ignored; glyph lookup then goes through whichever charmap the face has active.
  FT_Select_Charmap(impl->face, FT_ENCODING_UNICODE);
  if (!impl->start(pixelSize)) return nullptr;
  impl->path = path;
  st = OpenStatus::kOk;
  return std::unique_ptr<FontFace>(new FontFace(std::move(impl)));
}

std::unique_ptr<FontFace> FontFace::openFamily(std::string_view family, int pixelHeight, bool bold, bool italic) {
  if (pixelHeight < kMinPixels || pixelHeight > kMaxPixels || !library()) return nullptr;
  // Control characters never belong to a family name, and a NUL would cut it short.
  std::string name;
  // Bytes below 32 are dropped before the name is converted to UTF-8 for fontconfig.
  for (const char ch : family)
    if (static_cast<uint8_t>(ch) >= 32) name += ch;
  name = cp1252ToUtf8(name);

  std::string file;
  int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  if (!FcInit()) return nullptr;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return nullptr;
  // The name is added as a family string, not parsed as pattern text.
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Configuration and default substitutions fill the pattern before matching; FcFontMatch answers
  // the nearest installed face, not only exact family matches.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match) {
    FcChar8* f = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &f) == FcResultMatch && f) file = reinterpret_cast<const char*>(f);
    // Results are not checked: a match without index, weight or slant keeps the defaults set
    // above.
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    FcPatternDestroy(match);
  }
  if (file.empty()) return nullptr;

  auto impl = std::make_unique<Impl>();
  if (readFontFile(file, impl->bytes) != OpenStatus::kOk) return nullptr;
  if (FT_New_Memory_Face(library(), impl->bytes.data(), static_cast<FT_Long>(impl->bytes.size()),
                         std::max(index, 0), &impl->face) != 0) {
    impl->face = nullptr;
    return nullptr;
  }
  FT_Select_Charmap(impl->face, FT_ENCODING_UNICODE);
  // Bold is synthesised only when the matched face is lighter than demibold; slant only when it is
  // roman, so an oblique face is not slanted twice.
  impl->emboldened = bold && weight < FC_WEIGHT_DEMIBOLD;
  impl->slanted = italic && slant == FC_SLANT_ROMAN;
  if (!impl->start(pixelHeight)) return nullptr;
  impl->path = file;
  return std::unique_ptr<FontFace>(new FontFace(std::move(impl)));
}

const std::string& FontFace::filePath() const { return impl_->path; }

std::string FontFace::familyName() const {
  // FreeType may leave the family name null.
  return impl_->face->family_name ? impl_->face->family_name : std::string();
}

bool FontFace::isBold() const { return impl_->emboldened || (impl_->face->style_flags & FT_STYLE_FLAG_BOLD); }
bool FontFace::isItalic() const { return impl_->slanted || (impl_->face->style_flags & FT_STYLE_FLAG_ITALIC); }
const FontMetrics& FontFace::metrics() const { return impl_->metrics; }

bool FontFace::hasGlyph(uint8_t code) const { return impl_->glyphIndex(code) != 0; }

bool FontFace::glyphBitmap(uint8_t code, GlyphBitmap& out) const {
  out = GlyphBitmap{};
  if (!impl_->load(code, FT_LOAD_DEFAULT)) return false;
  FT_GlyphSlot slot = impl_->face->glyph;
  // Bitmap glyphs from the font are used as they are; outlines are rendered to 8-bit grey.
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& b = slot->bitmap;
  out.advance = roundedPixels(slot->advance.x);
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  out.width = static_cast<int>(b.width);
  out.rows = static_cast<int>(b.rows);
  // The pitch is signed, so rows stored bottom-up are still read top-first, and row padding beyond
  // the width is skipped.
  out.coverage.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.rows), 0);
  for (int y = 0; y < out.rows; ++y) {
    const unsigned char* row = b.buffer + static_cast<ptrdiff_t>(y) * b.pitch;
    uint8_t* dst = out.coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(out.width);
    for (int x = 0; x < out.width; ++x) {
      switch (b.pixel_mode) {
        case FT_PIXEL_MODE_MONO:
          // One bit per pixel, most significant first: x = 10 reads byte 1 with mask 0x80 >> 2 =
          // 0x20.
          dst[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
          break;
        case FT_PIXEL_MODE_GRAY:
          // Fewer grey levels are stretched to 0..255: with 4 levels, 3 becomes 255 and 1 becomes
          // 85.
          dst[x] = b.num_grays == 256 || b.num_grays < 2
                       ? row[x]
                       : static_cast<uint8_t>(row[x] * 255 / (b.num_grays - 1));
          break;
        case FT_PIXEL_MODE_BGRA:
          // Colour glyphs keep only their alpha byte as coverage.
          dst[x] = row[x * 4 + 3];
          break;
        default:
          dst[x] = 0;
      }
    }
  }
  return true;
}

bool FontFace::glyphOutline(uint8_t code, float tolerance, GlyphOutline& out) const {
  out = GlyphOutline{};
  // Unhinted and without embedded bitmaps, so the outline is the font's own shape at this size.
  if (!impl_->load(code, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)) return false;
  FT_GlyphSlot slot = impl_->face->glyph;
  // Set before the format check, so a false answer may still carry the advance.
  out.advance = static_cast<float>(slot->advance.x) / 64.0f;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  OutlineSink sink{std::max(tolerance, 1.0f / 64.0f), &out.contours};
  FT_Outline_Funcs funcs{};
  funcs.move_to = moveTo;
  funcs.line_to = lineTo;
  funcs.conic_to = conicTo;
  funcs.cubic_to = cubicTo;
  if (FT_Outline_Decompose(&slot->outline, &funcs, &sink) != 0) {
    out.contours.clear();
    return false;
  }
  out.evenOdd = (slot->outline.flags & FT_OUTLINE_EVEN_ODD_FILL) != 0;
  bool first = true;
  for (auto& contour : out.contours) {
    // FreeType closes each contour by returning to its start point; the polyline closes itself.
    if (contour.size() > 1 && contour.front().x == contour.back().x && contour.front().y == contour.back().y)
      contour.pop_back();
    for (const OutlinePoint& p : contour) {
      // The box starts from the first point; a glyph without points keeps all zeros.
      if (first) {
        out.minX = out.maxX = p.x;
        out.minY = out.maxY = p.y;
        first = false;
      }
      out.minX = std::min(out.minX, p.x);
      out.maxX = std::max(out.maxX, p.x);
      out.minY = std::min(out.minY, p.y);
      out.maxY = std::max(out.maxY, p.y);
    }
  }
  // Runs after the box is measured, so a removed one-point contour still widens the box.
  std::erase_if(out.contours, [](const auto& c) { return c.size() < 2; });
  return true;
}

int FontFace::kerning(uint8_t left, uint8_t right) const {
  // No kerning table, or a failed lookup, answers 0.
  if (!FT_HAS_KERNING(impl_->face)) return 0;
  FT_Vector k{};
  if (FT_Get_Kerning(impl_->face, impl_->glyphIndex(left), impl_->glyphIndex(right), FT_KERNING_DEFAULT, &k) != 0)
    return 0;
  return roundedPixels(k.x);
}

int FontFace::advance(uint8_t code) const {
  // A glyph that cannot be loaded counts as 0 pixels wide.
  if (!impl_->load(code, FT_LOAD_DEFAULT)) return 0;
  return roundedPixels(impl_->face->glyph->advance.x);
}

TextExtent FontFace::extent(std::string_view text, bool kern) const {
  TextExtent e;
  e.height = impl_->metrics.lineSpacing;
  // Advances cached for this call only, -1 meaning not yet loaded, so "aaa" loads 'a' once;
  // kerning is looked up for every adjacent pair.
  int advances[256];
  std::fill(std::begin(advances), std::end(advances), -1);
  for (size_t i = 0; i < text.size(); ++i) {
    const auto code = static_cast<uint8_t>(text[i]);
    if (advances[code] < 0) advances[code] = advance(code);
    e.width += advances[code];
    if (kern && i + 1 < text.size()) e.width += kerning(code, static_cast<uint8_t>(text[i + 1]));
  }
  return e;
}

}  // namespace vespra::platform
