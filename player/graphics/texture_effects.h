// Procedural patterns, colour adjustments, 3 x 3 filters and remaps on 256 x 256 texture buffers.
// The kernels work on a bare PixelImage so that tests and benchmarks can run them without a texture
// object; the texture methods (texture_effect_methods.cpp) apply them only when effectsApply() holds.
// Coordinates are buffer coordinates: (u, v) is pixels[v * bufWidth + u], v = 0 the bottom row as drawn.
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/pixel_image.h"

namespace vespra {

// Process-wide state shared by every texture: the unchanged copy that the neighbourhood filters and
// remaps read (or the target of a generated layer), and the pattern generator's seed.
struct EffectWork {
  std::vector<uint32_t> scratch;  // 256 x 256 pixels, allocated once
  uint32_t seed = 0;

  // seed := seed * 22695477 mod 2^32; answers its high 16 bits.
  uint32_t nextPattern() {
    seed *= 22695477u;
    return seed >> 16;
  }
};

EffectWork& effectWork();

// The effects run only on a buffer of exactly 256 x 256 pixels.
inline bool effectsApply(const PixelImage& img) {
  return !img.empty() && img.bufWidth == 256 && img.bufHeight == 256;
}

// Colour conversions on reals in 0..255 (hue in degrees, -1 for grey).
struct Hsv {
  double h, s, v;
};
Hsv rgbToHsv(double r, double g, double b);
void hsvToRgb(double h, double s, double v, double* r, double* g, double* b);

namespace effects {

// Per-pixel colour operations over the whole buffer; alpha kept.
void adjustHsv(PixelImage& img, double a, double b, double c);
void scaleHsv(PixelImage& img, double a, double b, double c);
void adjustRgb(PixelImage& img, double a, double b, double c);
void scaleRgb(PixelImage& img, double a, double b, double c);
void invertRgb(uint32_t* pixels, size_t count);  // 255 - c for red, green and blue
void sineRgb(PixelImage& img, double a, double b, double c);
void equalizeFull(PixelImage& img);
void equalizeStretch(PixelImage& img);

// 3 x 3 neighbourhood filters on the torus; alpha kept.
void blur(PixelImage& img, EffectWork& w);
void sharpen(PixelImage& img, EffectWork& w);
void edgeHorizontal(PixelImage& img, EffectWork& w);
void edgeVertical(PixelImage& img, EffectWork& w);
void emboss(PixelImage& img, EffectWork& w);
void sculpture(PixelImage& img, EffectWork& w);
void dilate(PixelImage& img, EffectWork& w);
void erode(PixelImage& img, EffectWork& w);
void median(PixelImage& img, EffectWork& w);

// Remaps.
void moveDistort(PixelImage& img, EffectWork& w, int32_t dx, int32_t dy);
void noise(PixelImage& img, EffectWork& w, int32_t seed, int32_t strength);
void logPolar(PixelImage& img, EffectWork& w);
void sineDistort(PixelImage& img, EffectWork& w, double a, double b, double c, double d);
void tunnel(PixelImage& img, EffectWork& w, double depth);
void twirl(PixelImage& img, EffectWork& w, double a, double b);
void kaleidoscope(PixelImage& img, int32_t quadrant);
void makeTilable(PixelImage& img, EffectWork& w, int32_t n);
void tile(PixelImage& img, EffectWork& w);

// Generators.
void blobs(PixelImage& img, EffectWork& w, int32_t seed, int32_t count, bool coloured);
void particle(PixelImage& img, double size);
void sinePlasma(PixelImage& img, double a, double b, double c);
void checkerboard(PixelImage& img, uint32_t colour1, uint32_t colour2, int32_t cellWidth, int32_t cellHeight);
void cellMachine(PixelImage& img, EffectWork& w, int32_t seed, int32_t rule);
// Sets `count` pixels drawn from the shared random generator; false (nothing done) for a bad count.
bool scatterPixels(PixelImage& img, uint32_t colour, int32_t count);
void subPlasma(PixelImage& img, EffectWork& w, int32_t step, int32_t seed, int32_t amplitude, bool coloured);
void perlinNoise(PixelImage& img, EffectWork& w, int32_t step, int32_t seed, int32_t amplitude, int32_t octaves,
                 int32_t persistence, bool coloured);

}  // namespace effects
}  // namespace vespra
