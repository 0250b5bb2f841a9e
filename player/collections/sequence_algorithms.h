// Element-level routines shared by the array-like containers.
#pragma once
#include <cstdint>

#include "collections/container_support.h"
#include "collections/sort.h"

namespace vespra {

// The container's compare hook as a sort order. Hold a HookScope while it is in use.
inline WordCompare elementOrder(ContainerState& s) {
  return [&s](uint32_t a, uint32_t b) { return s.model.compare(s.rt, a, b); };
}

// Draws from the player's shared generator, as the script function range(0, n) does.
RangeDraw playerRangeDraw(Runtime& rt);

// Index of the first element that compares equal to v, or -1. wordAt(i) reads element i afresh
// after every comparison. Hold a HookScope.
template <typename WordAt>
int64_t linearFind(ContainerState& s, WordAt wordAt, uint32_t count, uint32_t v) {
  for (uint32_t i = 0; i < count; ++i)
    if (s.model.compare(s.rt, wordAt(i), v) == 0 && !s.rt.error) return i;
  return -1;
}

// Replaces each of count words at data by a fresh copy of v. All copies are made before anything
// is replaced, so a copy that fails leaves the words as they were; the old words are released once
// the new ones are in place. Hold a HookScope.
void fillWords(NativeCall& call, ContainerState& s, VmAddr data, uint32_t count, uint32_t v);

}  // namespace vespra
