// Binary max-heaps over a vector: element k has children 2k + 1 and 2k + 2 and its parent at
// (k - 1) / 2; index 0 compares greatest. Moving elements inside the heap applies no element hook.
//
// cmp(a, b) answers negative, zero or positive and may run script code; such code can never change
// the heap under these routines (the container refuses calls while its hooks run), and a compare
// that fails answers 0, so the heap ends as some permutation of its elements. placed(item, k) is told
// every position an item takes (the extended queue's entries keep their index).
#pragma once
#include <cstddef>
#include <vector>

namespace vespra::heap {

// Moves item up from the free position k while it compares greater than its parent.
template <typename T, typename Cmp, typename Placed>
void siftUp(std::vector<T>& h, size_t k, T item, Cmp& cmp, Placed& placed) {
  while (k > 0) {
    const size_t parent = (k - 1) / 2;
    if (cmp(item, h[parent]) <= 0) break;
    h[k] = h[parent];
    placed(h[k], k);
    k = parent;
  }
  h[k] = item;
  placed(h[k], k);
}

// Moves item down from the free position k while its greater child compares greater than it.
template <typename T, typename Cmp, typename Placed>
void siftDown(std::vector<T>& h, size_t k, T item, Cmp& cmp, Placed& placed) {
  const size_t n = h.size();
  for (size_t child; (child = 2 * k + 1) < n; k = child) {
    if (child + 1 < n && cmp(h[child], h[child + 1]) < 0) ++child;
    if (cmp(h[child], item) <= 0) break;
    h[k] = h[child];
    placed(h[k], k);
  }
  h[k] = item;
  placed(h[k], k);
}

template <typename T, typename Cmp, typename Placed>
void push(std::vector<T>& h, T item, Cmp& cmp, Placed& placed) {
  h.push_back(item);
  siftUp(h, h.size() - 1, item, cmp, placed);
}

// Takes the greatest element out: the hole at the top sinks to the bottom along the greater
// children (the right one when the left compares smaller), then the last element fills it and
// rises from there. h must not be empty.
template <typename T, typename Cmp, typename Placed>
T popTop(std::vector<T>& h, Cmp& cmp, Placed& placed) {
  const T top = h[0];
  if (h.size() <= 2) {
    h.erase(h.begin());
    if (!h.empty()) placed(h[0], 0);
    return top;
  }
  const T last = h.back();
  h.pop_back();
  const size_t n = h.size();
  size_t hole = 0;
  for (size_t child; (child = 2 * hole + 1) < n; hole = child) {
    if (child + 1 < n && cmp(h[child], h[child + 1]) < 0) ++child;
    h[hole] = h[child];
    placed(h[hole], hole);
  }
  siftUp(h, hole, last, cmp, placed);
  return top;
}

// Restores the order around position k after its element changed: up when it now compares greater
// than its parent, otherwise down.
template <typename T, typename Cmp, typename Placed>
void reprioritise(std::vector<T>& h, size_t k, Cmp& cmp, Placed& placed) {
  const T item = h[k];
  if (k > 0 && cmp(item, h[(k - 1) / 2]) > 0)
    siftUp(h, k, item, cmp, placed);
  else
    siftDown(h, k, item, cmp, placed);
}

// Removes the element at k: the last element takes its place and is re-prioritised there.
template <typename T, typename Cmp, typename Placed>
T removeAt(std::vector<T>& h, size_t k, Cmp& cmp, Placed& placed) {
  const T gone = h[k];
  if (k + 1 == h.size()) {
    h.pop_back();
    return gone;
  }
  h[k] = h.back();
  h.pop_back();
  placed(h[k], k);
  reprioritise(h, k, cmp, placed);
  return gone;
}

}  // namespace vespra::heap
