// An RGBA image in the texture buffer layout: bufWidth x bufHeight pixels (powers of two), the image in
// the first `width` pixels of the first `height` rows, rows bottom-up, byte 0 red ... byte 3 alpha.
// Image pixel (x, y), y from the top, is pixels[x + bufWidth * (height - 1 - y)].
#pragma once
#include <cstdint>
#include <vector>

namespace vespra {

constexpr int32_t kLargestTextureSide = 1024;

struct PixelImage {
  int32_t width = 0, height = 0;
  int32_t bufWidth = 0, bufHeight = 0;
  std::vector<uint32_t> pixels;

  uint32_t& at(int32_t x, int32_t y) { return pixels[index(x, y)]; }
  uint32_t at(int32_t x, int32_t y) const { return pixels[index(x, y)]; }
  size_t index(int32_t x, int32_t y) const {
    return static_cast<size_t>(x) + static_cast<size_t>(bufWidth) * static_cast<size_t>(height - 1 - y);
  }
  bool empty() const { return pixels.empty(); }
};

// The smallest power of two >= n (n in 1..1024).
int32_t bufferSide(int32_t n);

// A blank image of width x height (each clamped to 1..1024): image opaque black, margin 0.
PixelImage blankImage(int32_t width, int32_t height);

}  // namespace vespra
