// Build-time generator of the two images the player loads beside itself:
//   console_bitmaps font <console font .psf or .psf.gz> <font.bmp>
//   console_bitmaps icons <icons.bmp>
// font.bmp: 16 x 16 cells of 8 x 16 pixels, cell n holding the glyph of Windows-1252 code n (white on
// black, found through the console font's Unicode table); icons.bmp: 16 x 16 cells of 16 x 16 pixels
// drawn here, on the key colour red 123, green 45, blue 67 that the player makes transparent.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

struct Image {
  int width, height;
  std::vector<uint32_t> rgb;  // 0x00RRGGBB, rows from the top
  Image(int w, int h, uint32_t fill) : width(w), height(h), rgb(static_cast<size_t>(w) * h, fill) {}
  void set(int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < width && y < height) rgb[static_cast<size_t>(y) * width + x] = c;
  }
};

void put16(std::string& s, uint32_t v) { s += static_cast<char>(v & 255); s += static_cast<char>((v >> 8) & 255); }
void put32(std::string& s, uint32_t v) { put16(s, v & 0xFFFF); put16(s, v >> 16); }

// An uncompressed 24-bit BMP, rows bottom-up and padded to four bytes.
bool writeBmp(const Image& img, const char* path) {
  const uint32_t rowBytes = (static_cast<uint32_t>(img.width) * 3 + 3) & ~3u;
  const uint32_t dataBytes = rowBytes * static_cast<uint32_t>(img.height);
  std::string out;
  out += "BM";
  put32(out, 54 + dataBytes);
  put32(out, 0);
  put32(out, 54);
  put32(out, 40);
  put32(out, static_cast<uint32_t>(img.width));
  put32(out, static_cast<uint32_t>(img.height));
  put16(out, 1);
  put16(out, 24);
  put32(out, 0);
  put32(out, dataBytes);
  put32(out, 2835);
  put32(out, 2835);
  put32(out, 0);
  put32(out, 0);
  for (int y = img.height - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < img.width; ++x) {
      const uint32_t c = img.rgb[static_cast<size_t>(y) * img.width + x];
      row += static_cast<char>(c & 255);
      row += static_cast<char>((c >> 8) & 255);
      row += static_cast<char>((c >> 16) & 255);
    }
    row.resize(rowBytes, '\0');
    out += row;
  }
  std::ofstream f(path, std::ios::binary);
  f.write(out.data(), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(f);
}

bool readGzip(const char* path, std::string* out) {
  gzFile f = gzopen(path, "rb");
  if (!f) return false;
  char buf[4096];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out->append(buf, static_cast<size_t>(n));
  gzclose(f);
  return n == 0;
}

// Unicode of the Windows-1252 codes 128-159 (0: not defined); all other codes are their own.
constexpr std::array<uint16_t, 32> kHigh1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

uint32_t unicodeOf1252(int code) {
  if (code >= 128 && code < 160) return kHigh1252[static_cast<size_t>(code - 128)];
  if (code == 127) return 0x2302;  // the house the PC console shows there
  return static_cast<uint32_t>(code);
}

int makeFont(const char* psfPath, const char* outPath) {
  std::string psf;
  if (!readGzip(psfPath, &psf) || psf.size() < 4) {
    std::fprintf(stderr, "console_bitmaps: cannot read %s\n", psfPath);
    return 1;
  }
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(psf[i]); };
  size_t glyphCount = 0, glyphBytes = 0, glyphStart = 0, width = 8, height = 0;
  bool unicode = false, psf2 = false;
  if (byte(0) == 0x36 && byte(1) == 0x04) {  // PSF 1
    glyphCount = (byte(2) & 1) ? 512 : 256;
    unicode = (byte(2) & 2) != 0;
    height = glyphBytes = byte(3);
    glyphStart = 4;
  } else if (psf.size() >= 32 && byte(0) == 0x72 && byte(1) == 0xB5 && byte(2) == 0x4A && byte(3) == 0x86) {
    const auto word = [&](size_t i) {
      return static_cast<size_t>(byte(i) | byte(i + 1) << 8 | byte(i + 2) << 16 | static_cast<uint32_t>(byte(i + 3)) << 24);
    };
    psf2 = true;
    glyphStart = word(8);
    unicode = (word(12) & 1) != 0;
    glyphCount = word(16);
    glyphBytes = word(20);
    height = word(24);
    width = word(28);
  }
  if (height == 0 || width != 8 || height > 16 || glyphStart + glyphCount * glyphBytes > psf.size()) {
    std::fprintf(stderr, "console_bitmaps: %s is not an 8-pixel-wide console font\n", psfPath);
    return 1;
  }
  // Unicode to glyph, from the table after the glyphs (sequences are skipped).
  std::map<uint32_t, size_t> glyphOf;
  if (unicode) {
    size_t at = glyphStart + glyphCount * glyphBytes;
    for (size_t g = 0; g < glyphCount && at < psf.size(); ++g) {
      bool inSequence = false;
      while (at < psf.size()) {
        uint32_t u = 0;
        if (!psf2) {
          if (at + 1 >= psf.size()) break;
          u = byte(at) | byte(at + 1) << 8;
          at += 2;
          if (u == 0xFFFF) break;
          if (u == 0xFFFE) { inSequence = true; continue; }
        } else {
          const uint8_t b = byte(at);
          if (b == 0xFF) { ++at; break; }
          if (b == 0xFE) { ++at; inSequence = true; continue; }
          const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
          u = extra ? b & (0x3F >> extra) : b;
          ++at;
          for (int k = 0; k < extra && at < psf.size(); ++k, ++at) u = u << 6 | (byte(at) & 0x3F);
        }
        if (!inSequence) glyphOf.emplace(u, g);
      }
    }
  } else {
    for (size_t g = 0; g < glyphCount; ++g) glyphOf.emplace(static_cast<uint32_t>(g), g);
  }
  Image img(128, 256, 0);
  const int top = static_cast<int>(16 - height) / 2;
  for (int code = 32; code < 256; ++code) {
    const uint32_t u = unicodeOf1252(code);
    const auto found = u ? glyphOf.find(u) : glyphOf.end();
    if (found == glyphOf.end()) continue;
    const size_t g = glyphStart + found->second * glyphBytes;
    const int cx = (code % 16) * 8, cy = (code / 16) * 16 + top;
    for (size_t row = 0; row < height; ++row)
      for (int bit = 0; bit < 8; ++bit)
        if (byte(g + row) & (0x80 >> bit)) img.set(cx + bit, cy + static_cast<int>(row), 0xFFFFFF);
  }
  return writeBmp(img, outPath) ? 0 : 1;
}

// ---- icons: sixteen shapes (one per row of cells) in sixteen colours (one per column) ----

constexpr uint32_t kKey = 0x7B2D43;  // red 123, green 45, blue 67
constexpr std::array<uint32_t, 16> kColours = {
    0xFFFFFF, 0xC0C0C0, 0x808080, 0x202020, 0xE02020, 0xF08020, 0xF0E020, 0x80E020,
    0x20C040, 0x20C0C0, 0x2080F0, 0x2030C0, 0x8040E0, 0xE040C0, 0x905020, 0xF0A0A0};

bool nearSegment(double u, double v, double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double t = std::clamp(((u - x1) * dx + (v - y1) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  const double ex = u - (x1 + t * dx), ey = v - (y1 + t * dy);
  return ex * ex + ey * ey < 1.7;
}

// Whether pixel (x, y) of a 16 x 16 cell is inked for shape s; (u, v) is the position about the centre.
bool inked(int s, int x, int y) {
  const double u = x - 7.5, v = y - 7.5, r = std::sqrt(u * u + v * v);
  const double au = std::fabs(u), av = std::fabs(v);
  switch (s) {
    case 0: return au < 7 && av < 7;                                  // square
    case 1: return (au < 7 && av < 7) && !(au < 5 && av < 5);        // frame
    case 2: return r < 7;                                             // disc
    case 3: return r < 7 && r > 4.5;                                  // ring
    case 4: return au + av < 7.5;                                     // diamond
    case 5: return v < 6 && v > -6 && au < (v + 6) * 0.6;             // triangle up
    case 6: return v < 6 && v > -6 && au < (6 - v) * 0.6;             // triangle down
    case 7: return u < 6 && u > -6 && av < (u + 6) * 0.6;             // arrow head left
    case 8: return u < 6 && u > -6 && av < (6 - u) * 0.6;             // arrow head right
    case 9: return (au < 1.6 && av < 7) || (av < 1.6 && au < 7);      // plus
    case 10: return (std::fabs(u - v) < 2 || std::fabs(u + v) < 2) && r < 7.5;  // cross
    case 11: {                                                        // five-pointed star
      const double a = std::atan2(v, u) + 3.14159265 / 2;
      const double k = std::fmod(std::fabs(a * 5 / (2 * 3.14159265)) + 0.5, 1.0) - 0.5;
      return r < 3 + 4.5 * (1 - 2 * std::fabs(k));
    }
    case 12: {                                                        // heart
      const double hx = u / 6.5, hy = -(v + 0.5) / 6.5;
      const double q = hx * hx + hy * hy - 0.6;
      return q * q * q - hx * hx * hy * hy * hy < 0;
    }
    case 13: {                                                        // face
      const bool eye = (std::fabs(u + 2.5) < 1 || std::fabs(u - 2.5) < 1) && v > -3.5 && v < -1.5;
      const bool mouth = r > 3.5 && r < 5 && v > 1;
      return r < 7 && !eye && !mouth;
    }
    case 14: return nearSegment(u, v, -5, 0, -1.5, 4) || nearSegment(u, v, -1.5, 4, 6, -5);  // tick
    default: return av < 2 && au < 7;                                 // bar
  }
}

int makeIcons(const char* outPath) {
  Image img(256, 256, kKey);
  for (int n = 0; n < 256; ++n) {
    const int shape = n / 16, colour = n % 16;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        if (inked(shape, x, y)) img.set((n % 16) * 16 + x, (n / 16) * 16 + y, kColours[static_cast<size_t>(colour)]);
  }
  return writeBmp(img, outPath) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "font" && argc == 4) return makeFont(argv[2], argv[3]);
  if (what == "icons" && argc == 3) return makeIcons(argv[2]);
  std::fprintf(stderr, "usage: console_bitmaps font <font.psf[.gz]> <font.bmp> | icons <icons.bmp>\n");
  return 2;
}
