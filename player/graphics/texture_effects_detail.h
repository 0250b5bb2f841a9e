// Helpers shared by the texture effect kernels: channel access, rounding with halves to even that
// saturates (NaN gives 0), the scratch copy and the cosine-weighted four-corner read.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "graphics/texture_effects.h"

namespace vespra::effects::detail {

constexpr double kPi = 3.14159265358979323846;

inline uint32_t channel(uint32_t p, int c) { return (p >> (8 * c)) & 0xFFu; }
inline uint32_t pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

// Nearest integer, halves to even; out-of-range values saturate and NaN gives 0.
inline int32_t roundSat(double x) {
  if (!(x == x)) return 0;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(std::nearbyint(x));
}

// Rounded and clamped to 0..255 (NaN gives 0).
inline uint32_t roundByte(double x) {
  if (!(x == x)) return 0;
  return static_cast<uint32_t>(std::nearbyint(std::clamp(x, 0.0, 255.0)));
}

// Copies the whole buffer into the scratch image and answers the copy.
inline const uint32_t* copyToScratch(const PixelImage& img, EffectWork& w) {
  if (w.scratch.size() < img.pixels.size()) w.scratch.resize(img.pixels.size());
  std::memcpy(w.scratch.data(), img.pixels.data(), img.pixels.size() * sizeof(uint32_t));
  return w.scratch.data();
}

// The image being written: its row stride and the wrap masks.
struct Frame {
  uint32_t stride, maxX, maxY;
  explicit Frame(const PixelImage& img)
      : stride(static_cast<uint32_t>(img.bufWidth)),
        maxX(static_cast<uint32_t>(img.width - 1)),
        maxY(static_cast<uint32_t>(img.height - 1)) {}
  // The pixel index of (x AND maxX, y AND maxY): always inside the image.
  uint32_t at(uint32_t x, uint32_t y) const { return (y & maxY) * stride + (x & maxX); }
};

inline float cosineWeight(double fraction) { return static_cast<float>(0.5 * (1.0 - std::cos(kPi * fraction))); }

// The cosine-weighted blend of the corners (x0, y0), (x0 + 1, y0), (x0, y0 + 1), (x0 + 1, y0 + 1) of
// the copy, with the fractions fx, fy; alpha 255.
inline uint32_t cosineMix(const uint32_t* copy, const Frame& f, int32_t x0, int32_t y0, double fx, double fy) {
  const double wx = cosineWeight(fx), wy = cosineWeight(fy);
  const double w00 = (1.0 - wx) * (1.0 - wy), w10 = wx * (1.0 - wy), w01 = (1.0 - wx) * wy, w11 = wx * wy;
  const auto x = static_cast<uint32_t>(x0), y = static_cast<uint32_t>(y0);
  const uint32_t a = copy[f.at(x, y)], b = copy[f.at(x + 1, y)], c = copy[f.at(x, y + 1)],
                 d = copy[f.at(x + 1, y + 1)];
  uint32_t out = 0xFF000000u;
  for (int ch = 0; ch < 3; ++ch) {
    const double v = w00 * channel(a, ch) + w10 * channel(b, ch) + w01 * channel(c, ch) + w11 * channel(d, ch);
    out |= roundByte(v) << (8 * ch);
  }
  return out;
}

// The cosine sampler at a real position: corners from the rounded position.
inline uint32_t sampleCosine(const uint32_t* copy, const Frame& f, double x, double y) {
  const int32_t x0 = roundSat(x), y0 = roundSat(y);
  return cosineMix(copy, f, x0, y0, x - x0, y - y0);
}

}  // namespace vespra::effects::detail
