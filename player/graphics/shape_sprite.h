// Making a sprite from native code (the console's bitmap mode shows its canvas through one).
#pragma once
#include "core/types.h"

namespace vespra {

struct Runtime;

// A new sprite object showing `texture` at the texture's size; 0 (with the error raised) when it
// cannot be made.
ObjectHandle makeSprite(Runtime& rt, ObjectHandle texture);

}  // namespace vespra
