/*
 * Helpers clamp or round values into 0-255; scaleColour sends red, green and blue through
 * roundChannel, so the results saturate, while alpha is copied unchanged.
 */
#include "core/colour.h"

#include <cmath>

namespace vespra {

uint32_t clampChannel(int64_t v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<uint32_t>(v); }

uint32_t roundChannel(double v) {
  if (std::isnan(v) || v <= 0) return 0;
  if (v >= 255) return 255;
  return static_cast<uint32_t>(std::nearbyint(v));
}

uint32_t channelFromFraction(double v) {
  if (std::isnan(v)) return 0;
  return roundChannel((v < 0 ? 0 : v > 1 ? 1 : v) * 255.0);
}

uint32_t scaleColour(uint32_t colour, double factor) {
  uint32_t out = colour & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const double x = (colour >> shift) & 255;
    // With x 200 and factor 0.5 the result is 300, which clamps to 255; factor -1 gives 0.
    out |= roundChannel(x + factor * x) << shift;
  }
  return out;
}

}  // namespace vespra
