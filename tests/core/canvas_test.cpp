// The drawing canvas on small images: figures against ASCII masks, huge figures against the plain
// walks they shortcut, the brush operations, flood fill through a maze and past a full seed stack,
// scrolling, text from cells, copies, and the whole-image edits against ImageMagick.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "console/canvas.h"
#include "console/canvas_methods.h"
#include "core/class_table.h"
#include "graphics/image_file.h"
#include "native_call_fixture.h"

namespace vespra {
namespace {

using Mask = std::vector<std::string>;
// Every channel at 255; drawn pixels are compared against it wherever the default ink ends up on
// the canvas.
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// A canvas of w x h, all pixels 0, ink opaque white.
TextureState blank(int32_t w = 16, int32_t h = 16) {
  TextureState t;
  t.image = blankImage(w, h);
  t.resetClip();
  // cls runs after resetClip and clears every pixel to 0 with a full-image clip, as PenAndClip
  // checks, so masks start empty.
  canvas::cls(t);
  // Cleared so a test can tell whether a call set the flag: every figure case must set it, and a
  // flood fill that changes nothing must not.
  t.dirty = false;
  return t;
}

// '#' where the pixel is not 0.
Mask maskOf(const TextureState& t) {
  Mask m;
  for (int32_t y = 0; y < t.height(); ++y) {
    std::string row;
    // Any non-zero pixel counts, so a change to alpha alone still shows as '#'.
    for (int32_t x = 0; x < t.width(); ++x) row += t.image.at(x, y) ? '#' : '.';
    m.push_back(row);
  }
  return m;
}

// A mask given only by its non-empty rows: {row index, text}; every other row is empty.
Mask rows16(std::initializer_list<std::pair<int, const char*>> lit) {
  // The row index is used unchecked and each text must be 16 characters to compare equal with the
  // rows maskOf builds.
  Mask m(16, std::string(16, '.'));
  for (const auto& [y, text] : lit) m[static_cast<size_t>(y)] = text;
  return m;
}

// One figure to draw on a fresh 16 x 16 canvas, the mask expected afterwards, and a name that
// labels failures.
struct FigureCase {
  const char* name;
  std::function<void(TextureState&)> draw;
  Mask expected;
};

TEST(Canvas, FiguresMatchTheirMasks) {
  using namespace canvas;
  // Captured by copy into the lambdas below, so figures whose coordinates sit at the int32 limits
  // must neither overflow nor miss the pixels they cross.
  constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
  const FigureCase cases[] = {
      {"line(0,0,3,1)", [](TextureState& t) { line(t, 0, 0, 3, 1); }, rows16({{0, "##.............."}, {1, "..##............"}})},
      {"zero-length line", [](TextureState& t) { line(t, 5, 6, 5, 6); }, rows16({{6, ".....#.........."}})},
      {"shallow line", [](TextureState& t) { line(t, 2, 13, 14, 2); },
       rows16({{2, "..............#."}, {3, ".............#.."}, {4, "............#..."}, {5, "...........#...."},
               {6, "..........#....."}, {7, "........##......"}, {8, ".......#........"}, {9, "......#........."},
               {10, ".....#.........."}, {11, "....#..........."}, {12, "...#............"}, {13, "..#............."}})},
      {"steep line", [](TextureState& t) { line(t, 3, 1, 6, 14); },
       rows16({{1, "...#............"}, {2, "...#............"}, {3, "...#............"}, {4, "....#..........."},
               {5, "....#..........."}, {6, "....#..........."}, {7, "....#..........."}, {8, ".....#.........."},
               {9, ".....#.........."}, {10, ".....#.........."}, {11, ".....#.........."}, {12, "......#........."},
               {13, "......#........."}, {14, "......#........."}})},
      {"line entering and leaving the image", [](TextureState& t) { line(t, -10, 20, 20, -3); },
       rows16({{1, "...............#"}, {2, ".............##."}, {3, "............#..."}, {4, "...........#...."},
               {5, ".........##....."}, {6, "........#......."}, {7, ".......#........"}, {8, ".....##........."},
               {9, "....#..........."}, {10, "...#............"}, {11, "..#............."}, {12, "##.............."}})},
      {"diagonal from -2^31 to 2^31-1", [=](TextureState& t) { line(t, kMin, kMin, kMax, kMax); },
       [] {
         // An exact slope of 1 from corner to corner of the int32 range crosses only the pixels
         // (i, i).
         Mask m(16, std::string(16, '.'));
         for (size_t i = 0; i < 16; ++i) m[i][i] = '#';
         return m;
       }()},
      {"the longest shallow line crosses row 1 from x = 0", [=](TextureState& t) { line(t, kMin, 0, kMax, 1); },
       rows16({{1, "################"}})},
      {"huge vertical and horizontal spans", [=](TextureState& t) { vline(t, 4, kMin, kMax); hline(t, kMax, kMin, 9); },
       [] {
         // vline covers column 4 in every row, and hline takes its x ends in either order, so row
         // 9 is full.
         Mask m(16, "....#...........");
         m[9] = std::string(16, '#');
         return m;
       }()},
      {"single-point circle", [](TextureState& t) { circle(t, 5, 5, 0, 0); }, rows16({{5, ".....#.........."}})},
      {"circle outline", [](TextureState& t) { circle(t, 7, 7, 5, 0); },
       rows16({{2, ".....#####......"}, {3, "....#.....#....."}, {4, "...#.......#...."}, {5, "..#.........#..."},
               {6, "..#.........#..."}, {7, "..#.........#..."}, {8, "..#.........#..."}, {9, "..#.........#..."},
               {10, "...#.......#...."}, {11, "....#.....#....."}, {12, ".....#####......"}})},
      {"filled circle", [](TextureState& t) { circle(t, 7, 7, 5, 1); },
       rows16({{2, ".....#####......"}, {3, "....#######....."}, {4, "...#########...."}, {5, "..###########..."},
               {6, "..###########..."}, {7, "..###########..."}, {8, "..###########..."}, {9, "..###########..."},
               {10, "...#########...."}, {11, "....#######....."}, {12, ".....#####......"}})},
      {"circle cut by the image's edges", [](TextureState& t) { circle(t, 2, 3, 6, 0); },
       rows16({{0, ".......#........"}, {1, "........#......."}, {2, "........#......."}, {3, "........#......."},
               {4, "........#......."}, {5, "........#......."}, {6, ".......#........"}, {7, "......#........."},
               {8, ".....#.........."}, {9, "#####..........."}})},
      {"circle far outside", [=](TextureState& t) { circle(t, kMax, kMin, 1000, 1); }, Mask(16, std::string(16, '.'))},
      {"ellipse outline", [](TextureState& t) { ellipse(t, 7, 7, 6, 3, 0); },
       rows16({{4, "...#########...."}, {5, ".###.......###.."}, {6, ".#...........#.."}, {7, ".#...........#.."},
               {8, ".#...........#.."}, {9, ".###.......###.."}, {10, "...#########...."}})},
      {"filled ellipse", [](TextureState& t) { ellipse(t, 7, 7, 6, 3, 1); },
       rows16({{4, "....#######....."}, {5, "..###########..."}, {6, ".#############.."}, {7, ".#############.."},
               {8, ".#############.."}, {9, "..###########..."}, {10, "....#######....."}})},
      {"ellipse of y radius 1 is a flat line", [](TextureState& t) { ellipse(t, 7, 7, 3, 1, 0); },
       rows16({{7, "....#######....."}})},
      {"ellipse of y radius 0 draws nothing", [](TextureState& t) { ellipse(t, 7, 7, 3, 0, 1); },
       Mask(16, std::string(16, '.'))},
      {"flat-topped filled triangle leaves its top row empty", [](TextureState& t) { triangle(t, {2, 3, 13, 3, 7, 12}, true); },
       rows16({{4, "..###########..."}, {5, "...#########...."}, {6, "...#########...."}, {7, "....#######....."},
               {8, "....######......"}, {9, ".....#####......"}, {10, ".....####......."}, {11, "......##........"},
               {12, "......##........"}})},
      {"filled triangle", [](TextureState& t) { triangle(t, {8, 1, 1, 14, 14, 10}, true); },
       rows16({{2, ".......##......."}, {3, "......####......"}, {4, "......####......"}, {5, ".....######....."},
               {6, ".....#######...."}, {7, "....########...."}, {8, "....#########..."}, {9, "...###########.."},
               {10, "...###########.."}, {11, "..#########....."}, {12, "..######........"}, {13, ".####..........."},
               {14, ".#.............."}})},
      {"triangle outline", [](TextureState& t) { triangle(t, {1, 1, 5, 1, 1, 5}, false); },
       rows16({{1, ".#####.........."}, {2, ".#..#..........."}, {3, ".#.#............"}, {4, ".##............."},
               {5, ".#.............."}})},
      {"rectangle outline, corners in any order", [](TextureState& t) { rect(t, 9, 5, 2, 1, 0); },
       rows16({{1, "..########......"}, {2, "..#......#......"}, {3, "..#......#......"}, {4, "..#......#......"},
               {5, "..########......"}})},
      {"filled rectangle inside the clip", [](TextureState& t) { setClip(t, 4, 4, 10, 6); rect(t, kMin, kMin, kMax, 5, 1); },
       rows16({{4, "....#######....."}, {5, "....#######....."}})},
      {"bezier with its ends as control points is a straight line", [](TextureState& t) {
         // The four points are the two ends, each given twice as control points, so the curve runs
         // straight from (1, 1) to (12, 12).
         bezier(t, {1, 1, 1, 1, 12, 12, 12, 12});
       },
       [] {
         Mask m(16, std::string(16, '.'));
         for (size_t i = 1; i <= 12; ++i) m[i][i] = '#';
         return m;
       }()},
  };
  // Each case gets its own blank canvas. dirty must be set even by the cases whose mask stays
  // empty, such as the circle far outside and the ellipse of y radius 0.
  for (const FigureCase& c : cases) {
    TextureState t = blank();
    c.draw(t);
    EXPECT_EQ(maskOf(t), c.expected) << c.name;
    EXPECT_TRUE(t.dirty) << c.name;
  }
}

// ---- the plain walks, as written, for comparison with the shortcuts ----

struct Plain {
  // The canvas whose clip, brush, ink and pixels the plain walks read and write.
  TextureState& t;
  // Coordinates are compared in 64 bits before narrowing, so points beyond the int32 range fall
  // outside the clip instead of wrapping into it.
  void plot(int64_t x, int64_t y) const {
    if (x < t.clipX1 || x > t.clipX2 || y < t.clipY1 || y > t.clipY2) return;
    uint32_t& p = t.image.at(static_cast<int32_t>(x), static_cast<int32_t>(y));
    // Each hit goes through the brush, so a pixel hit twice differs from one hit once under xor,
    // add or blend.
    p = canvas::combine(t.brushOp, t.ink, p, t.brushMask);
  }
  void span(int64_t y, int64_t a, int64_t b) const {
    // The ends are clamped to the clip first, so a span of any length costs at most the clip's
    // width.
    for (int64_t x = std::max<int64_t>(a, t.clipX1); x <= std::min<int64_t>(b, t.clipX2); ++x) plot(x, y);
  }
  void line(int64_t x0, int64_t y0, int64_t x1, int64_t y1) const {
    const int64_t dx = x1 - x0, dy = y1 - y0;
    // Horizontal and vertical lines, including a single point, become spans. A vertical line gives
    // one span of one pixel per row.
    if (dx == 0 || dy == 0) {
      for (int64_t y = std::min(y0, y1); y <= std::max(y0, y1); ++y) span(y, std::min(x0, x1), std::max(x0, x1));
      return;
    }
    // The error term starts at half the major length and steps sideways each time it reaches
    // major. For line(0,0,3,1): major 3, minor 1, e 1. The plots are (0,0), then (1,0) with e 2,
    // then (2,1) as e reaches 3 and drops to 0, then (3,1). That gives the first figure mask.
    const int64_t major = std::max(std::llabs(dx), std::llabs(dy)), minor = std::min(std::llabs(dx), std::llabs(dy));
    int64_t e = major / 2, x = x0, y = y0;
    for (int64_t k = 0; k <= major; ++k) {
      plot(x, y);
      e += minor;
      // A diagonal step moves along the minor axis as well as the major one.
      const bool diagonal = e >= major;
      if (diagonal) e -= major;
      if (std::llabs(dx) >= std::llabs(dy)) {
        x += dx > 0 ? 1 : -1;
        if (diagonal) y += dy > 0 ? 1 : -1;
      } else {
        y += dy > 0 ? 1 : -1;
        if (diagonal) x += dx > 0 ? 1 : -1;
      }
    }
  }
  void circle(int64_t cx, int64_t cy, int64_t r, bool filled) const {
    // Midpoint circle over one octant, with x rising until it passes y. For r 5 the steps are
    // (0,5), (1,5), (2,5), (3,4), which put row cy-5 at cx-2..cx+2 and row cy-4 at cx±3, as in the
    // circle outline mask.
    int64_t x = 0, y = r, d = 3 - 2 * r;
    while (y >= x) {
      // The four spans overlap where x is 0 and where x equals y, so some rows are drawn twice.
      // The shortcut walks must repeat exactly these double hits for xor to agree.
      if (filled) {
        span(cy + y, cx - x, cx + x);
        span(cy - y, cx - x, cx + x);
        span(cy + x, cx - y, cx + y);
        span(cy - x, cx - y, cx + y);
      } else {
        // Where x is 0 or x equals y, some of the eight points coincide and the same pixel is
        // plotted more than once.
        for (auto [px, py] : {std::pair{cx + x, cy + y}, {cx - x, cy + y}, {cx + x, cy - y}, {cx - x, cy - y},
                              {cx + y, cy + x}, {cx - y, cy + x}, {cx + y, cy - x}, {cx - y, cy - x}}) {
          plot(px, py);
        }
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
  void ellipse(int64_t cx, int64_t cy, int64_t a, int64_t b, bool filled) const {
    // The centre row spans the full x radius, and each row i away from it takes the half width at
    // its middle, i - 0.5. For a 6, b 3 this gives widths 6, 5, 3 for rows 1 to 3, which matches
    // the filled ellipse mask.
    if (filled) {
      span(cy, cx - a, cx + a);
      for (int64_t i = 1; i <= b; ++i) {
        const int64_t f = std::llround(double(a) / double(b) * std::sqrt(double(b * b) - (i - 0.5) * (i - 0.5)));
        span(cy + i, cx - f, cx + f);
        span(cy - i, cx - f, cx + f);
      }
      return;
    }
    // The outline uses b - 1 as the radius for rows 0 to b - 1 and joins each row's edge from n
    // out to the previous row's n, so flat stretches are filled horizontally. For a 6, b 3: n is
    // 6, 6, 4, then rows cy±3 are drawn from 0 to 4.
    int64_t previous = a, n = 0;
    for (int64_t i = 0; i < b; ++i) {
      n = std::llround(double(a) / double(b - 1) * std::sqrt(double((b - 1) * (b - 1)) - (i - 0.5) * (i - 0.5)));
      for (int64_t j = n; j <= previous; ++j) {
        // On row 0 the +i and -i plots land on the same pixel, so those pixels are hit twice.
        plot(cx + j, cy + i);
        plot(cx - j, cy + i);
        plot(cx + j, cy - i);
        plot(cx - j, cy - i);
      }
      previous = n;
    }
    // The top and bottom rows are drawn from the centre out to the last n. At j 0 the + and -
    // plots coincide.
    for (int64_t j = 0; j <= n; ++j) {
      plot(cx + j, cy + b);
      plot(cx - j, cy + b);
      plot(cx + j, cy - b);
      plot(cx - j, cy - b);
    }
  }
};

// A canvas with varied content, so brushes that depend on the pixel show every difference.
TextureState patterned(int32_t op, uint32_t ink) {
  TextureState t = blank(24, 20);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 24; ++x) t.image.at(x, y) = 0x01010101u * static_cast<uint32_t>((x * 7 + y * 13) & 0xFF);
  // A full mask, so every channel takes part in the comparison.
  canvas::setBrush(t, op, 0xFFFFFFFFu);
  t.ink = ink;
  // A clip inside the image on all four sides, so both walks must clip at each edge and not just
  // at the image border.
  canvas::setClip(t, 2, 3, 20, 17);
  return t;
}

TEST(Canvas, ShortcutWalksHitEveryPixelAsOftenAsThePlainWalks) {
  // xor, add and blend show a pixel hit twice where copy would not.
  struct Brush {
    int32_t op;
    uint32_t ink;
  } brushes[] = {{canvas::kBrushXor, 0x00A5C3F0u}, {canvas::kBrushAdd, 0x10203040u}, {canvas::kBrushBlend, 0x80FF2010u}};
  // A fixed seed, so a failing line can be reproduced.
  std::mt19937 rng(7);
  // Ends range well past the 24 x 20 image on every side, so most lines enter or leave it.
  std::uniform_int_distribution<int32_t> coord(-40, 60);
  for (const Brush& b : brushes) {
    // Both canvases take the same 300 lines in the same order, and only the final images are
    // compared.
    TextureState ours = patterned(b.op, b.ink), plain = patterned(b.op, b.ink);
    for (int i = 0; i < 300; ++i) {
      const int32_t x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
      canvas::line(ours, x0, y0, x1, y1);
      Plain{plain}.line(x0, y0, x1, y1);
    }
    EXPECT_EQ(ours.image.pixels, plain.image.pixels) << "lines, op " << b.op;

    // Radii above the walking limit: arcs through the image from far-away centres, and a centre inside.
    struct Circle {
      int32_t cx, cy, r;
    } circles[] = {{10, 2100, 2090}, {-2990, 8, 3000}, {30, -2500, 2510}, {12, 10, 2049}, {-1500, -1500, 2125}};
    for (const Circle& c : circles) {
      for (int filled = 0; filled < 2; ++filled) {
        TextureState a = patterned(b.op, b.ink), p = patterned(b.op, b.ink);
        canvas::circle(a, c.cx, c.cy, c.r, filled != 0);
        Plain{p}.circle(c.cx, c.cy, c.r, filled != 0);
        EXPECT_EQ(a.image.pixels, p.image.pixels) << "circle r " << c.r << " filled " << filled << " op " << b.op;
      }
    }

    struct Ellipse {
      int32_t cx, cy, a, b;
    } ellipses[] = {{11, 9, 9, 7}, {11, 9, 30, 2}, {-20, 10, 40, 25}, {11, 40, 5, 35}, {11, 9, 0, 5}};
    for (const Ellipse& e : ellipses) {
      for (int filled = 0; filled < 2; ++filled) {
        TextureState a = patterned(b.op, b.ink), p = patterned(b.op, b.ink);
        canvas::ellipse(a, e.cx, e.cy, e.a, e.b, filled != 0);
        Plain{p}.ellipse(e.cx, e.cy, e.a, e.b, filled != 0);
        EXPECT_EQ(a.image.pixels, p.image.pixels) << "ellipse " << e.a << "x" << e.b << " filled " << filled;
      }
    }
  }
}

// Every call must return with extreme sizes, infinite or NaN input, and a stamp at the limits, and
// must keep to the image.
TEST(Canvas, HugeFiguresFinishAndClip) {
  TextureState t = blank();
  canvas::circle(t, 8, 8, INT32_MAX, 0);
  canvas::circle(t, 8, 8, INT32_MAX, 1);
  canvas::ellipse(t, 8, 8, INT32_MAX, INT32_MAX, 0);
  canvas::ellipse(t, 8, 8, INT32_MAX, INT32_MAX, 1);
  canvas::triangle(t, {INT32_MIN, INT32_MIN, INT32_MAX, 3, 0, INT32_MAX}, true);
  canvas::bezier(t, {INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
  canvas::lineAngle(t, 45.0f, 3.0e38f);
  canvas::lineAngle(t, NAN, 10.0f);
  canvas::stamp(t, blank(4, 4), INT32_MAX, INT32_MIN);
  // Under the copy brush the filled circle and ellipse of radius INT32_MAX cover every pixel, so
  // the mask says nothing about which pixels the outlines hit.
  EXPECT_EQ(maskOf(t), Mask(16, std::string(16, '#')));  // the filled figures cover everything
}

TEST(Canvas, HostileNumbersNeverWriteOutsideTheImage) {
  // A 13 x 9 image in a 16 x 16 buffer: the margin must stay 0 whatever the numbers.
  TextureState t = blank(13, 9);
  const TextureState source = blank(5, 3);
  std::mt19937 rng(11);
  // The int32 limits and their neighbours, values around 0, around the 13 x 9 image's sizes and
  // edges, and ±1024-sized values.
  const int32_t picks[] = {INT32_MIN, INT32_MIN + 1, -1025, -1, 0, 1, 6, 8, 12, 13, 1024, INT32_MAX - 1, INT32_MAX};
  const float reals[] = {NAN, INFINITY, -INFINITY, 3.0e38f, -1.0e9f, 0.5f, 45.0f, 1.0e-30f};
  // Two times in three a listed value, otherwise any 32-bit value.
  const auto n = [&] { return rng() % 3 ? picks[rng() % std::size(picks)] : static_cast<int32_t>(rng()); };
  const auto f = [&] { return reals[rng() % std::size(reals)]; };
  for (int i = 0; i < 3000; ++i) {
    // Any brush op with any mask.
    canvas::setBrush(t, static_cast<int32_t>(rng() % canvas::kBrushOpCount), rng());
    // The low bit keeps the ink from ever being 0.
    t.ink = rng() | 1u;
    // The pen is put down before each call, so the turtle moves in case 7 draw.
    t.penDown = 1;
    switch (rng() % 14) {
      case 0: canvas::line(t, n(), n(), n(), n()); break;
      case 1: canvas::circle(t, n(), n(), n(), rng() % 2); break;
      case 2: canvas::ellipse(t, n(), n(), n(), n(), rng() % 2); break;
      case 3: canvas::triangle(t, {n(), n(), n(), n(), n(), n()}, rng() % 2); break;
      case 4: canvas::rect(t, n(), n(), n(), n(), rng() % 2); break;
      case 5: canvas::bezier(t, {n(), n(), n(), n(), n(), n(), n(), n()}); break;
      case 6: canvas::lineAngle(t, f(), f()); break;
      case 7: canvas::setPosition(t, f(), f()); canvas::goForward(t, f()); break;
      case 8: canvas::floodFill(t, n(), n()); break;
      case 9: canvas::scroll(t, static_cast<int32_t>(rng() % 6), n(), n(), n(), n(), n(), rng() % 2); break;
      case 10: canvas::stamp(t, source, n(), n()); break;
      case 11: canvas::hline(t, n(), n(), n()); canvas::vline(t, n(), n(), n()); break;
      // Clip corners range over 0..15, past the 13 x 9 image, so setClip must refuse corners
      // outside the image for the margin to stay 0.
      case 12: canvas::setClip(t, n() & 15, n() & 15, n() & 15, n() & 15); break;
      default: canvas::plot(t, n(), n()); canvas::drawTo(t, n(), n()); break;
    }
  }
  // The buffer's row stride is 16, so the margin is every index whose row is 9 or more or whose x
  // is 13 or more.
  for (int32_t row = 0; row < 16; ++row)
    for (int32_t x = 0; x < 16; ++x)
      if (row >= 9 || x >= 13) {
        // ASSERT stops at the first stray pixel instead of listing hundreds.
        ASSERT_EQ(t.image.pixels[size_t(row * 16 + x)], 0u) << x << "," << row;
      }
}

TEST(Canvas, BrushOperations) {
  // combine's inputs: brush op, mask, source (ink) s, old pixel p, and the pixel expected.
  struct Case {
    int32_t op;
    uint32_t mask, s, p, expected;
  } cases[] = {
      {canvas::kBrushCopy, 0xFFFFFFFFu, 0x11223344u, 0xAABBCCDDu, 0x11223344u},
      {canvas::kBrushCopy, 0x0000FFFFu, 0x11223344u, 0xAABBCCDDu, 0xAABB3344u},
      {canvas::kBrushBlend, 0xFFFFFFFFu, 0x80FF0000u, 0xFF0000FFu, 0xBE7F007Eu},
      {canvas::kBrushDarken, 0xFFFFFFFFu, 0x10F020E0u, 0x20E010F0u, 0x10E010E0u},
      {canvas::kBrushLighten, 0xFFFFFFFFu, 0x10F020E0u, 0x20E010F0u, 0x20F020F0u},
      {canvas::kBrushAnd, 0x0000FFFFu, 0x0F0F0F0Fu, 0xFFFFFFFFu, 0xFFFF0F0Fu},
      {canvas::kBrushOr, 0xFFFFFFFFu, 0x0F000000u, 0x00F00000u, 0x0FF00000u},
      {canvas::kBrushXor, 0xFFFFFFFFu, 0xFFFFFFFFu, 0x12345678u, 0xEDCBA987u},
      {canvas::kBrushAdd, 0xFFFFFFFFu, kWhite, 0xFF808080u, kWhite},  // opaque white on grey stays white
      {canvas::kBrushAdd, 0xFFFFFFFFu, 0x01020304u, 0x10FFFE20u, 0x11FFFF24u},
      {canvas::kBrushSubtract, 0xFFFFFFFFu, kWhite, 0xFF808080u, 0u},  // transparent black
      {canvas::kBrushSubtract, 0xFFFFFFFFu, 0x01020304u, 0x10010220u, 0x0F00001Cu},
      {canvas::kBrushAverage, 0xFFFFFFFFu, 0x01FF0003u, 0x00FE0004u, 0x01FF0004u},  // halves round up
      {canvas::kBrushPaintBlack, 0xFFFFFFFFu, 0xFF00FF00u, 0x7F000000u, 0xFF00FF00u},  // black, any alpha
      {canvas::kBrushPaintBlack, 0xFFFFFFFFu, 0xFF00FF00u, 0xFF000001u, 0xFF000001u},
      {canvas::kBrushPaintColour, 0xFFFFFFFFu, 0xFF00FF00u, 0xFF000001u, 0xFF00FF00u},
      {canvas::kBrushPaintColour, 0xFFFFFFFFu, 0xFF00FF00u, 0x00000000u, 0x00000000u},
      {canvas::kBrushSkipTransparent, 0xFFFFFFFFu, 0x00FFFFFFu, 0x12345678u, 0x12345678u},
      {canvas::kBrushSkipTransparent, 0xFFFFFFFFu, 0x01FFFFFFu, 0x12345678u, 0x01FFFFFFu},
  };
  for (const Case& c : cases) {
    // combine takes the op, then the ink, then the old pixel, then the mask.
    EXPECT_EQ(canvas::combine(c.op, c.s, c.p, c.mask), c.expected) << "op " << c.op << " s " << std::hex << c.s;
  }
  // Through a figure: brush 10 draws only on the black pixels of a row.
  TextureState t = blank(4, 1);
  t.image.at(1, 0) = 0xFF000000u;
  t.image.at(2, 0) = 0xFF000010u;
  canvas::setBrush(t, canvas::kBrushPaintBlack, 0xFFFFFFFFu);
  t.ink = 0xFF00FF00u;
  canvas::hline(t, 0, 3, 0);
  EXPECT_EQ(t.image.at(0, 0), 0xFF00FF00u);
  EXPECT_EQ(t.image.at(1, 0), 0xFF00FF00u);
  EXPECT_EQ(t.image.at(2, 0), 0xFF000010u);
}

TEST(Canvas, PenAndClip) {
  TextureState t = blank();
  // The corners are given in reverse order and come back sorted.
  ASSERT_TRUE(canvas::setClip(t, 10, 12, 4, 3));
  EXPECT_EQ((std::array{t.clipX1, t.clipY1, t.clipX2, t.clipY2}), (std::array{4, 3, 10, 12}));
  // x2 of 16 lies past the 16-wide image, so the clip is refused.
  EXPECT_FALSE(canvas::setClip(t, 0, 0, 16, 5));
  EXPECT_EQ(t.clipX2, 10) << "a refused clip leaves the old one";

  canvas::plot(t, 1, 1);  // outside the clip: nothing drawn, but the pen moves
  EXPECT_EQ((std::pair{t.cursorX, t.cursorY}), (std::pair{1, 1}));
  EXPECT_EQ(maskOf(t), Mask(16, std::string(16, '.')));
  // point reads the pixel directly and gives 0 here.
  EXPECT_EQ(canvas::point(t, 1, 1), 0u);

  // With the clip at x 4..10 and y 3..12, neither the line along row 1 nor the one down column 13
  // draws anything, but drawTo still moves the pen.
  canvas::drawTo(t, 13, 1);
  canvas::lineAngle(t, 180.0f, 6.0f);  // straight down from the pen, which stays
  EXPECT_EQ((std::pair{t.cursorX, t.cursorY}), (std::pair{13, 1}));
  // hline takes x ends and a row. It draws x 5..10 of row 8 inside the clip and leaves the pen on
  // the second x end, (5, 8).
  canvas::hline(t, 12, 5, 8);
  EXPECT_EQ((std::pair{t.cursorX, t.cursorY}), (std::pair{5, 8}));
  // The circle leaves the pen at its centre.
  canvas::circle(t, 7, 9, 1, 0);
  EXPECT_EQ((std::pair{t.cursorX, t.cursorY}), (std::pair{7, 9}));
  // (10, 8) comes from the hline, not the circle: the circle's points lie on rows 8 to 10 only at
  // columns 6 to 8.
  EXPECT_EQ(canvas::point(t, 10, 8), kWhite);

  // cls also restores the full-image clip.
  canvas::cls(t);
  EXPECT_EQ((std::array{t.clipX1, t.clipY1, t.clipX2, t.clipY2}), (std::array{0, 0, 15, 15}));
  EXPECT_EQ(maskOf(t), Mask(16, std::string(16, '.')));
}

TEST(Canvas, TurtleDrawsWithThePenDownOnly) {
  TextureState t = blank(64, 64);
  // home puts the turtle at the centre, half of the 64 x 64 size on each axis.
  canvas::home(t);
  EXPECT_EQ((std::pair{t.turtleX, t.turtleY}), (std::pair{32.0f, 32.0f}));
  canvas::setPosition(t, 50, 50);
  EXPECT_EQ(maskOf(t), maskOf(blank(64, 64))) << "pen up draws nothing";
  t.penDown = 1;
  // The heading is changed directly. After subtracting 90, a forward move of 10 from (50, 50)
  // lands at (40, 50), decreasing x.
  t.heading -= 90;  // turnleft(90)
  canvas::goForward(t, 10);
  EXPECT_NEAR(t.turtleX, 40.0f, 1e-4);
  EXPECT_NEAR(t.turtleY, 50.0f, 1e-4);
  // Row 50 must hold exactly the pixels from x 40 to x 50, both ends included.
  for (int32_t x = 0; x < 64; ++x) EXPECT_EQ(t.image.at(x, 50) != 0, x >= 40 && x <= 50) << x;
  // blank leaves the pixel cursor at (0, 0), and the turtle moves do not touch it.
  EXPECT_EQ((std::pair{t.cursorX, t.cursorY}), (std::pair{0, 0})) << "turtle moves leave the pen";
}

TEST(Canvas, FloodFillPaintsTheMazeButNotThePocket) {
  const Mask maze = {
      "################", "#......#.......#", "#.####.#.#####.#", "#.#....#.#...#.#",
      "#.#.####.#.#.#.#", "#.#......#.#...#", "#.########.#####", "#...#......#...#",
      "###.#.######.#.#", "#...#.#....#.#.#", "#.###.#.##.#.#.#", "#.#...#..#...#.#",
      "#.#.####.#####.#", "#.#......#..#..#", "#.########..#..#", "################",
  };
  // The pocket at rows 13 to 14, columns 10 to 11, is walled off from the seed on every side and
  // diagonal, so it keeps its white.
  const Mask filled = {
      "################", "#oooooo#ooooooo#", "#o####o#o#####o#", "#o#oooo#o#ooo#o#",
      "#o#o####o#o#o#o#", "#o#oooooo#o#ooo#", "#o########o#####", "#ooo#oooooo#ooo#",
      "###o#o######o#o#", "#ooo#o#oooo#o#o#", "#o###o#o##o#o#o#", "#o#ooo#oo#ooo#o#",
      "#o#o####o#####o#", "#o#oooooo#..#oo#", "#o########..#oo#", "################",
  };
  TextureState t = blank();
  const std::map<char, uint32_t> colour = {{'#', 0xFF000000u}, {'.', 0xFFFFFFFFu}, {'o', 0xFF0000FFu}};
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) t.image.at(x, y) = colour.at(maze[size_t(y)][size_t(x)]);
  // A xor brush with a partial mask would change the colour if the fill used it. The filled pixels
  // must equal the ink exactly.
  canvas::setBrush(t, canvas::kBrushXor, 0x00FF0000u);  // the fill ignores the brush
  t.ink = 0xFF0000FFu;
  canvas::floodFill(t, 1, 1);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x)
      EXPECT_EQ(t.image.at(x, y), colour.at(filled[size_t(y)][size_t(x)])) << x << "," << y;

  // Reset so the two calls below can show that they leave dirty unset.
  t.dirty = false;
  const auto before = t.image.pixels;
  canvas::floodFill(t, 1, 1);  // the seed has the ink already
  canvas::setClip(t, 8, 8, 15, 15);
  canvas::floodFill(t, 1, 1);  // the seed is outside the clip
  EXPECT_EQ(t.image.pixels, before);
  EXPECT_FALSE(t.dirty);
}

TEST(Canvas, FloodFillStopsWhenTheSeedStackIsFull) {
  // A corridor between two combs of 512 teeth: a seed for each tooth above and below is two more than
  // the stack holds, so the fill stops on the corridor's last but one pixel.
  TextureState t = blank(1024, 3);
  // Odd columns of rows 0 and 2 are black and even ones are 0, like the untouched corridor in row
  // 1. That makes 512 fillable teeth above and 512 below.
  for (int32_t x = 0; x < 1024; ++x) t.image.at(x, 0) = t.image.at(x, 2) = x % 2 ? 0xFF000000u : 0u;
  canvas::floodFill(t, 0, 1);
  // dirty is set even though the fill stops early.
  EXPECT_TRUE(t.dirty);
  int corridor = 0, teeth = 0;
  for (int32_t x = 0; x < 1024; ++x) {
    corridor += t.image.at(x, 1) == kWhite;
    teeth += (t.image.at(x, 0) == kWhite) + (t.image.at(x, 2) == kWhite);
  }
  // 1023 of the 1024 corridor pixels and none of the teeth are painted: the fill stops before it
  // handles any tooth seed.
  EXPECT_EQ(corridor, 1023);
  EXPECT_EQ(teeth, 0);
}

TEST(Canvas, Scroll) {
  // A 4 x 4 image whose pixel at (x, y) is 1 + x + 4y.
  const auto image = [] {
    TextureState t = blank(4, 4);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 4; ++x) t.image.at(x, y) = static_cast<uint32_t>(1 + x + 4 * y);
    return t;
  };
  const auto rows = [](const TextureState& t) {
    std::vector<std::vector<uint32_t>> out(4);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 4; ++x) out[size_t(y)].push_back(t.image.at(x, y));
    return out;
  };
  using Rows = std::vector<std::vector<uint32_t>>;
  // Direction, step count, region corners x1, y1, x2, y2, wrap flag, and the expected rows.
  struct Case {
    int32_t direction, steps;
    std::array<int32_t, 4> region;
    bool wrap;
    Rows expected;
  } cases[] = {
      {1, 1, {0, 0, 3, 3}, false, {{5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}, {0, 0, 0, 0}}},
      {2, 1, {0, 0, 3, 3}, true, {{13, 14, 15, 16}, {1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}},
      {3, 2, {0, 0, 3, 3}, false, {{3, 4, 0, 0}, {7, 8, 0, 0}, {11, 12, 0, 0}, {15, 16, 0, 0}}},
      {4, INT32_MAX, {0, 0, 3, 3}, true, {{2, 3, 4, 1}, {6, 7, 8, 5}, {10, 11, 12, 9}, {14, 15, 16, 13}}},
      {4, INT32_MAX, {0, 0, 3, 3}, false, Rows(4, std::vector<uint32_t>(4, 0))},
      {3, 1, {2, 9, 1, -7}, true, {{1, 3, 2, 4}, {5, 7, 6, 8}, {9, 11, 10, 12}, {13, 15, 14, 16}}},
      {1, 1, {5, 0, 9, 3}, false, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}},
  };
  for (const Case& c : cases) {
    TextureState t = image();
    EXPECT_TRUE(canvas::scroll(t, c.direction, c.steps, c.region[0], c.region[1], c.region[2], c.region[3], c.wrap));
    EXPECT_EQ(rows(t), c.expected) << "direction " << c.direction << " steps " << c.steps;
  }
  TextureState t = image();
  // Directions outside 1..4 and a step count of 0 are refused and leave the pixels unchanged.
  EXPECT_FALSE(canvas::scroll(t, 0, 1, 0, 0, 3, 3, false));
  EXPECT_FALSE(canvas::scroll(t, 5, 1, 0, 0, 3, 3, false));
  EXPECT_FALSE(canvas::scroll(t, 1, 0, 0, 0, 3, 3, false));
  EXPECT_EQ(rows(t), rows(image()));
}

TEST(Canvas, TextSkipsUnmappedBytesAndTintsGlyphsWithTheInk) {
  // Cells of 2 x 3 in a 4 x 3 image: cell 0 is a full block, cell 1 a left bar.
  PixelImage cells = blankImage(4, 3);
  for (int32_t y = 0; y < 3; ++y) {
    // Columns 0 to 2 are white and column 3 is transparent, so cell 0 (columns 0 to 1) is solid
    // and cell 1 (columns 2 to 3) keeps only its left column.
    cells.at(0, y) = cells.at(1, y) = cells.at(2, y) = kWhite;
    cells.at(3, y) = 0;
  }
  canvas::GlyphCells g;
  g.image = &cells;
  g.cellWidth = 2;
  g.cellHeight = 3;
  // Glyph data is indexed by byte. A byte with no kind set is skipped without moving along.
  g.kind['A'] = canvas::GlyphCells::kCell;  // cell 0
  g.kind['I'] = canvas::GlyphCells::kCell;  // cell 1
  g.cellX['I'] = 2;
  g.cellTop['A'] = g.cellTop['I'] = 2;  // the top image row is buffer row 2
  // A space moves along one cell and draws nothing.
  g.kind[' '] = canvas::GlyphCells::kAdvanceOnly;
  TextureState t = blank(12, 4);
  canvas::setBrush(t, canvas::kBrushSkipTransparent, 0xFFFFFFFFu);
  t.ink = 0xFF0000FFu;
  canvas::drawText(t, g, 1, 1, "AxI?A IA");  // x and ? are not mapped
  EXPECT_EQ(maskOf(t), (Mask{"............", ".###.##..#.#", ".###.##..#.#", ".###.##..#.#"}));
  // Each glyph byte is multiplied by the ink's byte and shifted right by 8, so white under 0xFF
  // ink gives 0xFE, not 0xFF.
  EXPECT_EQ(t.image.at(1, 1), (0xFFu * 0xFFu >> 8) << 24 | (0xFFu * 0xFFu >> 8));
}

TEST(Canvas, CopyAlignsBottomLeftAndStampCentres) {
  TextureState src = blank(3, 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) src.image.at(x, y) = 0xFF000000u | static_cast<uint32_t>(1 + x + 3 * y);
  TextureState t = blank(4, 4);
  // The 3 x 2 source goes to the bottom-left of the 4 x 4 target. Source row 0 lands on row 2, row
  // 1 above it stays 0, and so does column 3.
  canvas::copyFrom(t, src);
  EXPECT_EQ(t.image.at(0, 2), 0xFF000001u);
  EXPECT_EQ(t.image.at(2, 3), 0xFF000006u);
  EXPECT_EQ(t.image.at(3, 3), 0u);
  EXPECT_EQ(t.image.at(0, 1), 0u);
  canvas::copyFrom(t, t);  // itself: nothing

  TextureState s = blank(4, 4);
  canvas::setClip(s, 0, 0, 1, 3);
  // Stamp centres the source: (1 - 3/2, 1 - 2/2) gives a top-left of (0, 0) by integer division.
  canvas::stamp(s, src, 1, 1);  // top left at (0, 0); columns from 2 on are clipped
  EXPECT_EQ(maskOf(s), (Mask{"##..", "##..", "....", "...."}));
  // (1, 1) takes source pixel (1, 1), which is 1 + 1 + 3 = 5.
  EXPECT_EQ(s.image.at(1, 1), 0xFF000005u);
}

// ---- whole-image edits against ImageMagick ----

class CanvasEffects : public ::testing::Test {
 protected:
  // The directory name joins the process id and the test name, so parallel runs and separate tests
  // do not share files.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("vespra-canvas-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // Runs ImageMagick's convert at a fixed path with its error output discarded. True only on exit
  // status 0.
  bool magick(const std::string& args) const {
    return std::system(("/usr/bin/convert " + args + " 2>/dev/null").c_str()) == 0;
  }
  // Decodes through the project's own loader with a default fit. EXPECT is used because ASSERT
  // cannot be used in a function that returns a value.
  PixelImage load(const std::string& file) const {
    PixelImage img;
    int32_t w = 0, h = 0;
    EXPECT_EQ(loadImageFile(file, ImageFit{}, &img, &w, &h), ImageResult::kOk) << file;
    return img;
  }
  std::filesystem::path dir_;
};

TEST_F(CanvasEffects, EditsMatchImageMagick) {
  // 13 x 7 pixels of varied colour and alpha, written as raw RGBA and made a PNG by ImageMagick.
  std::vector<uint32_t> raw;
  std::mt19937 rng(3);
  // Setting bit 30 keeps each alpha byte at 0x40 or above, so no pixel is fully transparent.
  for (int i = 0; i < 13 * 7; ++i) raw.push_back(rng() | 0x40000000u);
  // Each pixel is written as its uint32, so on a little-endian host the low byte is taken as red,
  // the same order the sepia test assumes.
  std::ofstream(path("raw.rgba"), std::ios::binary)
      .write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size() * 4));
  // Without ImageMagick at that path this assert fails and the cases do not run.
  ASSERT_TRUE(magick("-size 13x7 -depth 8 rgba:" + path("raw.rgba") + " " + path("in.png")));

  struct Case {
    const char* options;
    void (*edit)(TextureState&);
    // The largest difference allowed per byte.
    int tolerance;  // ImageMagick's luma weights differ from ours in the fourth decimal
  } cases[] = {
      {"-negate", canvas::negative, 0},          {"-flop", canvas::mirrorX, 0},
      {"-flip", canvas::mirrorY, 0},             {"-rotate 180", canvas::flip180, 0},
      {"-grayscale Rec601Luma", canvas::grayscale, 1},
  };
  for (const Case& c : cases) {
    const std::string out = path("out.png");
    // PNG colour type 6 is RGBA, so ImageMagick writes the alpha channel and it can be compared.
    ASSERT_TRUE(magick(path("in.png") + " " + c.options + " -define png:color-type=6 " + out)) << c.options;
    TextureState t;
    // Both sides start from the same decoded PNG, so only the edit can make them differ.
    t.image = load(path("in.png"));
    t.resetClip();
    c.edit(t);
    const PixelImage expected = load(out);
    ASSERT_EQ(expected.width, 13);
    ASSERT_EQ(expected.height, 7);
    for (int32_t y = 0; y < 7; ++y) {
      for (int32_t x = 0; x < 13; ++x) {
        const uint32_t a = t.image.at(x, y), b = expected.at(x, y);
        // Each of the four bytes is compared on its own against the tolerance.
        for (int shift = 0; shift < 32; shift += 8) {
          const int da = static_cast<int>((a >> shift) & 255), db = static_cast<int>((b >> shift) & 255);
          ASSERT_LE(std::abs(da - db), c.tolerance) << c.options << " at " << x << "," << y << std::hex << " " << a
                                                    << " vs " << b;
        }
      }
    }
  }
}

TEST(Canvas, SepiaWeightsAndLimit) {
  TextureState t = blank(2, 1);
  t.image.at(0, 0) = 0x80102030u;
  t.image.at(1, 0) = 0xFFFFFFFFu;
  canvas::sepia(t);
  // The first pixel's channels as read from the low byte upwards. The alpha of 0x80 must come
  // through unchanged.
  const uint32_t r = 0x30, g = 0x20, b = 0x10;
  // Each channel is a weighted sum rounded by +500 / 1000. Here red is 46996 / 1000 = 46, green
  // 41892 / 1000 = 41, blue 32740 / 1000 = 32.
  const uint32_t nr = (393 * r + 769 * g + 189 * b + 500) / 1000, ng = (349 * r + 686 * g + 168 * b + 500) / 1000,
                 nb = (272 * r + 534 * g + 131 * b + 500) / 1000;
  EXPECT_EQ(t.image.at(0, 0), 0x80000000u | nb << 16 | ng << 8 | nr);
  // For white, blue is (937 * 255 + 500) / 1000 = 239 = 0xEF.
  EXPECT_EQ(t.image.at(1, 0), 0xFFEFFFFFu);  // red and green stop at 255; blue is 0.937 * 255
}

// ---- the script methods ----

class CanvasMethodsTest : public test::NativeCallFixture {
 protected:
  // Creates a texture object through the class table and gives it an 8 x 8 TextureState with a
  // full clip as its native state.
  CanvasMethodsTest() {
    tex = rt.objects->create(rt.classes->findByName("texture"));
    auto state = std::make_unique<TextureState>();
    state->image = blankImage(8, 8);
    state->resetClip();
    rt.objects->find(tex)->native = std::move(state);
  }
  // The state the script methods act on, fetched from the runtime by handle.
  TextureState& state() { return *textureState(rt, tex); }
  ObjectHandle tex = 0;
};

// Each bad argument must raise its error, or none, without changing the brush or the clip.
TEST_F(CanvasMethodsTest, RangeErrorsLeaveTheStateAlone) {
  struct Case {
    const char* signature;
    std::function<void(const char*)> call;
    int32_t error;
  } cases[] = {
      {":brush(int)", [&](const char* s) { call("texture", s, tex, {13}); }, kErrIllegalQuantity},
      {":brush(int,int)", [&](const char* s) { call("texture", s, tex, {-1, 0}); }, kErrIllegalQuantity},
      {":clip(int,int,int,int)", [&](const char* s) { call("texture", s, tex, {0, 0, 8, 7}); }, kErrIllegalQuantity},
      {":clip(int,int,int,int)", [&](const char* s) { call("texture", s, tex, {0, -1, 7, 7}); }, kErrIllegalQuantity},
      {":scroll(int,int,boolean)", [&](const char* s) { call("texture", s, tex, {5, 1, 0}); }, kErrIllegalQuantity},
      {":scroll(int,int,int,int,int,int,boolean)",
       [&](const char* s) { call("texture", s, tex, {1, 0, 0, 0, 7, 7, 1}); }, kErrIllegalQuantity},
      {":drawtext(charset,int,int,string)", [&](const char* s) { call("texture", s, tex, {0, 0, 0, 0}); },
       kErrNullObject},
      {":copy(texture)", [&](const char* s) { call("texture", s, tex, {0}); }, 0},
      {":stamp(texture,int,int)", [&](const char* s) { call("texture", s, tex, {0, 4, 4}); }, 0},
  };
  for (const Case& c : cases) {
    c.call(c.signature);
    EXPECT_EQ(rt.error.code, c.error) << c.signature;
  }
  EXPECT_EQ(state().brushOp, 0);
  EXPECT_EQ(state().brushMask, 0xFFFFFFFFu);
  EXPECT_EQ((std::array{state().clipX1, state().clipY1, state().clipX2, state().clipY2}), (std::array{0, 0, 7, 7}));
}

TEST_F(CanvasMethodsTest, MethodsReachTheCanvas) {
  // The script ints are the same values as canvas's ops and masks.
  call("texture", ":brush(int,int)", tex, {canvas::kBrushXor, 0x00FFFFFF});
  EXPECT_EQ(call("texture", "int:getbrushop()", tex), canvas::kBrushXor);
  EXPECT_EQ(call("texture", "int:getbrushmask()", tex), 0x00FFFFFF);
  call("texture", ":brush(int)", tex, {canvas::kBrushCopy});
  // brush with only an op sets the mask back to all ones, -1 as a script int.
  EXPECT_EQ(call("texture", "int:getbrushmask()", tex), -1);
  call("texture", ":ink(int)", tex, {0x7F00FF00});
  EXPECT_EQ(call("texture", "int:getink()", tex), 0x7F00FF00);
  call("texture", ":line(int,int,int,int)", tex, {0, 0, 3, 1});
  // line leaves the pen on its second end.
  EXPECT_EQ(call("texture", "int:getcursorx()", tex), 3);
  EXPECT_EQ(call("texture", "int:getcursory()", tex), 1);
  // (2, 1) lies on line(0,0,3,1), and under the copy brush with a full mask it holds the ink
  // exactly.
  EXPECT_EQ(call("texture", "int:point(int,int)", tex, {2, 1}), 0x7F00FF00);
  call("texture", ":setheading(float)", tex, {floatSlot(30.0f)});
  call("texture", ":turnright(float)", tex, {floatSlot(15.0f)});
  // Float results arrive in fa. The heading is 30 + 15 = 45.
  call("texture", "float:getheading()", tex);
  EXPECT_EQ(fa, 45.0);
  call("texture", ":setposition(float,float)", tex, {floatSlot(1.5f), floatSlot(2.0f)});
  call("texture", "float:getturtlex()", tex);
  EXPECT_EQ(fa, 1.5);
  // No call in the sequence raised an error.
  EXPECT_EQ(rt.error.code, 0);
}

}  // namespace
}  // namespace vespra
