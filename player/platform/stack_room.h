// How much of the calling thread's stack is left, so that code which nests (call-mode runs inside
// native code inside call-mode runs) can refuse to go deeper before the C stack overflows.
#pragma once
#include <cstddef>

namespace vespra::platform {

// Bytes between the caller's frame and the lowest usable address of this thread's stack; a large
// number when the stack's limits cannot be learnt. The limits are looked up once per thread.
size_t stackRoomLeft();

}  // namespace vespra::platform
