// The drawing of bench/canvas/draw.vsa in plain C++: the same random figures with the same line and
// filled-circle algorithms, written straight onto a 1024 x 1024 pixel array. Prints the processor
// seconds of the drawing and the same checksum the script leaves in its global word 0.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

constexpr int kSide = 1024;

// Process CPU time, so time spent waiting or descheduled is not counted.
double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Image {
  std::vector<uint32_t> pixels = std::vector<uint32_t>(kSide * kSide, 0xFF000000u);
  uint32_t ink = 0xFFFFFFFFu;

  void plot(int x, int y) {
    if (x >= 0 && x < kSide && y >= 0 && y < kSide) pixels[static_cast<size_t>(y) * kSide + x] = ink;
  }
  // Fills row y from x1 to x2 inclusive, clipped to the image; a row off the image, or a range
  // that is empty after clamping, writes nothing.
  void span(int y, int x1, int x2) {
    if (y < 0 || y >= kSide) return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, kSide - 1);
    if (x1 <= x2) std::fill(&pixels[static_cast<size_t>(y) * kSide + x1], &pixels[static_cast<size_t>(y) * kSide + x2] + 1, ink);
  }
  void line(int x0, int y0, int x1, int y1) {
    const int dx = x1 - x0, dy = y1 - y0;
    // A vertical line, or a single point when both deltas are zero, is plotted pixel by pixel; a
    // horizontal one goes through span.
    if (dx == 0) {
      for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) plot(x0, y);
      return;
    }
    if (dy == 0) {
      span(y0, std::min(x0, x1), std::max(x0, x1));
      return;
    }
    const int adx = std::abs(dx), ady = std::abs(dy), sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
    const int major = std::max(adx, ady), minor = std::min(adx, ady);
    // e starts at half the major length so that minor-axis steps fall midway. Example (0,0) to
    // (4,2): major 4, minor 2, pixels (0,0), (1,1), (2,1), (3,2), (4,2).
    int e = major / 2, x = x0, y = y0;
    for (int k = 0; k <= major; ++k) {
      plot(x, y);
      e += minor;
      const bool diagonal = e >= major;
      if (diagonal) e -= major;
      if (adx >= ady) {
        x += sx;
        if (diagonal) y += sy;
      } else {
        y += sy;
        if (diagonal) x += sx;
      }
    }
  }
  void filledCircle(int cx, int cy, int r) {
    // Midpoint circle walk over one octant; the four spans per step cover the rest by symmetry, so
    // some rows are filled twice with the same ink. With r = 0 only the centre pixel is set.
    int x = 0, y = r, d = 3 - 2 * r;
    while (y >= x) {
      span(cy + y, cx - x, cx + x);
      span(cy - y, cx - x, cx + x);
      span(cy + x, cx - y, cx + y);
      span(cy - x, cx - y, cx + y);
      if (d < 0) {
        d += 4 * x + 6;
      } else {
        d += 4 * (x - y) + 10;
        --y;
      }
      ++x;
    }
  }
};

}  // namespace

int main() {
  const double t0 = cpuSeconds();
  Image img;
  uint32_t x = 12345;
  const auto rnd = [&x](uint32_t mask) {
    x = x * 1103515245u + 12345u;
    return static_cast<int>((x >> 16) & mask);
  };
  for (int i = 0; i < 100000; ++i) {
    // The ink is the generator state left by the previous figure, forced opaque.
    img.ink = x | 0xFF000000u;
    // Declarators initialise in order, so the coordinates are drawn in the order y2, x2, y1, x1.
    const int y2 = rnd(1023), x2 = rnd(1023), y1 = rnd(1023), x1 = rnd(1023);
    img.line(x1, y1, x2, y2);
  }
  for (int i = 0; i < 10000; ++i) {
    img.ink = x | 0xFF000000u;
    const int r = rnd(63), cy = rnd(1023), cx = rnd(1023);
    img.filledCircle(cx, cy, r);
  }
  uint32_t sum = 0;
  // XOR of every 4099th pixel: 256 samples, at indices 0 to 1045245.
  for (int i = 0; i < kSide * kSide; i += 4099) sum ^= img.pixels[static_cast<size_t>(i)];
  const double t1 = cpuSeconds();
  std::fprintf(stderr, "checksum %d\n", static_cast<int32_t>(sum));
  std::printf("%.6f\n", t1 - t0);
  return 0;
}
