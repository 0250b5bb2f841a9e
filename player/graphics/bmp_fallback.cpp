/*
 * Decodes uncompressed 24-bit and 32-bit BMP files, including 32-bit ones whose channels are set
 * by bit masks, into top-first rows of colour integers with red in the lowest byte. read32 and
 * read16 read little-endian header fields, channel scales one masked field to 8 bits, and
 * decodeMaskedBmp checks the header, picks the masks, checks that the pixel data fits, then
 * converts every pixel. The output is written only when decoding succeeds.
 */
#include "graphics/bmp_fallback.h"

namespace vespra {

namespace {

uint32_t read32(const std::vector<uint8_t>& f, size_t at) {
  return uint32_t{f[at]} | uint32_t{f[at + 1]} << 8 | uint32_t{f[at + 2]} << 16 | uint32_t{f[at + 3]} << 24;
}
uint16_t read16(const std::vector<uint8_t>& f, size_t at) { return static_cast<uint16_t>(f[at] | f[at + 1] << 8); }

// The 8-bit value of the channel that mask selects in a pixel word (255 for an absent channel when
// `absent` says so).
uint8_t channel(uint32_t word, uint32_t mask, uint8_t absent) {
  // Alpha passes 255 here and colours pass 0, so a file without an alpha mask decodes as fully
  // opaque.
  if (!mask) return absent;
  // Finds the mask's lowest set bit; the loop ends because the mask is nonzero.
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const uint64_t max = mask >> shift;
  const uint64_t v = (word & mask) >> shift;
  // A full 8-bit field is taken as is; narrower fields are rounded to 0..255, e.g. a 5-bit mask
  // gives max 31 and v = 16 gives (4080 + 15) / 31 = 132.
  return static_cast<uint8_t>(max == 255 ? v : (v * 255 + max / 2) / max);
}

}  // namespace

bool decodeMaskedBmp(const std::vector<uint8_t>& f, uint64_t most, DecodedBmp* out) {
  // 54 bytes is the 14-byte file header plus the smallest accepted info header of 40 bytes.
  if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') return false;
  const uint32_t pixelOffset = read32(f, 10);
  const uint32_t headerSize = read32(f, 14);
  if (headerSize < 40 || headerSize > 124 || 14u + headerSize > f.size()) return false;
  const int32_t w = static_cast<int32_t>(read32(f, 18));
  const int32_t rawH = static_cast<int32_t>(read32(f, 22));
  const uint16_t bpp = read16(f, 28);
  const uint32_t compression = read32(f, 30);
  // INT32_MIN is refused because negating it below would overflow.
  if (w <= 0 || rawH == 0 || rawH == INT32_MIN || (bpp != 24 && bpp != 32)) return false;
  const bool topDown = rawH < 0;
  const int32_t h = topDown ? -rawH : rawH;
  // The pixel bound is checked before anything is allocated.
  if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > most) return false;
  // With these defaults, a plain little-endian pixel word holds blue in its lowest byte, and the
  // zero alpha mask makes the pixel opaque.
  uint32_t masks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0};  // red, green, blue, alpha
  if (compression == 3 || compression == 6) {
    if (bpp != 32) return false;
    const size_t at = 14 + 40;
    // Encoding 6 carries a fourth, alpha mask; encoding 3 carries three.
    const size_t count = compression == 6 ? 4 : 3;
    if (headerSize >= 52) {  // masks inside the header (V2 and later)
      // Only masks that lie wholly inside the header are read: a 52-byte header ends at 66, so i =
      // 0..2 all fit.
      for (size_t i = 0; i < count && 14 + 40 + 4 * i + 4 <= 14u + headerSize; ++i) masks[i] = read32(f, at + 4 * i);
      // A header of 56 bytes or more holds an alpha mask even under encoding 3.
      if (headerSize >= 56) masks[3] = read32(f, at + 12);
    } else {  // masks after the header
      // With a 40-byte header the masks follow it in the file, so they must fit in the file
      // itself.
      if (at + 4 * count > f.size()) return false;
      for (size_t i = 0; i < count; ++i) masks[i] = read32(f, at + 4 * i);
    }
  } else if (compression != 0) {
    return false;
  }
  // Rows are padded to 4 bytes: w = 3 at 24 bits gives 9 bytes, rounded up to 12.
  const uint64_t rowBytes = (static_cast<uint64_t>(w) * bpp / 8 + 3) & ~uint64_t{3};
  // The offset is checked first so that the subtraction cannot wrap.
  if (pixelOffset > f.size() || rowBytes * static_cast<uint64_t>(h) > f.size() - pixelOffset) return false;
  DecodedBmp d;
  d.width = w;
  d.height = h;
  d.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int32_t y = 0; y < h; ++y) {
    // Bottom-up files store output row y at file row h - 1 - y.
    const size_t row = pixelOffset + static_cast<size_t>(rowBytes) * static_cast<size_t>(topDown ? y : h - 1 - y);
    for (int32_t x = 0; x < w; ++x) {
      const size_t at = row + static_cast<size_t>(x) * (bpp / 8);
      // A 24-bit pixel is assembled from three bytes into the same layout the default masks
      // expect.
      const uint32_t word = bpp == 32 ? read32(f, at) : uint32_t{f[at]} | uint32_t{f[at + 1]} << 8 | uint32_t{f[at + 2]} << 16;
      d.rgba[static_cast<size_t>(y) * w + x] = uint32_t{channel(word, masks[0], 0)} | uint32_t{channel(word, masks[1], 0)} << 8 |
                                               uint32_t{channel(word, masks[2], 0)} << 16 |
                                               uint32_t{channel(word, masks[3], 255)} << 24;
    }
  }
  *out = std::move(d);
  return true;
}

}  // namespace vespra
