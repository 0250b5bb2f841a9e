// Record kinds past FastKind, known only to the decoder and the fast loop.
#pragma once
#include <cstdint>

#include "core/fast_block.h"

namespace vespra {

enum FastKindMore : uint16_t {
  // strb text, s<compare>, sfreeb: the text in A against the literal in the code (a: the compare).
  kFastStrBCompare = kFastKindCount,
  // pusha, stra text, atob, popa, s<compare>, sfreeb: the same with A pushed around the literal (the
  // slot keeps A, as after the push and pop; targetPc: the literal's offset).
  kFastPushStrACompare,
  kFastBlock,  // the guard of a register-form stretch (fast_block.h)
#define VESPRA_REG_KIND(id) kFastR##id,
  VESPRA_REG_OPS(VESPRA_REG_KIND)
#undef VESPRA_REG_KIND
#define VESPRA_REG_PAIRED_KIND(id, l, r) kFastR##id##l##r,
  VESPRA_REG_PAIRED(VESPRA_REG_PAIRED_KIND)
#undef VESPRA_REG_PAIRED_KIND
  kFastAllKinds
};

}  // namespace vespra
