// Glyph rasteriser over FreeType 2 and fontconfig: a face opened from a font file or found by family
// name, at one pixel size, with what the font classes need from it: metrics, glyph bitmaps (8-bit
// coverage), glyph outlines flattened to polylines, kerning and text extents.
//
// Character codes are bytes of script text, read as Windows-1252 (bytes below 128 are ASCII).
// Everything here runs on the main thread; FreeType itself is started on first use.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vespra::platform {

// True when the rasteriser could be started (start-up refuses to run a program otherwise).
bool fontRasteriserReady();

// The Unicode character a Windows-1252 byte stands for; 0 for the five bytes that name none.
char32_t cp1252ToUnicode(uint8_t byte);
// Appends one character (below U+10000) to out as UTF-8.
void appendUtf8(std::string& out, char32_t u);
// Windows-1252 text as UTF-8 (bytes that name no character are dropped).
std::string cp1252ToUtf8(std::string_view text);

struct FontMetrics {
  int emPixels = 0;             // the pixel size the face was opened at (one em)
  int ascent = 0;               // pixels above the baseline of the face's line
  int descent = 0;              // pixels below it (positive)
  int lineSpacing = 0;          // baseline-to-baseline distance
  int maxAdvance = 0;           // widest advance of the face
  int underlinePosition = 0;    // top of the underline, pixels below the baseline
  int underlineThickness = 1;
};

// One glyph rendered: its coverage (0..255) in rows from the top, and where it lies relative to the
// pen on the baseline.
struct GlyphBitmap {
  int width = 0, rows = 0;
  int left = 0;     // columns from the pen to the bitmap's left edge
  int top = 0;      // rows from the bitmap's top down to the baseline (its height above the baseline)
  int advance = 0;  // pen advance, whole pixels
  std::vector<uint8_t> coverage;  // width * rows bytes
};

struct OutlinePoint {
  float x, y;
};

// A glyph's outline at the face's size, in pixels, y up, the pen at (0, 0) on the baseline. Every
// contour is a closed polyline (its last point is not repeated). Curves are flattened so that no point
// of the true curve lies further than the tolerance from the polyline.
struct GlyphOutline {
  std::vector<std::vector<OutlinePoint>> contours;
  bool evenOdd = false;  // fill rule of the contours: even-odd, else non-zero winding
  float advance = 0;
  float minX = 0, minY = 0, maxX = 0, maxY = 0;  // the black box (all 0 for an empty glyph)
};

struct TextExtent {
  int width = 0;   // sum of the advances (with kerning when asked)
  int height = 0;  // the face's line spacing
};

class FontFace {
 public:
  enum class OpenStatus { kOk, kMissing, kUnreadable, kBadSize };

  // The font file at path (TrueType, OpenType, or whatever FreeType reads) at pixelSize (one em). The
  // file is read whole into memory first, so devices and pipes are refused rather than waited on.
  static std::unique_ptr<FontFace> openFile(const std::string& path, int pixelSize,
                                            OpenStatus* status = nullptr);

  // The installed face that best matches a family name (the name is matched as a family name only,
  // never read as a fontconfig pattern), weight and slant, at pixelHeight (one em). A family that is
  // not installed falls back to fontconfig's nearest face (the default sans face). Bold or italic
  // asked of a family without such a face is made from the regular one.
  static std::unique_ptr<FontFace> openFamily(std::string_view family, int pixelHeight, bool bold,
                                              bool italic);

  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  const std::string& filePath() const;  // the file the face came from
  std::string familyName() const;       // the face's own family name
  bool isBold() const;                  // the face is bold, by itself or made so
  bool isItalic() const;
  const FontMetrics& metrics() const;

  // Whether the font holds a glyph for the byte (other than its missing-glyph box).
  bool hasGlyph(uint8_t code) const;
  // Renders the glyph of a byte (the missing-glyph box when the font has none). False when FreeType
  // cannot load or render it; out is then empty.
  bool glyphBitmap(uint8_t code, GlyphBitmap& out) const;
  // The outline of a byte's glyph; tolerance in pixels (at least 1/64).
  bool glyphOutline(uint8_t code, float tolerance, GlyphOutline& out) const;
  // The kerning adjustment between two bytes, whole pixels (0 when the font has no kerning).
  int kerning(uint8_t left, uint8_t right) const;
  // The advance of a byte's glyph, whole pixels.
  int advance(uint8_t code) const;
  TextExtent extent(std::string_view text, bool kern = false) const;

 private:
  struct Impl;
  explicit FontFace(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vespra::platform
