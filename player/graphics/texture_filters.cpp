// 3 x 3 neighbourhood filters: each pixel is computed per channel from the unchanged copy of its nine
// neighbours, the image wrapping round at its edges; alpha is kept.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "graphics/texture_effects.h"
#include "graphics/texture_effects_detail.h"

namespace vespra::effects {
namespace {

using detail::channel;
using detail::Frame;

// n[0..8] are N(-1,-1), N(0,-1), N(1,-1), N(-1,0), N(0,0), N(1,0), N(-1,1), N(0,1), N(1,1).
template <class F>
void neighbourhood(PixelImage& img, EffectWork& w, F f) {
  // The filter reads only from a copy taken first. Reading in place would feed pixels already
  // filtered on the row above into the rows that follow.
  const uint32_t* s = detail::copyToScratch(img, w);
  const Frame fr(img);
  uint32_t* out = img.pixels.data();
  for (uint32_t v = 0; v <= fr.maxY; ++v) {
    // Unsigned wrap makes the torus: at v = 0, v - 1 is 0xFFFFFFFF, and AND 255 selects row 255.
    // This holds only because the dimensions are powers of two, which 256 x 256 buffers ensure.
    const uint32_t r0 = ((v - 1) & fr.maxY) * fr.stride, r1 = v * fr.stride, r2 = ((v + 1) & fr.maxY) * fr.stride;
    for (uint32_t u = 0; u <= fr.maxX; ++u) {
      const uint32_t c0 = (u - 1) & fr.maxX, c2 = (u + 1) & fr.maxX;
      const uint32_t p[9] = {s[r0 + c0], s[r0 + u], s[r0 + c2], s[r1 + c0], s[r1 + u],
                             s[r1 + c2], s[r2 + c0], s[r2 + u], s[r2 + c2]};
      // The centre pixel's alpha is kept; f must answer 0..255, or its bits would spill into the
      // next channel.
      uint32_t result = p[4] & 0xFF000000u;
      for (int ch = 0; ch < 3; ++ch) {
        const int n[9] = {int(channel(p[0], ch)), int(channel(p[1], ch)), int(channel(p[2], ch)),
                          int(channel(p[3], ch)), int(channel(p[4], ch)), int(channel(p[5], ch)),
                          int(channel(p[6], ch)), int(channel(p[7], ch)), int(channel(p[8], ch))};
        result |= static_cast<uint32_t>(f(n)) << (8 * ch);
      }
      out[r1 + u] = result;
    }
  }
}

// Compare and exchange: afterwards a is the smaller.
inline void order(int& a, int& b) {
  const int lo = std::min(a, b), hi = std::max(a, b);
  a = lo;
  b = hi;
}

// The median of nine by a fixed exchange network.
inline int median9(const int (&n)[9]) {
  // Nineteen exchanges leave the median in p[4] without fully sorting the nine.
  int p[9] = {n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8]};
  order(p[1], p[2]), order(p[4], p[5]), order(p[7], p[8]);
  order(p[0], p[1]), order(p[3], p[4]), order(p[6], p[7]);
  order(p[1], p[2]), order(p[4], p[5]), order(p[7], p[8]);
  order(p[0], p[3]), order(p[5], p[8]), order(p[4], p[7]);
  order(p[3], p[6]), order(p[1], p[4]), order(p[2], p[5]);
  order(p[4], p[7]), order(p[4], p[2]), order(p[6], p[4]);
  order(p[4], p[2]);
  return p[4];
}

}  // namespace

void blur(PixelImage& img, EffectWork& w) {
  neighbourhood(img, w, [](const int (&n)[9]) {
    // The weights add to 16, so the shift divides by it. A lone 255 centre on black gives 4 * 255
    // >> 4 = 63.
    return (n[0] + 2 * n[1] + n[2] + 2 * n[3] + 4 * n[4] + 2 * n[5] + n[6] + 2 * n[7] + n[8]) >> 4;
  });
}

void sharpen(PixelImage& img, EffectWork& w) {
  neighbourhood(img, w, [](const int (&n)[9]) {
    // The weights come to 5/2 - 4/8 - 4/4 = 1, so a flat area stays flat: all 100 gives 250 - 50 -
    // 100 = 100. Each division truncates on its own.
    const int v = (5 * n[4]) / 2 - (n[0] + n[2] + n[6] + n[8]) / 8 - (n[3] + n[5] + n[1] + n[7]) / 4;
    return std::clamp(v, 0, 255);
  });
}

void edgeHorizontal(PixelImage& img, EffectWork& w) {
  neighbourhood(img, w, [](const int (&n)[9]) {
    // The top row minus the bottom row, weighted 1, 2, 1, then doubled and capped at 255.
    return std::min(255, 2 * std::abs((n[0] + 2 * n[1] + n[2]) - (n[6] + 2 * n[7] + n[8])));
  });
}

void edgeVertical(PixelImage& img, EffectWork& w) {
  neighbourhood(img, w, [](const int (&n)[9]) {
    // The left column minus the right column, with the same weights and cap.
    return std::min(255, 2 * std::abs((n[0] + 2 * n[3] + n[6]) - (n[2] + 2 * n[5] + n[8])));
  });
}

void emboss(PixelImage& img, EffectWork& w) {
  neighbourhood(img, w, [](const int (&n)[9]) {
    // 128 is added to both gradients before the magnitude, so a flat area gives sqrt(128² + 128²),
    // about 181.
    const int gx = 128 + n[2] + n[5] + n[8] - n[0] - n[3] - n[6];
    const int gy = 128 + n[6] + n[7] + n[8] - n[0] - n[1] - n[2];
    return static_cast<int>(detail::roundByte(std::sqrt(static_cast<double>(gx * gx + gy * gy))));
  });
}

void sculpture(PixelImage& img, EffectWork& w) {
  neighbourhood(img, w, [](const int (&n)[9]) {
    const int gx = n[0] + 2 * n[3] + n[6] - n[2] - 2 * n[5] - n[8];
    const int gy = n[0] + 2 * n[1] + n[2] - n[6] - 2 * n[7] - n[8];
    // With no horizontal change the angle is not defined, so only the sign of gy picks 196, 128 or
    // 64.
    if (gx == 0) return gy > 0 ? 196 : gy == 0 ? 128 : 64;
    // atan scaled gives -63.75..63.75, and gx > 0 shifts that by 127.5. For gx = 1, gy = 1 the
    // result is 31.875 + 127.5, which rounds to 159; for gx = -1, gy = 1 it is -31.875, which
    // rounds to -32 and becomes 224 after the mask.
    const double angle = 255.0 / (2 * detail::kPi) * std::atan(static_cast<double>(gy) / gx) + (gx > 0 ? 127.5 : 0.0);
    return detail::roundSat(angle) & 0xFF;  // the low 8 bits: negative angles wrap
  });
}

void dilate(PixelImage& img, EffectWork& w) {
  // Maximum and minimum are taken per channel, so one output pixel can combine channels from
  // different neighbours.
  neighbourhood(img, w, [](const int (&n)[9]) { return *std::max_element(n, n + 9); });
}

void erode(PixelImage& img, EffectWork& w) {
  neighbourhood(img, w, [](const int (&n)[9]) { return *std::min_element(n, n + 9); });
}

// Per channel as well, so the output colour need not be any one neighbour's colour.
void median(PixelImage& img, EffectWork& w) { neighbourhood(img, w, median9); }

}  // namespace vespra::effects
