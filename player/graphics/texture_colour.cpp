// Per-pixel colour operations and histogram equalisation on a texture buffer (whole buffer, memory
// order, alpha kept).
#include <array>
#include <cmath>

#include "graphics/texture_effects.h"
#include "graphics/texture_effects_detail.h"

namespace vespra {

using effects::detail::channel;
using effects::detail::pack;
using effects::detail::roundByte;

// Built on the first call and shared by every texture; the scratch vector starts at 256 * 256
// pixels, so copyToScratch does not need to grow it for any buffer the effects accept, and the
// seed starts at 0.
EffectWork& effectWork() {
  static EffectWork work{std::vector<uint32_t>(256 * 256), 0};
  return work;
}

// Value stays on the 0..255 scale of the inputs and saturation is (max - min) / max in 0..1; a
// grey pixel answers hue -1 with saturation 0.
Hsv rgbToHsv(double r, double g, double b) {
  const double value = std::max({r, g, b}), m = std::min({r, g, b});
  const double s = value != 0 ? (value - m) / value : 0;
  if (s == 0) return {-1, s, value};
  const double d = value - m;
  // The sector comes from which channel is largest, red winning ties, then green. For (255, 128,
  // 0): d = 255, red is largest, so h = 128 / 255 * 60, about 30.1.
  double h = r == value ? (g - b) / d : g == value ? 2 + (b - r) / d : 4 + (r - g) / d;
  h *= 60;
  while (h < 0) h += 360;  // h is within -60..360 here
  while (h >= 360) h -= 360;
  return {h, s, value};
}

namespace {

// Wraps a hue into 0..360. A remainder instead of repeated steps, so a huge or infinite hue cannot
// hang; a hue that is not finite counts as 0.
double wrapHue(double h) {
  if (h >= 0 && h < 360) return h;
  if (!std::isfinite(h)) return 0;
  // fmod keeps the sign of h, so a negative hue leaves a remainder in -360..0, which the next step
  // lifts into range.
  h = std::fmod(h, 360.0);
  if (h < 0) h += 360;
  // A tiny negative remainder plus 360 can round to exactly 360.0, so this step is still needed.
  if (h >= 360) h -= 360;
  return h;
}

}  // namespace

// A grey input hue of -1 wraps to 359 here, but with zero saturation the hue is ignored and all
// three channels take the value.
void hsvToRgb(double h, double s, double value, double* r, double* g, double* b) {
  h = wrapHue(h);
  if (s == 0) {
    *r = *g = *b = value;
    return;
  }
  // hs is the position in 60-degree sectors, i the sector and f the fraction through it. For h =
  // 90: hs is about 1.5, i = 1, f = 0.5, giving red q, green value and blue p.
  const double hs = h * static_cast<double>(0.016666668f);
  auto i = static_cast<int32_t>(hs);
  const double f = hs - i;
  // One sixtieth as a single is slightly large: hues just below 360 reach sector 6, which is sector 0.
  if (i >= 6) i -= 6;
  // p, q and t are the three levels a sector blends between; at s = 1 p is 0.
  const double p = value * (1 - s), q = value * (1 - s * f), t = value * (1 - s * (1 - f));
  switch (i) {
    case 0: *r = value, *g = t, *b = p; break;
    case 1: *r = q, *g = value, *b = p; break;
    case 2: *r = p, *g = value, *b = t; break;
    case 3: *r = p, *g = q, *b = value; break;
    case 4: *r = t, *g = p, *b = value; break;
    default: *r = value, *g = p, *b = q; break;
  }
}

namespace effects {
namespace {

template <class F>
void eachPixel(PixelImage& img, F f) {
  for (uint32_t& p : img.pixels) p = f(p);
}

template <class F>
void hsvEach(PixelImage& img, F change) {
  // Alpha comes unchanged from the top byte; roundByte clamps each channel after the round trip.
  eachPixel(img, [&](uint32_t p) {
    Hsv c = rgbToHsv(channel(p, 0), channel(p, 1), channel(p, 2));
    change(c);
    double r, g, b;
    hsvToRgb(c.h, c.s, c.v, &r, &g, &b);
    return pack(roundByte(r), roundByte(g), roundByte(b), p >> 24);
  });
}

// Through a 256-entry table per channel: every value maps the same way wherever it occurs.
void throughTables(PixelImage& img, const std::array<std::array<uint8_t, 256>, 3>& t) {
  eachPixel(img, [&](uint32_t p) {
    return pack(t[0][channel(p, 0)], t[1][channel(p, 1)], t[2][channel(p, 2)], p >> 24);
  });
}

template <class F>
void channelTables(PixelImage& img, const double (&k)[3], F f) {
  // The tables cost 3 * 256 evaluations, however many pixels the image has.
  std::array<std::array<uint8_t, 256>, 3> t;
  for (int ch = 0; ch < 3; ++ch)
    for (int v = 0; v < 256; ++v) t[ch][v] = static_cast<uint8_t>(f(v, k[ch]));
  throughTables(img, t);
}

using Histogram = std::array<std::array<uint32_t, 256>, 3>;

Histogram histogramOf(const PixelImage& img) {
  Histogram h{};
  for (uint32_t p : img.pixels)
    for (int ch = 0; ch < 3; ++ch) ++h[ch][channel(p, ch)];
  return h;
}

}  // namespace

void adjustHsv(PixelImage& img, double a, double b, double c) {
  hsvEach(img, [&](Hsv& x) {
    // The hue is not wrapped here; hsvToRgb wraps it. A grey pixel's hue becomes -1 + a, which
    // only shows if b gives it saturation.
    x.h += a;
    x.s = std::clamp(x.s + b, 0.0, 1.0);
    x.v = std::clamp(x.v + c, 0.0, 255.0);
  });
}

void scaleHsv(PixelImage& img, double a, double b, double c) {
  hsvEach(img, [&](Hsv& x) {
    // Multiplying the hue of a grey pixel turns its -1 into -a.
    x.h *= a;
    x.s = std::clamp(x.s * b, 0.0, 1.0);
    x.v = std::clamp(x.v * c, 0.0, 255.0);
  });
}

void adjustRgb(PixelImage& img, double a, double b, double c) {
  // Each channel adds its own constant. With a = 10.4, a red of 250 becomes 255 after clamping and
  // a red of 0 becomes 10.
  channelTables(img, {a, b, c}, [](int v, double k) { return roundByte(v + k); });
}

void scaleRgb(PixelImage& img, double a, double b, double c) {
  // A negative factor sends every value of that channel to 0.
  channelTables(img, {a, b, c}, [](int v, double k) { return roundByte(v * k); });
}

void invertRgb(uint32_t* pixels, size_t count) {
  // XOR with 0xFFFFFF gives 255 - c for each colour byte and leaves the alpha byte as it is.
  for (size_t i = 0; i < count; ++i) pixels[i] ^= 0x00FFFFFFu;
}

void sineRgb(PixelImage& img, double a, double b, double c) {
  channelTables(img, {a, b, c}, [](int v, double k) {
    // With k = 250, a value of 0 gives 127.5, which rounds half to even to 128, and a value of 1
    // gives sin(pi / 2) = 1, so 255.
    return roundByte(127.5 * (1 + std::sin(v * detail::kPi * k / 500)));
  });
}

// Each value maps to the running share of pixels at or below it, scaled to 255. If half the reds
// are 0 and half 255, red 0 through 254 map to 128 and red 255 stays 255.
void equalizeFull(PixelImage& img) {
  const Histogram h = histogramOf(img);
  const double n = static_cast<double>(img.pixels.size());
  std::array<std::array<uint8_t, 256>, 3> t;
  for (int ch = 0; ch < 3; ++ch) {
    float sum = 0;
    for (int i = 0; i < 256; ++i) {
      sum = static_cast<float>(sum + h[ch][i] * 255.0 / n);
      t[ch][i] = static_cast<uint8_t>(roundByte(sum));
    }
  }
  throughTables(img, t);
}

// Like equalizeFull, but the running sum starts at the lowest used value lo and spreads only over
// hi - lo. Reds of 100 and 200, half each, give lo = 100, hi = 200: 100 maps to 150 and 200 stays
// 200.
void equalizeStretch(PixelImage& img) {
  const Histogram h = histogramOf(img);
  const double n = static_cast<double>(img.pixels.size());
  std::array<std::array<uint8_t, 256>, 3> t;
  for (int ch = 0; ch < 3; ++ch) {
    int lo = 0, hi = 255;
    while (lo < 255 && h[ch][lo] == 0) ++lo;
    while (hi > 0 && h[ch][hi] == 0) --hi;
    float sum = static_cast<float>(lo);
    for (int i = 0; i < 256; ++i) {
      sum = static_cast<float>(sum + h[ch][i] * static_cast<double>(hi - lo) / n);
      t[ch][i] = static_cast<uint8_t>(roundByte(sum));
    }
  }
  throughTables(img, t);
}

}  // namespace effects
}  // namespace vespra
