// Each texture filter on a 256 x 256 buffer: the player's kernel against the same computation written
// as a plain loop over bytes. bench/texture_effects.sh prints the ratios (goal: within 1.2x).
//   build/bin/native_bench --benchmark_filter=Effect
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/texture_effects.h"

namespace {

using vespra::EffectWork;
using vespra::PixelImage;
namespace fx = vespra::effects;

constexpr double kPi = 3.14159265358979323846;

// A fixed-seed generator fills all four bytes of every pixel, so both variants of each effect
// start from the same input, alpha included.
PixelImage sampleImage() {
  PixelImage img;
  img.width = img.height = img.bufWidth = img.bufHeight = 256;
  img.pixels.resize(256 * 256);
  uint32_t s = 12345;
  for (uint32_t& p : img.pixels) {
    s = s * 1664525u + 1013904223u;
    p = s ^ (s >> 15);
  }
  return img;
}

// ---- the plain loops: bytes in, bytes out, the formulas written straight in ----

using Bytes = uint8_t*;
// Views the 32-bit pixels as bytes; the plain loops treat bytes 0 to 2 of each pixel as the colour
// channels and leave byte 3 alone unless they set it.
Bytes bytes(PixelImage& img) { return reinterpret_cast<Bytes>(img.pixels.data()); }

// Clamps to 0..255, then rounds in the current rounding mode, which is half to even by default:
// 300 gives 255, -3 gives 0, 127.5 gives 128 and 126.5 gives 126.
uint8_t byteOf(double x) { return static_cast<uint8_t>(std::nearbyint(std::min(255.0, std::max(0.0, x)))); }

// Calls f(value, channel) with channel 0, 1 or 2 for every pixel and stores its answer in place.
template <class F>
void plainEachChannel(PixelImage& img, F f) {
  Bytes p = bytes(img);
  for (int i = 0; i < 256 * 256 * 4; i += 4)
    for (int c = 0; c < 3; ++c) p[i + c] = f(p[i + c], c);
}

// Value is the largest channel on the 0..255 scale, saturation is (max - min) / max, and hue is in
// degrees within [0, 360); a grey pixel gets hue -1. Example (0, 0, 255): v 255, s 1, h 4 * 60 =
// 240.
void plainRgbToHsv(double r, double g, double b, double& h, double& s, double& v) {
  v = std::max(r, std::max(g, b));
  const double m = std::min(r, std::min(g, b));
  s = v != 0 ? (v - m) / v : 0;
  if (s == 0) {
    h = -1;
    return;
  }
  const double d = v - m;
  if (r == v) h = (g - b) / d;
  else if (g == v) h = 2 + (b - r) / d;
  else h = 4 + (r - g) / d;
  h *= 60;
  if (h < 0) h += 360;
}

void plainHsvToRgb(double h, double s, double v, double& r, double& g, double& b) {
  // fmod plus the correction maps any hue, including -1 or one scaled beyond 360, into [0, 360).
  h = std::fmod(h, 360.0);
  if (h < 0) h += 360;
  if (s == 0) {
    r = g = b = v;
    return;
  }
  const double hs = h * double{0.016666668f};
  int i = static_cast<int>(hs);
  const double f = hs - i;
  // The float-rounded factor can make hs reach 6 for hues just below 360, and the sector then
  // wraps to 0.
  if (i >= 6) i -= 6;
  const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  const double tab[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
  r = tab[i][0], g = tab[i][1], b = tab[i][2];
}

template <class F>
void plainHsv(PixelImage& img, F change) {
  Bytes p = bytes(img);
  // Each pixel goes to HSV, through change, and back again, rounded per channel; byte 3 is not
  // touched.
  for (int i = 0; i < 256 * 256 * 4; i += 4) {
    double h, s, v, r, g, b;
    plainRgbToHsv(p[i], p[i + 1], p[i + 2], h, s, v);
    change(h, s, v);
    plainHsvToRgb(h, s, v, r, g, b);
    p[i] = byteOf(r), p[i + 1] = byteOf(g), p[i + 2] = byteOf(b);
  }
}

void plainEqualize(PixelImage& img, bool stretch) {
  Bytes p = bytes(img);
  uint32_t count[3][256] = {};
  for (int i = 0; i < 256 * 256 * 4; i += 4)
    for (int c = 0; c < 3; ++c) ++count[c][p[i + c]];
  uint8_t table[3][256];
  for (int c = 0; c < 3; ++c) {
    // With stretch, lo and hi are the lowest and highest values present, so the ramp runs from lo
    // to hi instead of from 0 to 255.
    int lo = 0, hi = 255;
    if (stretch) {
      while (lo < 255 && !count[c][lo]) ++lo;
      while (hi > 0 && !count[c][hi]) --hi;
    }
    float sum = stretch ? static_cast<float>(lo) : 0.0f;
    const double span = stretch ? hi - lo : 255;
    for (int i = 0; i < 256; ++i) {
      // Each value adds its share of span (count / 65536), so after value 255 the running sum has
      // reached lo + span. Example without stretch when every pixel holds 100: values from 100 up
      // map to 255 and those below map to 0. The sum is rounded to float at every step.
      sum = static_cast<float>(sum + count[c][i] * span / 65536.0);
      table[c][i] = byteOf(sum);
    }
  }
  for (int i = 0; i < 256 * 256 * 4; i += 4)
    for (int c = 0; c < 3; ++c) p[i + c] = table[c][p[i + c]];
}

// n(du, dv) reads the copy at (u + du, v + dv) wrapping; f gets it and answers the channel.
template <class F>
void plain3x3(PixelImage& img, std::vector<uint8_t>& copy, F f) {
  Bytes p = bytes(img);
  // Works from an untouched copy so that every output reads original neighbours; indices wrap with
  // & 255, so edge pixels take their neighbours from the opposite side.
  std::memcpy(copy.data(), p, 256 * 256 * 4);
  const uint8_t* s = copy.data();
  for (int v = 0; v < 256; ++v)
    for (int u = 0; u < 256; ++u)
      for (int c = 0; c < 3; ++c) {
        auto n = [&](int du, int dv) { return int(s[(((v + dv) & 255) * 256 + ((u + du) & 255)) * 4 + c]); };
        // f must answer within 0..255, since the result is narrowed to a byte.
        p[(v * 256 + u) * 4 + c] = static_cast<uint8_t>(f(n));
      }
}

template <class F>
void plainRemap(PixelImage& img, std::vector<uint8_t>& copy, F source) {
  Bytes p = bytes(img);
  // source is called in row order, v then u; noise and tunnel below depend on that order.
  std::memcpy(copy.data(), p, 256 * 256 * 4);
  for (int v = 0; v < 256; ++v)
    for (int u = 0; u < 256; ++u) source(copy.data(), p + (v * 256 + u) * 4, u, v);
}

void plainCosine(const uint8_t* s, uint8_t* out, int x0, int y0, double fx, double fy) {
  // Cosine-shaped weights from the fractional offsets, passed through float: an offset of 0 gives
  // weight 0 and 0.5 gives 0.5. The four neighbours wrap at the image edges, and byte 3 is set to
  // 255.
  const double wx = static_cast<float>(0.5 * (1 - std::cos(kPi * fx)));
  const double wy = static_cast<float>(0.5 * (1 - std::cos(kPi * fy)));
  const uint8_t* a = s + ((y0 & 255) * 256 + (x0 & 255)) * 4;
  const uint8_t* b = s + ((y0 & 255) * 256 + ((x0 + 1) & 255)) * 4;
  const uint8_t* c = s + (((y0 + 1) & 255) * 256 + (x0 & 255)) * 4;
  const uint8_t* d = s + (((y0 + 1) & 255) * 256 + ((x0 + 1) & 255)) * 4;
  for (int k = 0; k < 3; ++k)
    out[k] = byteOf((1 - wx) * (1 - wy) * a[k] + wx * (1 - wy) * b[k] + (1 - wx) * wy * c[k] + wx * wy * d[k]);
  out[3] = 255;
}

void plainSample(const uint8_t* s, uint8_t* out, double x, double y) {
  // Rounds to the nearest pixel and passes on the signed remainder, which lies within [-0.5, 0.5].
  const int x0 = static_cast<int>(std::nearbyint(x)), y0 = static_cast<int>(std::nearbyint(y));
  plainCosine(s, out, x0, y0, x - x0, y - y0);
}

// An effect's name, the player's version, which takes the shared work area, and the plain version,
// which takes a scratch buffer of 256 * 256 * 4 bytes.
struct Pair {
  const char* name;
  void (*vespra)(PixelImage&, EffectWork&);
  void (*plain)(PixelImage&, std::vector<uint8_t>&);
};

// clang-format off
const Pair kPairs[] = {
  {"invert", [](PixelImage& i, EffectWork&) { fx::invertRgb(i.pixels.data(), i.pixels.size()); },
   [](PixelImage& i, std::vector<uint8_t>&) { plainEachChannel(i, [](int x, int) { return uint8_t(255 - x); }); }},
  {"adjustrgb", [](PixelImage& i, EffectWork&) { fx::adjustRgb(i, 10.5, -3, 7); },
   [](PixelImage& i, std::vector<uint8_t>&) {
     const double k[3] = {10.5, -3, 7};
     plainEachChannel(i, [&](int x, int c) { return byteOf(x + k[c]); }); }},
  {"scalergb", [](PixelImage& i, EffectWork&) { fx::scaleRgb(i, 1.1, 0.9, 1.5); },
   [](PixelImage& i, std::vector<uint8_t>&) {
     const double k[3] = {1.1, 0.9, 1.5};
     plainEachChannel(i, [&](int x, int c) { return byteOf(x * k[c]); }); }},
  {"sinergb", [](PixelImage& i, EffectWork&) { fx::sineRgb(i, 1, 2, 3); },
   [](PixelImage& i, std::vector<uint8_t>&) {
     const double k[3] = {1, 2, 3};
     // A sine wave mapped to 0..255: x = 0 gives 127.5, which rounds to 128, and x = 250 with k =
     // 1 gives 255.
     plainEachChannel(i, [&](int x, int c) { return byteOf(127.5 * (1 + std::sin(x * kPi * k[c] / 500))); }); }},
  {"adjusthsv", [](PixelImage& i, EffectWork&) { fx::adjustHsv(i, 20, 0.1, -5); },
   [](PixelImage& i, std::vector<uint8_t>&) {
     plainHsv(i, [](double& h, double& s, double& v) {
       // Saturation is clamped to [0, 1] and value to [0, 255]; the hue is left unclamped for
       // plainHsvToRgb to wrap.
       h += 20, s = std::clamp(s + 0.1, 0.0, 1.0), v = std::clamp(v - 5, 0.0, 255.0); }); }},
  {"scalehsv", [](PixelImage& i, EffectWork&) { fx::scaleHsv(i, 1.5, 0.9, 1.1); },
   [](PixelImage& i, std::vector<uint8_t>&) {
     plainHsv(i, [](double& h, double& s, double& v) {
       h *= 1.5, s = std::clamp(s * 0.9, 0.0, 1.0), v = std::clamp(v * 1.1, 0.0, 255.0); }); }},
  {"equalizefull", [](PixelImage& i, EffectWork&) { fx::equalizeFull(i); },
   [](PixelImage& i, std::vector<uint8_t>&) { plainEqualize(i, false); }},
  {"equalizestretch", [](PixelImage& i, EffectWork&) { fx::equalizeStretch(i); },
   [](PixelImage& i, std::vector<uint8_t>&) { plainEqualize(i, true); }},
  {"blur", fx::blur, [](PixelImage& i, std::vector<uint8_t>& c) {
     plain3x3(i, c, [](auto n) {
       // The 1-2-1 weights in both directions sum to 16, and the shift divides with truncation, so
       // the result stays within 0..255.
       return (n(-1, -1) + 2 * n(0, -1) + n(1, -1) + 2 * n(-1, 0) + 4 * n(0, 0) + 2 * n(1, 0) + n(-1, 1) +
               2 * n(0, 1) + n(1, 1)) >> 4; }); }},
  {"sharpen", fx::sharpen, [](PixelImage& i, std::vector<uint8_t>& c) {
     plain3x3(i, c, [](auto n) {
       // The weights cancel on a flat area: 100 everywhere gives 250 - 50 - 100 = 100. Each
       // division truncates separately before the clamp.
       return std::clamp((5 * n(0, 0)) / 2 - (n(-1, -1) + n(1, -1) + n(-1, 1) + n(1, 1)) / 8 -
                         (n(-1, 0) + n(1, 0) + n(0, -1) + n(0, 1)) / 4, 0, 255); }); }},
  {"edgehorizontal", fx::edgeHorizontal, [](PixelImage& i, std::vector<uint8_t>& c) {
     plain3x3(i, c, [](auto n) {
       // The row above minus the row below, with 1-2-1 weights, doubled and capped at 255; a flat
       // area gives 0.
       return std::min(255, 2 * std::abs(n(-1, -1) + 2 * n(0, -1) + n(1, -1) - n(-1, 1) - 2 * n(0, 1) - n(1, 1))); }); }},
  {"edgevertical", fx::edgeVertical, [](PixelImage& i, std::vector<uint8_t>& c) {
     plain3x3(i, c, [](auto n) {
       return std::min(255, 2 * std::abs(n(-1, -1) + 2 * n(-1, 0) + n(-1, 1) - n(1, -1) - 2 * n(1, 0) - n(1, 1))); }); }},
  {"emboss", fx::emboss, [](PixelImage& i, std::vector<uint8_t>& c) {
     plain3x3(i, c, [](auto n) {
       const int gx = 128 + n(1, -1) + n(1, 0) + n(1, 1) - n(-1, -1) - n(-1, 0) - n(-1, 1);
       const int gy = 128 + n(-1, 1) + n(0, 1) + n(1, 1) - n(-1, -1) - n(0, -1) - n(1, -1);
       // Both gradients carry an offset of 128, so a flat area gives sqrt(128² + 128²) ≈ 181.02,
       // which rounds to 181.
       return std::min(255, static_cast<int>(std::nearbyint(std::sqrt(double(gx * gx + gy * gy))))); }); }},
  {"sculpture", fx::sculpture, [](PixelImage& i, std::vector<uint8_t>& c) {
     plain3x3(i, c, [](auto n) {
       const int gx = n(-1, -1) + 2 * n(-1, 0) + n(-1, 1) - n(1, -1) - 2 * n(1, 0) - n(1, 1);
       const int gy = n(-1, -1) + 2 * n(0, -1) + n(1, -1) - n(-1, 1) - 2 * n(0, 1) - n(1, 1);
       // With no horizontal gradient, the sign of gy alone picks 196, 128 or 64.
       if (gx == 0) return gy > 0 ? 196 : gy == 0 ? 128 : 64;
       // atan's range maps to about ±63.75 and is shifted by 127.5 when gx > 0; the & 255 folds
       // negative results into a byte, so -10 becomes 246. Example gx > 0, gy = 0: 127.5 rounds to
       // 128.
       return static_cast<int>(std::nearbyint(255 / (2 * kPi) * std::atan(double(gy) / gx) + (gx > 0 ? 127.5 : 0))) & 255; }); }},
  {"dilate", fx::dilate, [](PixelImage& i, std::vector<uint8_t>& c) {
     plain3x3(i, c, [](auto n) {
       int m = 0;
       for (int dv = -1; dv <= 1; ++dv)
         for (int du = -1; du <= 1; ++du) m = std::max(m, n(du, dv));
       return m; }); }},
  {"erode", fx::erode, [](PixelImage& i, std::vector<uint8_t>& c) {
     plain3x3(i, c, [](auto n) {
       int m = 255;
       for (int dv = -1; dv <= 1; ++dv)
         for (int du = -1; du <= 1; ++du) m = std::min(m, n(du, dv));
       return m; }); }},
  {"median", fx::median, [](PixelImage& i, std::vector<uint8_t>& c) {
     plain3x3(i, c, [](auto n) {
       int v[9], k = 0;
       for (int dv = -1; dv <= 1; ++dv)
         for (int du = -1; du <= 1; ++du) v[k++] = n(du, dv);
       // nth_element places the fifth smallest of the nine at index 4, which is the median.
       std::nth_element(v, v + 4, v + 9);
       return v[4]; }); }},
  {"movedistort", [](PixelImage& i, EffectWork& w) { fx::moveDistort(i, w, 3, -5); },
   [](PixelImage& i, std::vector<uint8_t>& c) {
     plainRemap(i, c, [](const uint8_t* s, uint8_t* out, int u, int v) {
       // Output (u, v) takes the source pixel at (u + 3, v - 5), wrapped.
       std::memcpy(out, s + (((v - 5) & 255) * 256 + ((u + 3) & 255)) * 4, 4); }); }},
  {"noise", [](PixelImage& i, EffectWork& w) { fx::noise(i, w, 99, 4); },
   [](PixelImage& i, std::vector<uint8_t>& c) {
     uint32_t seed = 99;
     plainRemap(i, c, [&](const uint8_t* s, uint8_t* out, int u, int v) {
       // A multiplicative generator, seeded with 99 on each call and stepped twice per pixel. The
       // top 16 bits minus 32767 lie in -32767..32768, and the arithmetic shift by 12 turns that
       // into offsets of -8..8.
       seed *= 22695477u;
       const int ox = int(seed >> 16) - 32767;
       seed *= 22695477u;
       const int oy = int(seed >> 16) - 32767;
       std::memcpy(out, s + (((v + (oy >> 12)) & 255) * 256 + ((u + (ox >> 12)) & 255)) * 4, 4); }); }},
  {"logpolar", fx::logPolar, [](PixelImage& i, std::vector<uint8_t>& c) {
     plainRemap(i, c, [](const uint8_t* s, uint8_t* out, int u, int v) {
       // Row v sets the radius exp(2πv / 256), from 1 at v = 0 to about 522 at v = 255, and column
       // u sets the angle, both about the centre (128, 128); samples beyond the image wrap.
       const double k = 2 * kPi / 256, r = std::exp(k * v), t = k * u;
       plainSample(s, out, r * std::cos(t) + 128, r * std::sin(t) + 128); }); }},
  {"sinedistort", [](PixelImage& i, EffectWork& w) { fx::sineDistort(i, w, 30, 10, 20, 6); },
   [](PixelImage& i, std::vector<uint8_t>& c) {
     plainRemap(i, c, [](const uint8_t* s, uint8_t* out, int u, int v) {
       plainSample(s, out, u + 10 * std::sin(v * 30.0 / 1000), v + 6 * std::sin(u * 20.0 / 1000)); }); }},
  {"tunnel", [](PixelImage& i, EffectWork& w) { fx::tunnel(i, w, 1.5); },
   [](PixelImage& i, std::vector<uint8_t>& c) {
     // The sample position is captured by reference and kept between pixels, so in column 128,
     // where dx is 0, each pixel reuses the position computed for its left neighbour.
     int x0 = 0, y0 = 0;
     double fx = 0, fy = 0;
     plainRemap(i, c, [&](const uint8_t* s, uint8_t* out, int u, int v) {
       const int dx = u - 128, dy = v - 128;
       if (dx != 0) {
         const double t = std::atan(double(dy) / dx);
         // The angle picks the source column, with the right half offset by 128, and the depth is
         // 768 cos t / |dx|, where 1.5 is the value passed to fx::tunnel. Example dx = 128, dy =
         // 0: sx 128, sy 6.
         const double sx = t * 256 / (2 * kPi) + (dx > 0 ? 128 : 0), sy = std::abs(512 * 1.5 * std::cos(t) / dx);
         x0 = int(std::nearbyint(sx)), y0 = int(std::nearbyint(sy)), fx = sx - x0, fy = sy - y0;
       }
       plainCosine(s, out, x0, y0, fx, fy); }); }},
  {"twirl", [](PixelImage& i, EffectWork& w) { fx::twirl(i, w, 2, 1); },
   [](PixelImage& i, std::vector<uint8_t>& c) {
     plainRemap(i, c, [](const uint8_t* s, uint8_t* out, int u, int v) {
       const double dx = u - 128, dy = v - 128, d = 128 - std::sqrt(dx * dx + dy * dy);
       // Outside radius 128 the pixel is copied unchanged, with byte 3 set to 255.
       if (d <= 0) {
         std::memcpy(out, s + (v * 256 + u) * 4, 3);
         out[3] = 255;
         return;
       }
       // The rotation grows with the square of d, the depth inside the rim: d = 64 gives about
       // 22.6 radians.
       const double phi = d * d * 2 / (1 * std::sqrt(131072.0));
       plainSample(s, out, std::cos(phi) * dx - std::sin(phi) * dy + 128, std::sin(phi) * dx + std::cos(phi) * dy + 128); }); }},
  {"kaleidoscope", [](PixelImage& i, EffectWork&) { fx::kaleidoscope(i, 1); },
   [](PixelImage& i, std::vector<uint8_t>&) {
     uint32_t* p = i.pixels.data();
     // Three in-place mirror passes: the top-left quadrant into the top-right, then the top half
     // of the right columns into the bottom-right, then the bottom-right into the bottom-left.
     // Each pass reads what the previous one wrote, so this order is required; whole 32-bit pixels
     // are copied, alpha included.
     for (int v = 0; v < 128; ++v)
       for (int u = 0; u < 128; ++u) p[v * 256 + 255 - u] = p[v * 256 + u];
     for (int v = 0; v < 128; ++v)
       for (int u = 128; u < 256; ++u) p[(255 - v) * 256 + u] = p[v * 256 + u];
     for (int v = 128; v < 256; ++v)
       for (int u = 0; u < 128; ++u) p[v * 256 + u] = p[v * 256 + 255 - u]; }},
  {"maketilable", [](PixelImage& i, EffectWork& w) { fx::makeTilable(i, w, 100); },
   [](PixelImage& i, std::vector<uint8_t>& c) {
     // k scales the squared distance beyond radius 28 so that it reaches 0.75 at radius 128.
     const double k = 0.75 / double(128 * 128 - 28 * 28);
     plainRemap(i, c, [&](const uint8_t* s, uint8_t* out, int u, int v) {
       const int d = (u - 128) * (u - 128) + (v - 128) * (v - 128) - 28 * 28;
       const uint8_t* own = s + (v * 256 + u) * 4;
       std::memcpy(out, own, 4);
       if (d <= 0) return;
       // Pixels within radius 28 keep their own value. Further out, the own weight falls from 1 to
       // 0.25 while the three reflected images (through the centre, left-right and top-bottom)
       // share the rest equally; from radius 128 outwards all four weigh 0.25.
       const double dk = d * k, ow = dk <= 0.75 ? 1 - dk : 0.25, mw = dk <= 0.75 ? dk * 0.333333 : 0.25;
       const uint8_t* a = s + ((255 - v) * 256 + 255 - u) * 4;
       const uint8_t* b = s + (v * 256 + 255 - u) * 4;
       const uint8_t* e = s + ((255 - v) * 256 + u) * 4;
       for (int ch = 0; ch < 3; ++ch) out[ch] = byteOf(ow * own[ch] + mw * (a[ch] + b[ch] + e[ch])); }); }},
  {"tile", fx::tile, [](PixelImage& i, std::vector<uint8_t>& c) {
     const uint8_t* p = bytes(i);
     std::memset(c.data(), 0, c.size());
     for (int v = 0; v < 256; ++v)
       for (int u = 0; u < 256; ++u) {
         // Output (u, v) averages the 2 x 2 block at (2u, 2v), wrapped, so the half-size image
         // appears four times. a and b are even, so a + 1 and b + 1 stay within 255.
         const int a = (2 * u) & 255, b = (2 * v) & 255;
         uint8_t* out = c.data() + (v * 256 + u) * 4;
         for (int ch = 0; ch < 3; ++ch)
           out[ch] = uint8_t((p[(b * 256 + a) * 4 + ch] + p[(b * 256 + a + 1) * 4 + ch] + p[((b + 1) * 256 + a) * 4 + ch] +
                              p[((b + 1) * 256 + a + 1) * 4 + ch]) >> 2);
         out[3] = 255;
       }
     // The result is built in the scratch buffer and copied back, because from column 128 on the
     // wrapped reads reach pixels already rewritten in the same row.
     std::memcpy(bytes(i), c.data(), c.size()); }},
};
// clang-format on

void runVespra(benchmark::State& state, const Pair* pair) {
  // Each iteration restores the source pixels with timing paused, so every run filters identical
  // input and the copy is not measured.
  const PixelImage source = sampleImage();
  PixelImage img = source;
  EffectWork& work = vespra::effectWork();
  for (auto _ : state) {
    state.PauseTiming();
    img.pixels = source.pixels;
    state.ResumeTiming();
    pair->vespra(img, work);
    benchmark::DoNotOptimize(img.pixels.data());
  }
}

void runPlain(benchmark::State& state, const Pair* pair) {
  const PixelImage source = sampleImage();
  PixelImage img = source;
  std::vector<uint8_t> copy(256 * 256 * 4);
  for (auto _ : state) {
    state.PauseTiming();
    img.pixels = source.pixels;
    state.ResumeTiming();
    pair->plain(img, copy);
    benchmark::DoNotOptimize(img.pixels.data());
  }
}

const bool kRegistered = [] {
  // Runs during static initialisation and registers a player benchmark and a plain benchmark for
  // every entry, named Effect/<name>/vespra and Effect/<name>/plain. Each benchmark gets a pointer
  // to its entry in kPairs, which lives for the whole program.
  for (const Pair& p : kPairs) {
    benchmark::RegisterBenchmark((std::string("Effect/") + p.name + "/vespra").c_str(), runVespra, &p)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("Effect/") + p.name + "/plain").c_str(), runPlain, &p)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
