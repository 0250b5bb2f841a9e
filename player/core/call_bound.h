// Calling the native routine bound to a built-in signature from native code, with arguments of our
// own: how one built-in object makes and works another (a charset loading its texture, a layer
// making its text map) through the very routines scripts call.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "core/types.h"

namespace vespra {

struct Runtime;

struct BoundResult {
  int32_t ia = 0;
  double fa = 0;
  bool found = false;  // a routine is bound to the signature
};

// Runs the routine of (className, signature) on self with the arguments in parameter order (ints,
// handles or float bits), on a small stack of its own in the arena. Nothing is bound: 101 is raised.
// Errors the routine raises are left in rt.error.
BoundResult callBound(Runtime& rt, std::string_view className, std::string_view signature, ObjectHandle self,
                      std::initializer_list<int32_t> args = {});

}  // namespace vespra
