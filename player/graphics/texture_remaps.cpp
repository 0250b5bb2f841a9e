// Remaps: every pixel is read from another place of the unchanged copy (offsets, random scatter,
// log-polar, sine, tunnel and twirl distortions), plus the in-place kaleidoscope and the tiling helpers.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/texture_effects.h"
#include "graphics/texture_effects_detail.h"

namespace vespra::effects {
namespace {

using detail::Frame;

// Writes every image pixel (u, v), u fastest, from f(u, v).
template <class F>
void remap(PixelImage& img, F f) {
  // Columns past maxX inside the stride are not written.
  const Frame fr(img);
  for (uint32_t v = 0; v <= fr.maxY; ++v)
    for (uint32_t u = 0; u <= fr.maxX; ++u) img.pixels[v * fr.stride + u] = f(u, v);
}

}  // namespace

void moveDistort(PixelImage& img, EffectWork& w, int32_t dx, int32_t dy) {
  // The remaps read only from this copy, so pixels written earlier in the pass never feed later
  // samples.
  const uint32_t* s = detail::copyToScratch(img, w);
  const Frame fr(img);
  // Negative offsets become large unsigned numbers and add modulo 2^32. With fr.at's wrapping, dx
  // = -1 reads the pixel one to the left, so the picture moves right.
  const auto ox = static_cast<uint32_t>(dx), oy = static_cast<uint32_t>(dy);
  remap(img, [&](uint32_t u, uint32_t v) { return s[fr.at(u + ox, v + oy)]; });
}

void noise(PixelImage& img, EffectWork& w, int32_t seed, int32_t strength) {
  const uint32_t* s = detail::copyToScratch(img, w);
  const Frame fr(img);
  EffectWork gen{{}, static_cast<uint32_t>(seed)};  // a local generator: the seed stays in a register
  // A larger strength means a smaller shift and wider offsets: strength 16 gives shift 0, and
  // strength 17 gives (16 - 17) & 31 = 31.
  const uint32_t shift = (16u - static_cast<uint32_t>(strength)) & 31u;
  remap(img, [&](uint32_t u, uint32_t v) {
    // Two draws per pixel in row order, centred by subtracting 32767; the signed shift keeps
    // negative offsets negative.
    const int32_t ox = static_cast<int32_t>(gen.nextPattern()) - 32767;
    const int32_t oy = static_cast<int32_t>(gen.nextPattern()) - 32767;
    return s[fr.at(u + static_cast<uint32_t>(ox >> shift), v + static_cast<uint32_t>(oy >> shift))];
  });
  // The advanced seed goes back to the shared work state, so the next effect continues the
  // sequence.
  w.seed = gen.seed;
}

void logPolar(PixelImage& img, EffectWork& w) {
  const uint32_t* s = detail::copyToScratch(img, w);
  const Frame fr(img);
  // One full turn over the buffer height. The same k drives the radius, so with height 256, row
  // 128 has radius e^π, about 23.
  const double k = 2 * detail::kPi / img.bufHeight;
  const double cx = img.bufWidth / 2.0, cy = img.bufHeight / 2.0;
  // The radius depends on the row and the angle on the column only.
  double radius[256], cosine[256], sine[256];
  for (uint32_t n = 0; n < 256; ++n) {
    radius[n] = std::exp(k * n);
    cosine[n] = std::cos(k * n);
    sine[n] = std::sin(k * n);
  }
  remap(img, [&](uint32_t u, uint32_t v) {
    // The sample point is the centre plus radius times (cos, sin), a fractional position handed to
    // sampleCosine.
    return detail::sampleCosine(s, fr, radius[v] * cosine[u] + cx, radius[v] * sine[u] + cy);
  });
}

void sineDistort(PixelImage& img, EffectWork& w, double a, double b, double c, double d) {
  const uint32_t* s = detail::copyToScratch(img, w);
  const Frame fr(img);
  double dx[256], dy[256];  // the displacement depends on the row (x) or the column (y) only
  for (uint32_t n = 0; n < 256; ++n) {
    // b and d are displacements in pixels, and a and c are frequencies in thousandths of a radian
    // per pixel: a 100 and b 10 shift row 16 by 10·sin(1.6), about 10.
    dx[n] = b * std::sin(n * a / 1000);
    dy[n] = d * std::sin(n * c / 1000);
  }
  // Row v shifts sideways by dx[v], and column u up or down by dy[u].
  remap(img, [&](uint32_t u, uint32_t v) { return detail::sampleCosine(s, fr, u + dx[v], v + dy[u]); });
}

void tunnel(PixelImage& img, EffectWork& w, double depth) {
  const uint32_t* s = detail::copyToScratch(img, w);
  const Frame fr(img);
  const int32_t hw = img.bufWidth / 2, hh = img.bufHeight / 2;
  // The centre column has no angle: it repeats the corners and fractions of the pixel before it.
  int32_t x0 = 0, y0 = 0;
  double fx = 0, fy = 0;
  remap(img, [&](uint32_t u, uint32_t v) {
    const int32_t dx = static_cast<int32_t>(u) - hw, dy = static_cast<int32_t>(v) - hh;
    if (dx != 0) {
      // atan gives an angle in (-π/2, π/2). Adding hw on the right half places the left half's
      // columns round 0 (wrapping) and the right half's round hw, so the circle covers the width
      // once.
      const double theta = std::atan(static_cast<double>(dy) / dx);
      const double sx = theta * img.bufWidth / (2 * detail::kPi) + (dx > 0 ? hw : 0);
      // Since dx = r·cos(theta), this is 512·depth/r: depth 1 at distance 64 samples row 8, and
      // rows grow towards the centre.
      const double sy = std::abs(512 * depth * std::cos(theta) / dx);
      // The integer corner and the remaining fraction are both passed to cosineMix.
      x0 = detail::roundSat(sx);
      y0 = detail::roundSat(sy);
      fx = sx - x0;
      fy = sy - y0;
    }
    return detail::cosineMix(s, fr, x0, y0, fx, fy);
  });
}

void twirl(PixelImage& img, EffectWork& w, double a, double b) {
  const uint32_t* s = detail::copyToScratch(img, w);
  const Frame fr(img);
  const int32_t hw = img.bufWidth / 2, hh = img.bufHeight / 2;
  // With a and b both 1 and a 256 x 256 buffer, norm is about 362, and the centre (d = 128) turns
  // by 16384/362, about 45 radians.
  const double norm = b * std::sqrt(static_cast<double>(img.bufHeight) * img.bufWidth * 2);
  remap(img, [&](uint32_t u, uint32_t v) {
    const double dx = static_cast<int32_t>(u) - hw, dy = static_cast<int32_t>(v) - hh;
    // d is how far inside the circle of radius hw the pixel lies; outside the circle d ≤ 0.
    const double d = hw - std::sqrt(dx * dx + dy * dy);
    // Pixels outside the circle keep their colour, forced opaque.
    if (d <= 0) return s[fr.at(u, v)] | 0xFF000000u;
    const double phi = d * d * a / norm;
    // Rotation by phi about the centre, with phi growing with the square of d.
    const double sx = std::cos(phi) * dx - std::sin(phi) * dy + hw;
    const double sy = std::sin(phi) * dx + std::cos(phi) * dy + hh;
    return detail::sampleCosine(s, fr, sx, sy);
  });
}

void kaleidoscope(PixelImage& img, int32_t quadrant) {
  // Runs steps s, s+1 and s+2 mod 4, three of the four quadrant copies: quadrant 1 runs 0, 1, 2;
  // quadrant 0 gives -1 (nothing), then 0 and 1.
  const int64_t s = int64_t{quadrant} - 1;
  const uint32_t W = static_cast<uint32_t>(img.bufWidth), H = static_cast<uint32_t>(img.bufHeight);
  const uint32_t maxX = static_cast<uint32_t>(img.width - 1), maxY = static_cast<uint32_t>(img.height - 1);
  uint32_t* p = img.pixels.data();
  // Rows are addressed with bufWidth as stride; the Frame is not used here.
  const auto row = [&](uint32_t v) { return p + static_cast<size_t>(v) * W; };
  for (const int64_t step : {s, (s + 1) % 4, (s + 2) % 4}) {
    switch (step) {
      case 0:  // the halves overlap when the image is narrower than its buffer: copy in order then
        // Top rows: the left half is mirrored into the right half.
        for (uint32_t v = 0; v < H / 2; ++v)
          if (maxX == W - 1)
            std::reverse_copy(row(v), row(v) + W / 2, row(v) + W / 2);
          else
            for (uint32_t u = 0; u < W / 2; ++u) row(v)[maxX - u] = row(v)[u];
        break;
      case 1:
        // The top rows' right halves go to the bottom rows in reverse row order; W / 2 * 4 is half
        // a row of 4-byte pixels.
        for (uint32_t v = 0; v < H / 2; ++v) std::memmove(row(maxY - v) + W / 2, row(v) + W / 2, W / 2 * 4);
        break;
      case 2:
        // Bottom rows: the right half is mirrored into the left.
        for (uint32_t v = H / 2; v < H; ++v)
          if (maxX == W - 1)
            std::reverse_copy(row(v) + W / 2, row(v) + W, row(v));
          else
            for (uint32_t u = 0; u < W / 2; ++u) row(v)[u] = row(v)[maxX - u];
        break;
      case 3:
        // The bottom rows' left halves go up to the top rows in reverse row order.
        for (uint32_t v = 0; v < H / 2; ++v) std::memmove(row(v), row(maxY - v), W / 2 * 4);
        break;
      default: break;  // step numbers outside 0..3 do nothing
    }
  }
}

// Pixels inside the circle of radius hw - n about the centre stay. Outside it, they blend towards
// the average of their three mirror images, so a pixel and its mirrors end up alike at the edges.
void makeTilable(PixelImage& img, EffectWork& w, int32_t n) {
  const uint32_t* s = detail::copyToScratch(img, w);
  const Frame fr(img);
  const int64_t hw = img.bufWidth / 2, hh = img.bufHeight / 2;
  // t is the squared radius and g scales the distance: 256 x 256 with n 28 gives t = 10000 and g =
  // 6384.
  const int64_t t = (hw - n) * (hw - n), g = hh * hw - t;
  // When g is 0, the divisor falls back to 0.00001 to avoid dividing by zero.
  const double k = g != 0 ? 0.75 / static_cast<double>(g) : 0.75 / 0.00001;
  remap(img, [&](uint32_t u, uint32_t v) {
    const uint32_t own = s[v * fr.stride + u];
    const int64_t du = int64_t{u} - hw, dv = int64_t{v} - hh;
    const int64_t d = du * du + dv * dv - t;
    if (d <= 0) return own;
    const double dk = static_cast<double>(d) * k;
    // The own weight plus three mirror weights sum to 1. At (128, 20) in that example, d = 1664
    // and dk ≈ 0.20, giving the pixel 0.80 and each mirror about 0.065; from dk 0.75 on, all four
    // get 0.25.
    const double ownWeight = dk <= 0.75 ? 1 - dk : 0.25, mirrorWeight = dk <= 0.75 ? dk * 0.333333 : 0.25;
    const uint32_t m1 = s[(fr.maxY - v) * fr.stride + (fr.maxX - u)], m2 = s[v * fr.stride + (fr.maxX - u)],
                   m3 = s[(fr.maxY - v) * fr.stride + u];
    // Alpha comes from the pixel itself.
    uint32_t out = own & 0xFF000000u;
    for (int ch = 0; ch < 3; ++ch) {
      const double mirrors = detail::channel(m1, ch) + detail::channel(m2, ch) + detail::channel(m3, ch);
      out |= detail::roundByte(ownWeight * detail::channel(own, ch) + mirrorWeight * mirrors) << (8 * ch);
    }
    return out;
  });
}

// Each output pixel averages the 2 x 2 block at (2u, 2v), wrapped, so the picture shrinks by half
// and repeats twice in each direction.
void tile(PixelImage& img, EffectWork& w) {
  if (w.scratch.size() < img.pixels.size()) w.scratch.resize(img.pixels.size());
  uint32_t* s = w.scratch.data();
  // Cleared so that pixels outside the frame come out 0.
  std::memset(s, 0, img.pixels.size() * sizeof(uint32_t));
  const Frame fr(img);
  const uint32_t* p = img.pixels.data();
  for (uint32_t v = 0; v <= fr.maxY; ++v)
    for (uint32_t u = 0; u <= fr.maxX; ++u) {
      // a and b are even, so a + 1 and b + 1 stay inside the 256 x 256 buffer.
      const uint32_t a = (2 * u) & fr.maxX, b = (2 * v) & fr.maxY;
      const uint32_t q[4] = {p[b * fr.stride + a], p[b * fr.stride + a + 1], p[(b + 1) * fr.stride + a],
                             p[(b + 1) * fr.stride + a + 1]};
      uint32_t out = 0xFF000000u;
      for (int ch = 0; ch < 3; ++ch) {
        const uint32_t sum = detail::channel(q[0], ch) + detail::channel(q[1], ch) + detail::channel(q[2], ch) +
                             detail::channel(q[3], ch);
        // The average truncates: channels 1, 2, 2 and 2 sum to 7 and give 1.
        out |= (sum >> 2) << (8 * ch);
      }
      s[v * fr.stride + u] = out;
    }
  // Built in scratch because writing in place would overwrite source blocks still to be read.
  std::memcpy(img.pixels.data(), s, img.pixels.size() * sizeof(uint32_t));
}

}  // namespace vespra::effects
