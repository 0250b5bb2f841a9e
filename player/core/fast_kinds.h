// Record kinds past FastKind, known only to the decoder and the fast loop.
#pragma once
#include <cstdint>

#include "core/fast_code.h"

namespace vespra {

enum FastKindMore : uint16_t {
  // strb text, s<compare>, sfreeb: the text in A against the literal in the code (a: the compare).
  kFastStrBCompare = kFastKindCount,
  kFastAllKinds
};

}  // namespace vespra
