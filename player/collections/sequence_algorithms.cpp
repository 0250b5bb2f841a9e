/*
 * Gives the array-like containers a range draw on the player's shared generator, and fillWords,
 * which fills count consecutive arena words with v, using a fresh copy per slot when the element
 * model owns its words.
 */
#include "collections/sequence_algorithms.h"

#include <new>
#include <vector>

#include "core/random.h"

namespace vespra {

RangeDraw playerRangeDraw(Runtime&) {
  return [](int32_t n) { return sharedRandom().between(0, n); };
}

void fillWords(NativeCall& call, ContainerState& s, VmAddr data, uint32_t count, uint32_t v) {
  Arena& arena = call.rt.arena;
  // Words the model does not own are stored directly, with no copy and no release for each slot.
  if (!s.model.ownsWords()) {
    for (uint32_t i = 0; i < count; ++i) arena.storeU32(data + 4u * i, v);
    return;
  }
  std::vector<uint32_t> fresh;
  try {
    fresh.reserve(count);
  } catch (const std::bad_alloc&) {
    call.raise(kErrOutOfMemory);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t c = 0;
    if (!s.model.copy(call.rt, v, &c)) {
      releaseDetached(s, fresh.data(), fresh.size());
      return;
    }
    fresh.push_back(c);
  }
  std::vector<uint32_t> old(count);
  for (uint32_t i = 0; i < count; ++i) {
    old[i] = arena.loadU32(data + 4u * i);
    arena.storeU32(data + 4u * i, fresh[i]);
  }
  releaseDetached(s, old.data(), old.size());
}

}  // namespace vespra
