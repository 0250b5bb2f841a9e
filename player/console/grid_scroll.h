// Scrolling a rectangle of a grid (cells of a text map, pixels of an image) by whole steps: direction
// 1 up, 2 down, 3 left, 4 right; what leaves at the leading edge re-enters at the trailing edge when
// wrapping, else the trailing cells become `blank`. Any number of steps costs one pass.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

namespace vespra {

enum ScrollDirection : int32_t { kScrollUp = 1, kScrollDown = 2, kScrollLeft = 3, kScrollRight = 4 };

// at(x, y) answers a reference to the element; the rectangle x1..x2, y1..y2 (inclusive, x1 <= x2,
// y1 <= y2) must lie inside the grid. steps > 0.
template <typename T, typename At>
void scrollRect(At&& at, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t direction, int64_t steps, bool wrap,
                T blank) {
  const bool vertical = direction == kScrollUp || direction == kScrollDown;
  const bool towardStart = direction == kScrollUp || direction == kScrollLeft;
  const int32_t n = vertical ? y2 - y1 + 1 : x2 - x1 + 1;
  const int32_t lines = vertical ? x2 - x1 + 1 : y2 - y1 + 1;
  if (n <= 0 || lines <= 0 || steps <= 0) return;
  const int32_t k = static_cast<int32_t>(wrap ? steps % n : std::min<int64_t>(steps, n));
  if (k == 0) return;
  std::vector<T> line(static_cast<size_t>(n));
  for (int32_t l = 0; l < lines; ++l) {
    const auto cell = [&](int32_t i) -> T& { return vertical ? at(x1 + l, y1 + i) : at(x1 + i, y1 + l); };
    for (int32_t i = 0; i < n; ++i) line[static_cast<size_t>(i)] = cell(i);
    for (int32_t i = 0; i < n; ++i) {
      int32_t from = towardStart ? i + k : i - k;
      const bool inside = from >= 0 && from < n;
      if (!inside && !wrap) {
        cell(i) = blank;
        continue;
      }
      if (!inside) from = towardStart ? from - n : from + n;
      cell(i) = line[static_cast<size_t>(from)];
    }
  }
}

}  // namespace vespra
