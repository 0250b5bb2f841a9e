// The sort shared by array ranges and vectors, and the shuffle.
//
// The sort is a quicksort with median-of-three pivots and an explicit range stack that leaves ranges
// of 16 elements or fewer alone, followed by one insertion pass behind a sentinel. It is not stable;
// the order it gives equal elements is part of what scripts observe, so keep it exactly as it is.
//
// Compare functions may be script methods and need not be consistent: every scan is bounded by its
// range, so an inconsistent order yields some permutation of the elements, never an access outside
// lo..hi. For consistent orders the bounds are never reached and change nothing.
#pragma once
#include <cstdint>
#include <functional>

namespace vespra {

using WordCompare = std::function<int(uint32_t a, uint32_t b)>;
// Draws uniformly from 0..n inclusive.
using RangeDraw = std::function<int32_t(int32_t n)>;

// Sorts a[lo..hi] (inclusive) ascending. a points at storage that stays in place during the sort.
void sortWords(uint32_t* a, int64_t lo, int64_t hi, const WordCompare& cmp);

// Shuffles a[lo..hi]: for k from hi down to lo + 1, swaps a[k] with a[lo + draw(k - lo)].
void shuffleWords(uint32_t* a, int64_t lo, int64_t hi, const RangeDraw& draw);

}  // namespace vespra
