#include "collections/sort.h"

#include <utility>

namespace vespra {

namespace {

constexpr int64_t kSmallRange = 16;  // ranges this size or smaller wait for the insertion pass
constexpr int kStackRanges = 32;     // enough: the larger part is stacked, so depth <= log2(count)

void quicksortPhase(uint32_t* a, int64_t lo0, int64_t hi0, const WordCompare& cmp) {
  struct Range { int64_t lo, hi; };
  Range stack[kStackRanges];
  int depth = 0;
  stack[depth++] = {lo0, hi0};
  while (depth > 0) {
    int64_t lo = stack[depth - 1].lo, hi = stack[depth - 1].hi;
    --depth;
    while (hi - lo >= kSmallRange) {
      const int64_t mid = lo + (hi - lo) / 2;
      if (cmp(a[lo], a[mid]) > 0) std::swap(a[lo], a[mid]);
      if (cmp(a[lo], a[hi]) > 0) std::swap(a[lo], a[hi]);
      if (cmp(a[mid], a[hi]) > 0) std::swap(a[mid], a[hi]);
      const uint32_t pivot = a[mid];
      int64_t i = lo, j = hi;
      for (;;) {
        // The median-of-three ends stop both scans for a consistent order; the range bounds stop
        // them for any other.
        do --j; while (j > lo && cmp(a[j], pivot) > 0);
        do ++i; while (i < hi && cmp(a[i], pivot) < 0);
        if (j <= i) break;
        std::swap(a[i], a[j]);
      }
      // lo <= j < hi, so both parts are non-empty and smaller than the range.
      const int64_t leftSize = j - lo + 1, rightSize = hi - j;
      Range larger, smaller;
      if (leftSize >= rightSize) {
        larger = {lo, j};
        smaller = {j + 1, hi};
      } else {
        larger = {j + 1, hi};
        smaller = {lo, j};
      }
      // The stack cannot fill (see kStackRanges); were it to, the part would be left to the
      // insertion pass, which sorts it all the same.
      if (depth < kStackRanges) stack[depth++] = larger;
      lo = smaller.lo;
      hi = smaller.hi;
    }
  }
}

void insertionPhase(uint32_t* a, int64_t lo, int64_t hi, const WordCompare& cmp) {
  // The smallest of the first 16 is the smallest of all after the quicksort phase: a sentinel.
  const int64_t end = hi < lo + kSmallRange - 1 ? hi : lo + kSmallRange - 1;
  int64_t least = lo;
  for (int64_t k = lo + 1; k <= end; ++k)
    if (cmp(a[k], a[least]) < 0) least = k;
  std::swap(a[lo], a[least]);
  for (int64_t k = lo + 2; k <= hi; ++k) {
    const uint32_t v = a[k];
    int64_t m = k;
    // The sentinel ends this loop for a consistent order; m > lo keeps it inside for any other.
    while (m > lo && cmp(v, a[m - 1]) < 0) {
      a[m] = a[m - 1];
      --m;
    }
    a[m] = v;
  }
}

}  // namespace

void sortWords(uint32_t* a, int64_t lo, int64_t hi, const WordCompare& cmp) {
  if (hi <= lo) return;
  quicksortPhase(a, lo, hi, cmp);
  insertionPhase(a, lo, hi, cmp);
}

void shuffleWords(uint32_t* a, int64_t lo, int64_t hi, const RangeDraw& draw) {
  for (int64_t k = hi; k > lo; --k) {
    int64_t r = draw(static_cast<int32_t>(k - lo));
    if (r < 0 || r > k - lo) r = 0;  // a generator answer outside 0..n is taken as 0
    if (lo + r != k) std::swap(a[k], a[lo + r]);
  }
}

}  // namespace vespra
