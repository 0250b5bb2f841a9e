// Generators: blobs, a radial particle, a sine plasma, a checkerboard, a one-dimensional cellular
// automaton, random pixels and lattice value noise (one layer or octaves of it).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/random.h"
#include "graphics/texture_effects.h"
#include "graphics/texture_effects_detail.h"

namespace vespra::effects {
namespace {

using detail::Frame;
using detail::roundByte;

// Fills each pixel (u, v) up to maxX and maxY, u fastest, from f(u, v); columns past maxX inside
// the stride keep their old values.
template <class F>
void generate(PixelImage& img, F f) {
  const Frame fr(img);
  for (uint32_t v = 0; v <= fr.maxY; ++v)
    for (uint32_t u = 0; u <= fr.maxX; ++u) img.pixels[v * fr.stride + u] = f(u, v);
}

// An opaque grey: g in each of the three colour channels and 0xFF in the fourth byte.
uint32_t grey(uint32_t g) { return detail::pack(g, g, g, 0xFFu); }

// Grows the shared scratch to at least the image's pixel count and never shrinks it. Old contents
// survive, so each caller clears or fully overwrites it, and a pointer from an earlier call is
// stale after growth.
uint32_t* scratchFor(const PixelImage& img, EffectWork& w) {
  if (w.scratch.size() < img.pixels.size()) w.scratch.resize(img.pixels.size());
  return w.scratch.data();
}

// One layer of lattice value noise into target (the image's size and stride); a step below 1 counts
// as 1, and a step beyond the image only writes the last 256 lattice offsets of each row and column,
// which are the ones left standing when the writes wrap round the 256 x 256 image.
void valueNoiseLayer(const PixelImage& img, uint32_t* target, EffectWork& w, int32_t step, int32_t seed,
                     int32_t amplitude, bool coloured) {
  // Cleared because the lattice pass writes only every st-th pixel of every st-th row.
  std::memset(target, 0, img.pixels.size() * sizeof(uint32_t));
  // A seed of 0 keeps the generator where it stands, which lets perlinNoise's later octaves
  // continue the sequence instead of repeating the first layer.
  if (seed != 0) w.seed = static_cast<uint32_t>(seed);
  const Frame fr(img);
  const int64_t st = std::max(step, 1);
  // Used as a bit mask on each channel: amplitude 64 gives mask 63 and channels in 0..63. For
  // amplitudes that are not powers of two, the mask keeps only some bits.
  const uint32_t mask = static_cast<uint32_t>(amplitude) - 1u;
  for (int64_t v = 0; v < img.bufHeight; v += st)
    for (int64_t u = 0; u < img.bufWidth; u += st) {
      // One draw per lattice point for grey, three (red, green, blue) for colour; changing the
      // number or order of draws changes every later value of the same seed.
      const uint32_t r = mask & w.nextPattern() & 0xFFu;
      uint32_t g = r, b = r;
      if (coloured) {
        g = mask & w.nextPattern() & 0xFFu;
        b = mask & w.nextPattern() & 0xFFu;
      }
      target[fr.at(static_cast<uint32_t>(u), static_cast<uint32_t>(v))] = detail::pack(r, g, b, 0xFFu);
    }
  // With step 1 every pixel is a lattice point and nothing is left to interpolate.
  if (st <= 1) return;
  // Offset i within a cell becomes the fraction i/st in [0, 1): with st 8, i 4 gives 0.5.
  const float inverse = static_cast<float>(1.0 / static_cast<double>(st));
  // With st 300 the cell loops run i and j from 44 to 299.
  const int64_t first = st > 256 ? st - 256 : 0;
  for (int64_t v0 = 0; v0 < img.bufHeight; v0 += st)
    for (int64_t u0 = 0; u0 < img.bufWidth; u0 += st) {
      const auto u = static_cast<uint32_t>(u0), v = static_cast<uint32_t>(v0), s = static_cast<uint32_t>(st);
      // The corners as the lattice left them, read before this cell overwrites any of them.
      const uint32_t corners[4] = {target[fr.at(u, v)], target[fr.at(u + s, v)], target[fr.at(u, v + s)],
                                   target[fr.at(u + s, v + s)]};
      for (int64_t i = first; i < st; ++i) {
        const float fy = static_cast<float>(static_cast<double>(i) * inverse);
        // The row weight depends on i alone, so it is computed once per row.
        const double wy = detail::cosineWeight(fy);
        for (int64_t j = first; j < st; ++j) {
          const float fx = static_cast<float>(static_cast<double>(j) * inverse);
          const double wx = detail::cosineWeight(fx);
          // The four corner weights sum to 1 for any wx and wy, so four equal corners give back
          // that colour.
          const double w00 = (1.0 - wx) * (1.0 - wy), w10 = wx * (1.0 - wy), w01 = (1.0 - wx) * wy, w11 = wx * wy;
          // Alpha is set opaque; only channels 0 to 2 are blended, with channel ch going into byte
          // ch.
          uint32_t out = 0xFF000000u;
          for (int ch = 0; ch < 3; ++ch) {
            const double c = w00 * detail::channel(corners[0], ch) + w10 * detail::channel(corners[1], ch) +
                             w01 * detail::channel(corners[2], ch) + w11 * detail::channel(corners[3], ch);
            out |= roundByte(c) << (8 * ch);
          }
          target[fr.at(u + static_cast<uint32_t>(j), v + static_cast<uint32_t>(i))] = out;
        }
      }
    }
}

}  // namespace

// Sums up to 16 bumps at random centres, each falling off with distance through the cubic below.
void blobs(PixelImage& img, EffectWork& w, int32_t seed, int32_t count, bool coloured) {
  w.seed = static_cast<uint32_t>(seed);
  // Clamped to 1..16 because blob is a fixed array of 16.
  const int n = std::clamp(count, 1, 16);
  const Frame fr(img);
  struct Blob {
    double cx, cy, ar, ag, ab;
  } blob[16];
  // A byte scaled by about 1/255, plus 0.1, times 150: each amplitude lies between 15 and 165.
  const auto amplitude = [&] { return 150 * ((w.nextPattern() & 0xFFu) * double{0.003921569f} + 0.1); };
  for (int i = 0; i < n; ++i) {
    Blob& b = blob[i];
    // The draw is scaled by bufWidth/256 and then masked with maxX, like the other wrapped
    // coordinates.
    b.cx = static_cast<double>(((static_cast<uint32_t>(img.bufWidth) * w.nextPattern()) / 256) & fr.maxX);
    b.cy = static_cast<double>(((static_cast<uint32_t>(img.bufHeight) * w.nextPattern()) / 256) & fr.maxY);
    b.ar = amplitude();
    b.ag = coloured ? amplitude() : 0;
    b.ab = coloured ? amplitude() : 0;
  }
  // One over a third of the buffer area: for 256 x 256, k = 3/65536, so d reaches 1 at a squared
  // distance of 21845, about 148 pixels.
  const double k = 1 / (static_cast<double>(img.bufWidth) * img.bufHeight * double{0.333333f});
  const double c3 = -0.444444f, c2 = 1.888888f, c1 = -2.444444f;
  generate(img, [&](uint32_t u, uint32_t v) {
    double sr = 0, sg = 0, sb = 0;
    for (int i = 0; i < n; ++i) {
      const double du = blob[i].cx - u, dv = blob[i].cy - v;
      const double d = k * (du * du + dv * dv);
      // f is 1 at d = 0 and about 0 at d = 1, but it is not clamped: d = 2 gives about 0.11 and d
      // = 3 about -1.33, so a far blob lowers the sum.
      const double f = c3 * d * d * d + c2 * d * d + c1 * d + 1;
      sr += blob[i].ar * f;
      sg += blob[i].ag * f;
      sb += blob[i].ab * f;
    }
    const uint32_t r = roundByte(sr);
    // In grey mode only the red sum is used; ag and ab are 0 then.
    return coloured ? detail::pack(r, roundByte(sg), roundByte(sb), 0xFFu) : grey(r);
  });
}

void particle(PixelImage& img, double size) {
  const double hw = img.bufWidth / 2, hh = img.bufHeight / 2;
  // With size 100, h is 180. Since x and y run from -1 at the left and top edges, brightness is
  // 255 at the centre and 255 - 180 = 75 at the middle of an edge.
  const double h = 180 * (100 / size);
  generate(img, [&](uint32_t u, uint32_t v) {
    const double x = (u - hw) / hw, y = (v - hh) / hh;
    return grey(roundByte(255 - std::sqrt(x * x + y * y) * h));
  });
}

void sinePlasma(PixelImage& img, double a, double b, double c) {
  generate(img, [&](uint32_t u, uint32_t v) {
    // Each sine spans ±63.5 around 127, so the bracket runs 0..254 and c/256 scales it; a and b
    // are in thousandths of a radian per pixel.
    const double value = (c / 256) * (63.5 * std::sin(u * a / 1000) + 63.5 * std::sin(v * b / 1000) + 127);
    // Only the low byte is kept, so a c above 256 can wrap bright values round to dark.
    return grey(static_cast<uint32_t>(detail::roundSat(value)) & 0xFFu);
  });
}

void checkerboard(PixelImage& img, uint32_t colour1, uint32_t colour2, int32_t cellWidth, int32_t cellHeight) {
  // Cells narrower than a pixel count as one pixel.
  const uint32_t cw = static_cast<uint32_t>(std::max(cellWidth, 1)), ch = static_cast<uint32_t>(std::max(cellHeight, 1));
  // Cell parity picks the colour: with 8 x 8 cells, pixel (10, 3) is in cell (1, 0), the sum is
  // odd and it gets colour2.
  generate(img, [&](uint32_t u, uint32_t v) { return ((u / cw + v / ch) & 1u) == 0 ? colour1 : colour2; });
}

void cellMachine(PixelImage& img, EffectWork& w, int32_t seed, int32_t rule) {
  w.seed = static_cast<uint32_t>(seed);
  uint32_t* s = scratchFor(img, w);
  // Cleared because only live cells are written below; everything else must read as dead.
  std::memset(s, 0, img.pixels.size() * sizeof(uint32_t));
  const Frame fr(img);
  for (uint32_t u = 0; u <= fr.maxX; ++u)
    if ((w.nextPattern() >> 10) == 0) s[u] = 0xFFFFFFFFu;
  const auto bits = static_cast<uint32_t>(rule);
  for (uint32_t v = 1; v <= fr.maxY; ++v) {
    const uint32_t* above = s + (v - 1) * fr.stride;
    for (uint32_t u = 0; u <= fr.maxX; ++u) {
      // Left counts 1, centre 2 and right 4, and bit n of rule decides. Rule 90 (bits 1, 3, 4, 6)
      // makes a cell live when exactly one of its left and right neighbours was; (u - 1) & maxX
      // turns u = 0 into maxX.
      const uint32_t n = (above[(u - 1) & fr.maxX] != 0) + 2u * (above[u] != 0) + 4u * (above[(u + 1) & fr.maxX] != 0);
      if ((bits >> n) & 1u) s[v * fr.stride + u] = 0xFFFFFFFFu;
    }
  }
  // The whole scratch, padding included, replaces the image.
  std::memcpy(img.pixels.data(), s, img.pixels.size() * sizeof(uint32_t));
}

bool scatterPixels(PixelImage& img, uint32_t colour, int32_t count) {
  // A count of 0 or less, or above four times the pixel count, draws nothing and returns false.
  if (count <= 0 || static_cast<int64_t>(count) > static_cast<int64_t>(img.pixels.size()) * 4) return false;
  // Positions come from the shared generator, not from EffectWork's seed; a pixel may be hit more
  // than once.
  RandomGenerator& random = sharedRandom();
  const Frame fr(img);
  for (int32_t i = 0; i < count; ++i) {
    const auto u = static_cast<uint32_t>(random.between(0, static_cast<int32_t>(fr.maxX)));
    const auto v = static_cast<uint32_t>(random.between(0, static_cast<int32_t>(fr.maxY)));
    img.pixels[v * fr.stride + u] = colour;
  }
  return true;
}

void subPlasma(PixelImage& img, EffectWork& w, int32_t step, int32_t seed, int32_t amplitude, bool coloured) {
  // The layer is built in scratch and copied over whole, so the image's own pixels are never read.
  uint32_t* s = scratchFor(img, w);
  valueNoiseLayer(img, s, w, step, seed, amplitude, coloured);
  std::memcpy(img.pixels.data(), s, img.pixels.size() * sizeof(uint32_t));
}

void perlinNoise(PixelImage& img, EffectWork& w, int32_t step, int32_t seed, int32_t amplitude, int32_t octaves,
                 int32_t persistence, bool coloured) {
  // The first layer goes straight into the image with the given seed; later octaves go into
  // scratch and are added onto it.
  valueNoiseLayer(img, img.pixels.data(), w, step, seed, 1, coloured);
  uint32_t* s = scratchFor(img, w);
  int32_t a = amplitude, st = step;
  // The step halves every octave, so the loop ends within 32 rounds whatever the octave count.
  for (int64_t o = 1; o < octaves; ++o) {
    // Amplitude times persistence over 256: amplitude 128 with persistence 128 gives 64 in the
    // second octave and 32 in the third.
    a = static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(persistence)) >> 8;
    // The loop stops once the amplitude or the step reaches 0.
    if (a <= 0) break;
    st >>= 1;
    if (st <= 0) break;
    // Seed 0 continues the sequence, so each octave draws fresh values.
    valueNoiseLayer(img, s, w, st, 0, a, coloured);
    for (size_t i = 0; i < img.pixels.size(); ++i) {
      const uint32_t p = img.pixels[i], q = s[i];
      uint32_t out = 0xFF000000u;
      for (int ch = 0; ch < 3; ++ch)
        out |= std::min(255u, detail::channel(p, ch) + detail::channel(q, ch)) << (8 * ch);
      img.pixels[i] = out;
    }
  }
}

}  // namespace vespra::effects
