// Colour integers: red in the lowest byte, then green, blue and alpha (0xAABBGGRR).
#pragma once
#include <cstdint>

namespace vespra {

constexpr uint32_t packColour(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
  return (r & 255) | (g & 255) << 8 | (b & 255) << 16 | (a & 255) << 24;
}

// An integer channel clamped to 0-255.
uint32_t clampChannel(int64_t v);
// A channel from a fraction: clamped to 0-1, times 255, rounded to nearest (ties to even); NaN is 0.
uint32_t channelFromFraction(double v);
// round(v) clamped to 0-255 (ties to even); NaN is 0.
uint32_t roundChannel(double v);
// Each of red, green and blue x becomes x + factor * x (darken passes -factor); alpha kept.
uint32_t scaleColour(uint32_t colour, double factor);

}  // namespace vespra
