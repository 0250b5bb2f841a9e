// The drawing canvas (see canvas.h). Every figure is drawn by a routine chosen once per call from a
// table of 13 brush operations, each a template instance, so the per-pixel work has no switch.
//
// Figures whose plain walk could run for billions of steps (a line or circle with coordinates near
// 2^31) walk only the steps that can reach the clip rectangle, entering the walk at the exact state the
// plain walk would have there. Where a figure hits one pixel several times (circle and ellipse walks
// repeat points and spans), the pixel gets the brush applied that many times, as the plain walk gives it.
#include "console/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

#include "graphics/texture_effects.h"

namespace vespra::canvas {
namespace {

using i128 = __int128;

// ---- brush operations ----

template <class F>
inline uint32_t perChannel(uint32_t s, uint32_t p, F f) {
  uint32_t r = 0;
  for (int shift = 0; shift < 32; shift += 8) r |= (f((s >> shift) & 255u, (p >> shift) & 255u) & 255u) << shift;
  return r;
}

template <int Op>
inline uint32_t operate(uint32_t s, uint32_t p) {
  if constexpr (Op == kBrushCopy) {
    return s;
  } else if constexpr (Op == kBrushBlend) {
    const uint32_t a = s >> 24;
    return perChannel(s, p, [a](uint32_t sc, uint32_t pc) { return (sc * a + pc * (255u - a)) >> 8; });
  } else if constexpr (Op == kBrushDarken) {
    return perChannel(s, p, [](uint32_t sc, uint32_t pc) { return std::min(sc, pc); });
  } else if constexpr (Op == kBrushLighten) {
    return perChannel(s, p, [](uint32_t sc, uint32_t pc) { return std::max(sc, pc); });
  } else if constexpr (Op == kBrushAnd) {
    return p & s;
  } else if constexpr (Op == kBrushOr) {
    return p | s;
  } else if constexpr (Op == kBrushXor) {
    return p ^ s;
  } else if constexpr (Op == kBrushAdd) {
    return perChannel(s, p, [](uint32_t sc, uint32_t pc) { return std::min(sc + pc, 255u); });
  } else if constexpr (Op == kBrushSubtract) {
    return perChannel(s, p, [](uint32_t sc, uint32_t pc) { return pc > sc ? pc - sc : 0u; });
  } else if constexpr (Op == kBrushAverage) {
    // (s + p + 1) >> 1 in each byte, the same on every processor.
    return (s | p) - (((s ^ p) >> 1) & 0x7F7F7F7Fu);
  } else if constexpr (Op == kBrushPaintBlack) {
    return (p & 0x00FFFFFFu) == 0 ? s : p;
  } else if constexpr (Op == kBrushPaintColour) {
    return (p & 0x00FFFFFFu) != 0 ? s : p;
  } else {
    static_assert(Op == kBrushSkipTransparent);
    return (s >> 24) != 0 ? s : p;
  }
}

template <int Op>
inline uint32_t brushed(uint32_t s, uint32_t p, uint32_t m) {
  if constexpr (Op == kBrushCopy) {
    return (s & m) | (p & ~m);
  } else {
    return (operate<Op>(s, p) & m) | (p & ~m);
  }
}

// The image with its clip: pixel (x, y) of the image is top[x + y * down].
struct Surface {
  uint32_t* top = nullptr;
  ptrdiff_t down = 0;
  int64_t x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // the clip intersected with the image
  uint32_t s = 0, m = 0;                      // the colour and mask of the figure

  uint32_t* at(int64_t x, int64_t y) const { return top + x + y * down; }
  bool inside(int64_t x, int64_t y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
  bool empty() const { return x1 > x2 || y1 > y2; }
};

// One span of `count` pixels from d, `step` apart.
template <int Op>
void spanOf(uint32_t* d, int64_t count, ptrdiff_t step, uint32_t s, uint32_t m) {
  if constexpr (Op == kBrushCopy) {
    if (m == 0xFFFFFFFFu && step == 1) {
      std::fill_n(d, count, s);
      return;
    }
  }
  for (int64_t i = 0; i < count; ++i) d[i * step] = brushed<Op>(s, d[i * step], m);
}

// Source pixels as the colours of the brush.
template <int Op>
void rowOf(uint32_t* d, const uint32_t* src, int64_t count, uint32_t m) {
  if constexpr (Op == kBrushCopy) {
    if (m == 0xFFFFFFFFu) {
      std::memmove(d, src, static_cast<size_t>(count) * 4);
      return;
    }
  }
  for (int64_t i = 0; i < count; ++i) d[i] = brushed<Op>(src[i], d[i], m);
}

// Bresenham's walk from (x0, y0) to (x1, y1) (neither axis-parallel), visiting only the steps whose
// major coordinate lies in the clip; pixels whose minor coordinate is outside are skipped.
template <int Op>
void walkOf(const Surface& sf, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  const int64_t dx = x1 - x0, dy = y1 - y0;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const int64_t major = xMajor ? std::llabs(dx) : std::llabs(dy);
  const int64_t minor = xMajor ? std::llabs(dy) : std::llabs(dx);
  const int64_t sMajor = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const int64_t sMinor = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const int64_t m0 = xMajor ? x0 : y0, n0 = xMajor ? y0 : x0;
  const int64_t c1 = xMajor ? sf.x1 : sf.y1, c2 = xMajor ? sf.x2 : sf.y2;
  const int64_t d1 = xMajor ? sf.y1 : sf.x1, d2 = xMajor ? sf.y2 : sf.x2;
  int64_t kFirst = sMajor > 0 ? c1 - m0 : m0 - c2;
  int64_t kLast = sMajor > 0 ? c2 - m0 : m0 - c1;
  kFirst = std::max<int64_t>(kFirst, 0);
  kLast = std::min(kLast, major);
  if (kFirst > kLast) return;
  // After k steps the walk has made (major div 2 + k * minor) div major minor steps.
  const i128 q = static_cast<i128>(major / 2) + static_cast<i128>(kFirst) * minor;
  int64_t e = static_cast<int64_t>(q % major);
  int64_t n = n0 + sMinor * static_cast<int64_t>(q / major);
  int64_t mm = m0 + sMajor * kFirst;
  const int64_t nLast =
      n0 + sMinor * static_cast<int64_t>((static_cast<i128>(major / 2) + static_cast<i128>(kLast) * minor) / major);
  const uint32_t s = sf.s, msk = sf.m;
  if (n >= d1 && n <= d2 && nLast >= d1 && nLast <= d2) {  // wholly inside: no test per pixel
    uint32_t* p = xMajor ? sf.at(mm, n) : sf.at(n, mm);
    const ptrdiff_t stepMajor = xMajor ? sMajor : sMajor * sf.down;
    const ptrdiff_t stepMinor = xMajor ? sMinor * sf.down : sMinor;
    if constexpr (Op == kBrushCopy) {
      if (msk == 0xFFFFFFFFu) {  // a plain store: no load of the old pixel to wait for
        for (int64_t k = kFirst;; ++k) {
          *p = s;
          if (k == kLast) break;  // no step past the last pixel
          e += minor;
          if (e >= major) {
            e -= major;
            p += stepMinor;
          }
          p += stepMajor;
        }
        return;
      }
    }
    for (int64_t k = kFirst;; ++k) {
      *p = brushed<Op>(s, *p, msk);
      if (k == kLast) break;
      e += minor;
      if (e >= major) {
        e -= major;
        p += stepMinor;
      }
      p += stepMajor;
    }
    return;
  }
  for (int64_t k = kFirst; k <= kLast; ++k) {
    if (n >= d1 && n <= d2) {
      uint32_t* p = xMajor ? sf.at(mm, n) : sf.at(n, mm);
      *p = brushed<Op>(s, *p, msk);
    }
    e += minor;
    if (e >= major) {
      e -= major;
      n += sMinor;
    }
    mm += sMajor;
  }
}

struct Routines {
  uint32_t (*pixel)(uint32_t s, uint32_t p, uint32_t m);
  void (*span)(uint32_t* d, int64_t count, ptrdiff_t step, uint32_t s, uint32_t m);
  void (*row)(uint32_t* d, const uint32_t* src, int64_t count, uint32_t m);
  void (*walk)(const Surface& sf, int64_t x0, int64_t y0, int64_t x1, int64_t y1);
};

template <size_t... Op>
constexpr std::array<Routines, sizeof...(Op)> makeRoutines(std::index_sequence<Op...>) {
  return {Routines{brushed<Op>, spanOf<Op>, rowOf<Op>, walkOf<Op>}...};
}

constexpr std::array<Routines, kBrushOpCount> kRoutines = makeRoutines(std::make_index_sequence<kBrushOpCount>{});

const Routines& routinesOf(const TextureState& t) {
  return kRoutines[static_cast<size_t>(t.brushOp >= 0 && t.brushOp < kBrushOpCount ? t.brushOp : 0)];
}

// ---- the drawing context of one call ----

struct Pen {
  Surface sf;
  const Routines* r = nullptr;
  bool ok = false;

  // One pixel, clipped.
  void plot(int64_t x, int64_t y) const {
    if (!sf.inside(x, y)) return;
    uint32_t* p = sf.at(x, y);
    *p = r->pixel(sf.s, *p, sf.m);
  }
  // One pixel hit `times` times.
  void plotTimes(int64_t x, int64_t y, int64_t times) const;
  // Row y from xa to xb (xa > xb: nothing), trimmed to the clip.
  void spanH(int64_t y, int64_t xa, int64_t xb) const {
    if (y < sf.y1 || y > sf.y2) return;
    xa = std::max(xa, sf.x1);
    xb = std::min(xb, sf.x2);
    if (xa <= xb) r->span(sf.at(xa, y), xb - xa + 1, 1, sf.s, sf.m);
  }
  void spanV(int64_t x, int64_t ya, int64_t yb) const {
    if (x < sf.x1 || x > sf.x2) return;
    ya = std::max(ya, sf.y1);
    yb = std::min(yb, sf.y2);
    if (ya <= yb) r->span(sf.at(x, ya), yb - ya + 1, sf.down, sf.s, sf.m);
  }
  void line(int64_t x0, int64_t y0, int64_t x1, int64_t y1) const {
    if (x0 == x1) {
      spanV(x0, std::min(y0, y1), std::max(y0, y1));
    } else if (y0 == y1) {
      spanH(y0, std::min(x0, x1), std::max(x0, x1));
    } else {
      r->walk(sf, x0, y0, x1, y1);
    }
  }
};

// The pixel after the brush was applied `times` times: the walk of p under one application ends in a
// fixed point or a short cycle, found by Brent's method, so huge counts cost only the orbit's length.
uint32_t applyTimes(uint32_t (*f)(uint32_t, uint32_t, uint32_t), uint32_t s, uint32_t m, uint32_t p, int64_t times) {
  if (times <= 0) return p;
  uint32_t tortoise = p, hare = f(s, p, m);
  int64_t steps = 1, power = 1, lambda = 1;
  while (tortoise != hare) {
    if (steps == times) return hare;
    if (power == lambda) {
      tortoise = hare;
      power *= 2;
      lambda = 0;
    }
    hare = f(s, hare, m);
    ++lambda;
    ++steps;
  }
  for (int64_t left = (times - steps) % lambda; left > 0; --left) hare = f(s, hare, m);
  return hare;
}

void Pen::plotTimes(int64_t x, int64_t y, int64_t times) const {
  if (times <= 0 || !sf.inside(x, y)) return;
  uint32_t* p = sf.at(x, y);
  *p = applyTimes(r->pixel, sf.s, sf.m, *p, times);
}

Surface surfaceOf(TextureState& t, bool clipped) {
  Surface sf;
  PixelImage& img = t.image;
  sf.top = img.pixels.data() + static_cast<ptrdiff_t>(img.bufWidth) * (img.height - 1);
  sf.down = -static_cast<ptrdiff_t>(img.bufWidth);
  sf.x1 = 0;
  sf.y1 = 0;
  sf.x2 = img.width - 1;
  sf.y2 = img.height - 1;
  if (clipped) {
    sf.x1 = std::max<int64_t>(sf.x1, t.clipX1);
    sf.y1 = std::max<int64_t>(sf.y1, t.clipY1);
    sf.x2 = std::min<int64_t>(sf.x2, t.clipX2);
    sf.y2 = std::min<int64_t>(sf.y2, t.clipY2);
  }
  sf.m = t.brushMask;
  sf.s = t.ink;
  return sf;
}

// The pen of a drawing call with the ink; not ok (draw nothing) without a buffer. Marks the canvas dirty.
Pen penOf(TextureState& t, bool clipped = true) {
  Pen pen;
  if (!t.hasBuffer() || static_cast<size_t>(t.image.bufWidth) * static_cast<size_t>(t.image.height) >
                            t.image.pixels.size()) {
    return pen;
  }
  pen.sf = surfaceOf(t, clipped);
  pen.r = &routinesOf(t);
  pen.ok = !pen.sf.empty();
  markDirty(t);
  return pen;
}

// A script's real number as a coordinate: rounded half away from zero, kept far inside 64 bits so the
// walks' products cannot overflow; false for NaN.
bool coordinate(double v, int64_t* out) {
  if (std::isnan(v)) return false;
  constexpr double kLimit = 4503599627370496.0;  // 2^52
  v = std::clamp(v, -kLimit, kLimit);
  *out = static_cast<int64_t>(std::llround(v));
  return true;
}

// Closed intervals of integers; figures collect the ranges of their parameter that can reach the clip.
struct Interval {
  int64_t lo, hi;
};

// The intervals, each cut to [lo, hi], sorted and merged.
std::vector<Interval> unite(std::vector<Interval> v, int64_t lo, int64_t hi) {
  std::vector<Interval> out;
  for (Interval& i : v) {
    i.lo = std::max(i.lo, lo);
    i.hi = std::min(i.hi, hi);
  }
  std::erase_if(v, [](const Interval& i) { return i.lo > i.hi; });
  std::sort(v.begin(), v.end(), [](const Interval& a, const Interval& b) { return a.lo < b.lo; });
  for (const Interval& i : v) {
    if (!out.empty() && i.lo <= out.back().hi + 1) {
      out.back().hi = std::max(out.back().hi, i.hi);
    } else {
      out.push_back(i);
    }
  }
  return out;
}

// The values d for which c + d or c - d lies in [a, b].
std::vector<Interval> offsetsReaching(int64_t c, int64_t a, int64_t b) { return {{a - c, b - c}, {c - b, c - a}}; }

// ---- circles ----

constexpr int64_t kLongWalk = 2048;  // radii above this walk only the steps that reach the clip

// The y of the circle walk at step x: the largest y with y^2 + (y - 1)^2 < 2r^2 - 2x^2 (the walk's
// decision variable is 2(x+1)^2 + y^2 + (y-1)^2 - 2r^2, so its y always is that value); -1 when none.
int64_t circleY(int64_t r, int64_t x) {
  const i128 k = 2 * static_cast<i128>(r) * r - 2 * static_cast<i128>(x) * x;
  if (k <= 1) return -1;
  const auto f = [](i128 y) { return y * y + (y - 1) * (y - 1); };
  auto y = static_cast<i128>((1.0L + std::sqrt(static_cast<long double>(2 * k - 1))) / 2.0L);
  while (f(y + 1) < k) ++y;
  while (y > 0 && f(y) >= k) --y;
  return static_cast<int64_t>(y);
}

// The last step of the walk (y >= x still holds).
int64_t circleLastStep(int64_t r) {
  int64_t lo = 0, hi = r;
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo + 1) / 2;
    if (circleY(r, mid) >= mid) lo = mid; else hi = mid - 1;
  }
  return lo;
}

void circleWalk(const Pen& pen, int64_t cx, int64_t cy, int64_t r, bool filled) {
  int64_t x = 0, y = r, d = 3 - 2 * r;
  while (y >= x) {
    if (filled) {
      pen.spanH(cy + y, cx - x, cx + x);
      pen.spanH(cy - y, cx - x, cx + x);
      pen.spanH(cy + x, cx - y, cx + y);
      pen.spanH(cy - x, cx - y, cx + y);
    } else {
      pen.plot(cx + x, cy + y);
      pen.plot(cx - x, cy + y);
      pen.plot(cx + x, cy - y);
      pen.plot(cx - x, cy - y);
      pen.plot(cx + y, cy + x);
      pen.plot(cx - y, cy + x);
      pen.plot(cx + y, cy - x);
      pen.plot(cx - y, cy - x);
    }
    if (d < 0) {
      d += 4 * x + 6;
    } else {
      d += 4 * (x - y) + 10;
      --y;
    }
    ++x;
  }
}

void circleOutlineLong(const Pen& pen, int64_t cx, int64_t cy, int64_t r) {
  const Surface& sf = pen.sf;
  std::vector<Interval> steps = offsetsReaching(cx, sf.x1, sf.x2);
  for (const Interval& i : offsetsReaching(cy, sf.y1, sf.y2)) steps.push_back(i);
  for (const Interval& i : unite(std::move(steps), 0, circleLastStep(r))) {
    for (int64_t x = i.lo; x <= i.hi; ++x) {
      const int64_t y = x == 0 ? r : circleY(r, x);
      pen.plot(cx + x, cy + y);
      pen.plot(cx - x, cy + y);
      pen.plot(cx + x, cy - y);
      pen.plot(cx - x, cy - y);
      pen.plot(cx + y, cy + x);
      pen.plot(cx - y, cy + x);
      pen.plot(cx + y, cy - x);
      pen.plot(cx - y, cy - x);
    }
  }
}

// The filled walk counted per pixel: a row at offset w from the centre gets one span of half-width x
// for every step x whose y is w, and one of half-width y(w) from step w itself (each twice on the
// centre row, which is both cy + 0 and cy - 0).
void circleFilledLong(const Pen& pen, int64_t cx, int64_t cy, int64_t r) {
  const Surface& sf = pen.sf;
  const int64_t last = circleLastStep(r);
  for (int64_t row = sf.y1; row <= sf.y2; ++row) {
    const int64_t w = std::llabs(row - cy);
    const int64_t twice = row == cy ? 2 : 1;
    // Steps whose y is w: from the first with y <= w to the last with y >= w.
    int64_t lo = 0, hi = last + 1;
    while (lo < hi) {
      const int64_t mid = lo + (hi - lo) / 2;
      if ((mid == 0 ? r : circleY(r, mid)) <= w) hi = mid; else lo = mid + 1;
    }
    const int64_t xa = lo;
    lo = -1;
    hi = last;
    while (lo < hi) {
      const int64_t mid = lo + (hi - lo + 1) / 2;
      if ((mid == 0 ? r : circleY(r, mid)) >= w) lo = mid; else hi = mid - 1;
    }
    const int64_t xb = lo;
    const int64_t ownHalf = w <= last ? (w == 0 ? r : circleY(r, w)) : -1;
    const int64_t reach = std::max(xb >= xa ? xb : -1, ownHalf);
    if (reach < 0) continue;
    const int64_t from = std::max(sf.x1, cx - reach), to = std::min(sf.x2, cx + reach);
    for (int64_t col = from; col <= to; ++col) {
      const int64_t u = std::llabs(col - cx);
      int64_t times = 0;
      if (xb >= xa && u <= xb) times += twice * (xb - std::max(xa, u) + 1);
      if (u <= ownHalf) times += twice;
      pen.plotTimes(col, row, times);
    }
  }
}

// ---- ellipses ----

int64_t roundedRatio(double scale, double root) {
  int64_t v = 0;
  coordinate(scale * root, &v);
  return v;
}

void ellipseFilled(const Pen& pen, int64_t cx, int64_t cy, int64_t a, int64_t b) {
  const Surface& sf = pen.sf;
  pen.spanH(cy, cx - a, cx + a);
  const double scale = static_cast<double>(a) / static_cast<double>(b);
  for (const Interval& i : unite(offsetsReaching(cy, sf.y1, sf.y2), 1, b)) {
    for (int64_t k = i.lo; k <= i.hi; ++k) {
      const double h = static_cast<double>(k) - 0.5;
      const int64_t f = roundedRatio(scale, std::sqrt(static_cast<double>(b) * static_cast<double>(b) - h * h));
      pen.spanH(cy + k, cx - f, cx + f);
      pen.spanH(cy - k, cx - f, cx + f);
    }
  }
}

void ellipseOutline(const Pen& pen, int64_t cx, int64_t cy, int64_t a, int64_t b) {
  const Surface& sf = pen.sf;
  const std::vector<Interval> columns = unite(offsetsReaching(cx, sf.x1, sf.x2), 0, INT64_MAX);
  // The four points (cx +- j, cy +- i) for the j of [jLo, jHi] that can reach the clip.
  const auto plotRows = [&](int64_t i, int64_t jLo, int64_t jHi) {
    for (const Interval& c : columns) {
      for (int64_t j = std::max(jLo, c.lo); j <= std::min(jHi, c.hi); ++j) {
        pen.plot(cx + j, cy + i);
        pen.plot(cx - j, cy + i);
        pen.plot(cx + j, cy - i);
        pen.plot(cx - j, cy - i);
      }
    }
  };
  if (b == 1) {  // the general rule would divide by b - 1 = 0: a flat line through the centre
    pen.spanH(cy, cx - a, cx + a);
    return;
  }
  const double bm = static_cast<double>(b - 1);
  const double scale = static_cast<double>(a) / bm;
  const auto n = [&](int64_t i) {
    const double h = static_cast<double>(i) - 0.5;
    return roundedRatio(scale, std::sqrt(bm * bm - h * h));
  };
  for (const Interval& rows : unite(offsetsReaching(cy, sf.y1, sf.y2), 0, b - 1)) {
    for (int64_t i = rows.lo; i <= rows.hi; ++i) plotRows(i, n(i), i == 0 ? a : n(i - 1));
  }
  plotRows(b, 0, n(b - 1));
}

// ---- flood fill and triangle scratch, shared by every canvas ----

std::array<std::array<int32_t, 2>, kFillStackSeeds> gSeeds;
std::array<int64_t, kLargestTextureSide> gEdgeFirst, gEdgeSecond;
std::array<uint8_t, kLargestTextureSide> gEdgeCount;

CharsetCellsLookup gCharsetLookup = nullptr;

int64_t clampRound(double v) {
  int64_t out = 0;
  coordinate(v, &out);
  return out;
}

// Rounds a float position; false for NaN.
bool roundedPoint(float x, float y, int64_t* ix, int64_t* iy) {
  return coordinate(static_cast<double>(x), ix) && coordinate(static_cast<double>(y), iy);
}

void lineFromTurtle(TextureState& t, float x0, float y0, float x1, float y1) {
  int64_t ax = 0, ay = 0, bx = 0, by = 0;
  if (!roundedPoint(x0, y0, &ax, &ay) || !roundedPoint(x1, y1, &bx, &by)) return;
  const Pen pen = penOf(t);
  if (pen.ok) pen.line(ax, ay, bx, by);
}

// Applies f to every pixel of the image.
template <class F>
void eachPixel(TextureState& t, F f) {
  if (!t.hasBuffer()) return;
  PixelImage& img = t.image;
  for (int32_t row = 0; row < img.height; ++row) {
    uint32_t* p = img.pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(img.bufWidth);
    for (int32_t x = 0; x < img.width; ++x) p[x] = f(p[x]);
  }
  markDirty(t);
}

}  // namespace

uint32_t combine(int32_t op, uint32_t s, uint32_t p, uint32_t m) {
  if (op < 0 || op >= kBrushOpCount) return p;
  return kRoutines[static_cast<size_t>(op)].pixel(s, p, m);
}

bool setBrush(TextureState& t, int32_t op, uint32_t mask) {
  if (op < 0 || op >= kBrushOpCount) return false;
  t.brushOp = op;
  t.brushMask = mask;
  return true;
}

bool setClip(TextureState& t, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const auto inX = [&](int32_t x) { return x >= 0 && x < t.width(); };
  const auto inY = [&](int32_t y) { return y >= 0 && y < t.height(); };
  if (!inX(x1) || !inX(x2) || !inY(y1) || !inY(y2)) return false;
  t.clipX1 = std::min(x1, x2);
  t.clipX2 = std::max(x1, x2);
  t.clipY1 = std::min(y1, y2);
  t.clipY2 = std::max(y1, y2);
  return true;
}

void plot(TextureState& t, int32_t x, int32_t y) {
  t.cursorX = x;
  t.cursorY = y;
  const Pen pen = penOf(t);
  if (pen.ok) pen.plot(x, y);
}

uint32_t point(const TextureState& t, int32_t x, int32_t y) {
  if (!t.hasBuffer()) return 0;
  const bool inside = x >= t.clipX1 && x <= t.clipX2 && y >= t.clipY1 && y <= t.clipY2 && x >= 0 && y >= 0 &&
                      x < t.width() && y < t.height();
  return inside ? t.image.at(x, y) : 0;
}

void drawTo(TextureState& t, int32_t x, int32_t y) { line(t, t.cursorX, t.cursorY, x, y); }

void line(TextureState& t, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  t.cursorX = x2;
  t.cursorY = y2;
  const Pen pen = penOf(t);
  if (pen.ok) pen.line(x1, y1, x2, y2);
}

void lineAngle(TextureState& t, float degrees, float length) {
  const double h = static_cast<double>(degrees) * std::numbers::pi / 180.0;
  int64_t x = 0, y = 0;
  if (!coordinate(t.cursorX + static_cast<double>(length) * std::sin(h), &x) ||
      !coordinate(t.cursorY - static_cast<double>(length) * std::cos(h), &y)) {
    return;
  }
  const Pen pen = penOf(t);
  if (pen.ok) pen.line(t.cursorX, t.cursorY, x, y);
}

void hline(TextureState& t, int32_t x1, int32_t x2, int32_t y) {
  t.cursorX = x2;
  t.cursorY = y;
  const Pen pen = penOf(t);
  if (pen.ok) pen.spanH(y, std::min(x1, x2), std::max(x1, x2));
}

void vline(TextureState& t, int32_t x, int32_t y1, int32_t y2) {
  t.cursorX = x;
  t.cursorY = y2;
  const Pen pen = penOf(t);
  if (pen.ok) pen.spanV(x, std::min(y1, y2), std::max(y1, y2));
}

void bezier(TextureState& t, const std::array<int32_t, 8>& pts) {
  const Pen pen = penOf(t);
  if (!pen.ok) return;
  double coef[2][4];  // a, b, c, P0 per coordinate
  for (int axis = 0; axis < 2; ++axis) {
    const int64_t p0 = pts[axis], p1 = pts[2 + axis], p2 = pts[4 + axis], p3 = pts[6 + axis];
    const int64_t c = 3 * (p1 - p0), b = 3 * (p2 - p1) - c, a = p3 - p0 - c - b;
    coef[axis][0] = static_cast<double>(a);
    coef[axis][1] = static_cast<double>(b);
    coef[axis][2] = static_cast<double>(c);
    coef[axis][3] = static_cast<double>(p0);
  }
  int64_t prevX = 0, prevY = 0;
  for (int i = 0; i <= 31; ++i) {
    const double u = i / 31.0;
    int64_t xy[2];
    for (int axis = 0; axis < 2; ++axis) {
      const double* k = coef[axis];
      xy[axis] = clampRound(((k[0] * u + k[1]) * u + k[2]) * u + k[3]);
    }
    if (i > 0) pen.line(prevX, prevY, xy[0], xy[1]);
    prevX = xy[0];
    prevY = xy[1];
  }
}

void rect(TextureState& t, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool filled) {
  const Pen pen = penOf(t);
  if (!pen.ok) return;
  const int64_t l = std::min(x1, x2), r = std::max(x1, x2), top = std::min(y1, y2), bottom = std::max(y1, y2);
  if (filled) {
    for (int64_t y = std::max(top, pen.sf.y1); y <= std::min(bottom, pen.sf.y2); ++y) pen.spanH(y, l, r);
    return;
  }
  pen.spanH(top, l, r);
  pen.spanV(r, top + 1, bottom);
  pen.spanH(bottom, l, r - 1);
  pen.spanV(l, top + 1, bottom - 1);
}

void circle(TextureState& t, int32_t cx, int32_t cy, int32_t r, bool filled) {
  t.cursorX = cx;
  t.cursorY = cy;
  const Pen pen = penOf(t);
  if (!pen.ok || r < 0) return;  // a negative radius ends the walk before its first step
  // Nothing of a circle whose bounding box misses the clip can show.
  const int64_t reach = r;
  if (int64_t{cx} + reach < pen.sf.x1 || int64_t{cx} - reach > pen.sf.x2 || int64_t{cy} + reach < pen.sf.y1 ||
      int64_t{cy} - reach > pen.sf.y2) {
    return;
  }
  if (r <= kLongWalk) {
    circleWalk(pen, cx, cy, r, filled);
  } else if (filled) {
    circleFilledLong(pen, cx, cy, r);
  } else {
    circleOutlineLong(pen, cx, cy, r);
  }
}

void ellipse(TextureState& t, int32_t cx, int32_t cy, int32_t a, int32_t b, bool filled) {
  t.cursorX = cx;
  t.cursorY = cy;
  const Pen pen = penOf(t);
  const int64_t ra = std::llabs(int64_t{a}), rb = std::llabs(int64_t{b});
  if (!pen.ok || rb == 0) return;
  if (filled) {
    ellipseFilled(pen, cx, cy, ra, rb);
  } else {
    ellipseOutline(pen, cx, cy, ra, rb);
  }
}

void triangle(TextureState& t, const std::array<int32_t, 6>& xy, bool filled) {
  const Pen pen = penOf(t);
  if (!pen.ok) return;
  if (!filled) {
    for (int e = 0; e < 3; ++e) {
      const int f = (e + 1) % 3;
      pen.line(xy[2 * e], xy[2 * e + 1], xy[2 * f], xy[2 * f + 1]);
    }
    return;
  }
  const int64_t rows = std::min(t.height(), kLargestTextureSide);
  std::fill_n(gEdgeCount.begin(), rows, 0);
  for (int e = 0; e < 3; ++e) {
    const int f = (e + 1) % 3;
    int64_t ux = xy[2 * e], uy = xy[2 * e + 1], lx = xy[2 * f], ly = xy[2 * f + 1];
    if (uy == ly) continue;
    if (uy > ly) {
      std::swap(ux, lx);
      std::swap(uy, ly);
    }
    // x in fixed point with 10 fraction bits, one step per row from the row below the upper end.
    const i128 step = static_cast<i128>(lx - ux) * 1024 / (ly - uy);
    const int64_t first = std::max<int64_t>(uy + 1, 0), last = std::min<int64_t>(ly, rows - 1);
    for (int64_t row = first; row <= last; ++row) {
      const i128 fixed = static_cast<i128>(ux) * 1024 + step * (row - uy);
      const auto x = static_cast<int64_t>(fixed >> 10);
      const auto at = static_cast<size_t>(row);
      if (gEdgeCount[at] == 0) {
        gEdgeFirst[at] = x;
      } else if (gEdgeCount[at] == 1) {
        gEdgeSecond[at] = x;
      }
      if (gEdgeCount[at] < 2) ++gEdgeCount[at];
    }
  }
  for (int64_t row = 0; row < rows; ++row) {
    const auto at = static_cast<size_t>(row);
    if (gEdgeCount[at] == 1) {
      pen.plot(gEdgeFirst[at], row);
    } else if (gEdgeCount[at] == 2) {
      pen.spanH(row, std::min(gEdgeFirst[at], gEdgeSecond[at]), std::max(gEdgeFirst[at], gEdgeSecond[at]));
    }
  }
}

void floodFill(TextureState& t, int32_t x, int32_t y) {
  if (!t.hasBuffer()) return;
  const Surface sf = surfaceOf(t, true);
  if (!sf.inside(x, y)) return;
  const uint32_t target = *sf.at(x, y), ink = t.ink;
  if (target == ink) return;
  markDirty(t);
  size_t top = 0;
  gSeeds[top++] = {x, y};
  while (top > 0) {
    const auto [sx, sy] = gSeeds[--top];
    uint32_t* row = sf.at(0, sy);
    if (row[sx] != target) continue;
    int64_t left = sx;
    while (left > sf.x1 && row[left - 1] == target) --left;
    bool runAbove = false, runBelow = false;
    for (int64_t cx = left; cx <= sf.x2 && row[cx] == target; ++cx) {
      row[cx] = ink;
      for (int side = 0; side < 2; ++side) {
        const int64_t ny = side == 0 ? sy - 1 : sy + 1;
        bool& inRun = side == 0 ? runAbove : runBelow;
        if (ny < sf.y1 || ny > sf.y2) continue;
        if (*sf.at(cx, ny) != target) {
          inRun = false;
          continue;
        }
        if (inRun) continue;
        if (top == gSeeds.size()) return;  // the stack is full: the fill stops here
        gSeeds[top++] = {static_cast<int32_t>(cx), static_cast<int32_t>(ny)};
        inRun = true;
      }
    }
  }
}

void fill(TextureState& t, uint32_t colour) {
  Pen pen = penOf(t, false);
  if (!pen.ok) return;
  pen.sf.s = colour;
  for (int64_t y = 0; y <= pen.sf.y2; ++y) pen.spanH(y, 0, pen.sf.x2);
}

void cls(TextureState& t) {
  if (!t.hasBuffer()) return;
  eachPixel(t, [](uint32_t) { return 0u; });
  t.resetClip();
}

void home(TextureState& t) {
  t.turtleX = static_cast<float>(t.width()) / 2.0f;
  t.turtleY = static_cast<float>(t.height()) / 2.0f;
  t.heading = 0;
}

void setPosition(TextureState& t, float x, float y) {
  const float oldX = t.turtleX, oldY = t.turtleY;
  t.turtleX = x;
  t.turtleY = y;
  if (t.penDown) lineFromTurtle(t, oldX, oldY, x, y);
}

void goForward(TextureState& t, float distance) {
  const double h = static_cast<double>(t.heading) * std::numbers::pi / 180.0;
  const double d = distance;
  setPosition(t, static_cast<float>(t.turtleX + d * std::sin(h)), static_cast<float>(t.turtleY - d * std::cos(h)));
}

void copyFrom(TextureState& t, const TextureState& source) {
  if (&t == &source || !source.hasBuffer()) return;
  const Pen pen = penOf(t, false);
  if (!pen.ok) return;
  const PixelImage& src = source.image;
  PixelImage& dst = t.image;
  const int32_t w = std::min(src.width, dst.width), h = std::min(src.height, dst.height);
  for (int32_t row = 0; row < h; ++row) {  // buffer rows count from the bottom in both
    pen.r->row(dst.pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(dst.bufWidth),
               src.pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(src.bufWidth), w, pen.sf.m);
  }
}

void stamp(TextureState& t, const TextureState& source, int32_t x, int32_t y) {
  if (&t == &source || !source.hasBuffer()) return;
  const Pen pen = penOf(t);
  if (!pen.ok) return;
  const PixelImage& src = source.image;
  const int64_t left = int64_t{x} - src.width / 2, top = int64_t{y} - src.height / 2;
  const int64_t from = std::max(left, pen.sf.x1), to = std::min(left + src.width - 1, pen.sf.x2);
  if (from > to) return;
  for (int64_t sy = 0; sy < src.height; ++sy) {
    const int64_t row = top + sy;
    if (row < pen.sf.y1 || row > pen.sf.y2) continue;
    pen.r->row(pen.sf.at(from, row), src.pixels.data() + src.index(static_cast<int32_t>(from - left), static_cast<int32_t>(sy)),
               to - from + 1, pen.sf.m);
  }
}

void drawText(TextureState& t, const GlyphCells& glyphs, int32_t x, int32_t y, std::string_view text) {
  const Pen pen = penOf(t);
  if (!pen.ok || !glyphs.image || glyphs.image->empty()) return;
  const PixelImage& cells = *glyphs.image;
  const uint32_t ink = t.ink;
  const int64_t cw = std::max(glyphs.cellWidth, 0), ch = std::max(glyphs.cellHeight, 0);
  int64_t at = x;
  for (const char c : text) {
    const auto code = static_cast<uint8_t>(c);
    if (glyphs.kind[code] == GlyphCells::kUnmapped) continue;
    if (glyphs.kind[code] == GlyphCells::kCell) {
      for (int64_t gy = 0; gy < ch; ++gy) {
        const int64_t row = int64_t{y} + gy, srcRow = int64_t{glyphs.cellTop[code]} - gy;
        if (row < pen.sf.y1 || row > pen.sf.y2 || srcRow < 0 || srcRow >= cells.bufHeight) continue;
        for (int64_t gx = 0; gx < cw; ++gx) {
          const int64_t col = at + gx, srcCol = int64_t{glyphs.cellX[code]} + gx;
          if (col < pen.sf.x1 || col > pen.sf.x2 || srcCol < 0 || srcCol >= cells.bufWidth) continue;
          const uint32_t g = cells.pixels[static_cast<size_t>(srcCol + srcRow * cells.bufWidth)];
          const uint32_t colour = perChannel(g, ink, [](uint32_t gc, uint32_t ic) { return (gc * ic) >> 8; });
          uint32_t* p = pen.sf.at(col, row);
          *p = pen.r->pixel(colour, *p, pen.sf.m);
        }
      }
    }
    at += cw;
  }
}

void setCharsetCellsLookup(CharsetCellsLookup lookup) { gCharsetLookup = lookup; }
CharsetCellsLookup charsetCellsLookup() { return gCharsetLookup; }

void grayscale(TextureState& t) {
  eachPixel(t, [](uint32_t p) {
    const uint32_t r = p & 255, g = (p >> 8) & 255, b = (p >> 16) & 255;
    const uint32_t v = (299 * r + 587 * g + 114 * b + 500) / 1000;
    return (p & 0xFF000000u) | v | v << 8 | v << 16;
  });
}

void sepia(TextureState& t) {
  eachPixel(t, [](uint32_t p) {
    const uint32_t r = p & 255, g = (p >> 8) & 255, b = (p >> 16) & 255;
    const uint32_t nr = std::min((393 * r + 769 * g + 189 * b + 500) / 1000, 255u);
    const uint32_t ng = std::min((349 * r + 686 * g + 168 * b + 500) / 1000, 255u);
    const uint32_t nb = std::min((272 * r + 534 * g + 131 * b + 500) / 1000, 255u);
    return (p & 0xFF000000u) | nr | ng << 8 | nb << 16;
  });
}

// The image area row by row through the kernel of texture:invert() (which takes the whole buffer).
void negative(TextureState& t) {
  if (!t.hasBuffer()) return;
  PixelImage& img = t.image;
  for (int32_t row = 0; row < img.height; ++row)
    effects::invertRgb(img.pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(img.bufWidth),
                       static_cast<size_t>(img.width));
  markDirty(t);
}

void mirrorX(TextureState& t) {
  if (!t.hasBuffer()) return;
  PixelImage& img = t.image;
  for (int32_t row = 0; row < img.height; ++row) {
    uint32_t* p = img.pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(img.bufWidth);
    std::reverse(p, p + img.width);
  }
  markDirty(t);
}

void mirrorY(TextureState& t) {
  if (!t.hasBuffer()) return;
  PixelImage& img = t.image;
  const auto rowAt = [&](int32_t row) {
    return img.pixels.begin() + static_cast<ptrdiff_t>(row) * static_cast<ptrdiff_t>(img.bufWidth);
  };
  for (int32_t a = 0, b = img.height - 1; a < b; ++a, --b) std::swap_ranges(rowAt(a), rowAt(a) + img.width, rowAt(b));
  markDirty(t);
}

void flip180(TextureState& t) {
  mirrorX(t);
  mirrorY(t);
}

bool scroll(TextureState& t, int32_t direction, int32_t steps, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
            bool wrap) {
  if (direction < kScrollUp || direction > kScrollRight || steps <= 0) return false;
  if (!t.hasBuffer()) return true;
  const int64_t l = std::max<int64_t>(std::min(x1, x2), 0), r = std::min<int64_t>(std::max(x1, x2), t.maxX());
  const int64_t top = std::max<int64_t>(std::min(y1, y2), 0), bottom = std::min<int64_t>(std::max(y1, y2), t.maxY());
  if (l > r || top > bottom) return true;
  const Surface sf = surfaceOf(t, false);
  const bool vertical = direction == kScrollUp || direction == kScrollDown;
  const int64_t length = vertical ? bottom - top + 1 : r - l + 1;
  const int64_t lines = vertical ? r - l + 1 : bottom - top + 1;
  const ptrdiff_t along = vertical ? sf.down : 1;
  // One pixel per step, `steps` times, is a shift by `steps`: modulo the length when wrapping.
  const int64_t shift = wrap ? steps % length : std::min<int64_t>(steps, length);
  if (shift == 0) return true;
  const bool towardsStart = direction == kScrollUp || direction == kScrollLeft;
  std::vector<uint32_t> buf(static_cast<size_t>(length));
  for (int64_t i = 0; i < lines; ++i) {
    uint32_t* start = vertical ? sf.at(l + i, top) : sf.at(l, top + i);
    for (int64_t k = 0; k < length; ++k) buf[static_cast<size_t>(k)] = start[k * along];
    if (wrap) {
      if (towardsStart) {
        std::rotate(buf.begin(), buf.begin() + shift, buf.end());
      } else {
        std::rotate(buf.begin(), buf.end() - shift, buf.end());
      }
    } else if (towardsStart) {
      std::move(buf.begin() + shift, buf.end(), buf.begin());
      std::fill(buf.end() - shift, buf.end(), 0u);
    } else {
      std::move_backward(buf.begin(), buf.end() - shift, buf.end());
      std::fill(buf.begin(), buf.begin() + shift, 0u);
    }
    for (int64_t k = 0; k < length; ++k) start[k * along] = buf[static_cast<size_t>(k)];
  }
  markDirty(t);
  return true;
}

}  // namespace vespra::canvas
