// Record kinds past FastKind, known only to the decoder and the fast loop.
#pragma once
#include <cstdint>

#include "core/fast_code.h"

namespace vespra {

enum FastKindMore : uint16_t {
  // strb text, s<compare>, sfreeb: the text in A against the literal in the code (a: the compare).
  kFastStrBCompare = kFastKindCount,
  // pusha, stra text, atob, popa, s<compare>, sfreeb: the same with A pushed around the literal (the
  // slot keeps A, as after the push and pop; targetPc: the literal's offset).
  kFastPushStrACompare,
  kFastAllKinds
};

}  // namespace vespra
