#include "platform/stack_room.h"

#include <pthread.h>

#include <cstdint>

namespace vespra::platform {

namespace {

// The lowest address this thread's stack may grow down to, or 0 when unknown. For the main thread
// glibc reports the stack as large as its resource limit allows (and no further than the mapping
// below it), which is how far the kernel lets it grow.
uintptr_t lowestStackAddress() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  void* base = nullptr;
  size_t size = 0;
  size_t guard = 0;
  const bool known = pthread_attr_getstack(&attr, &base, &size) == 0;
  pthread_attr_getguardsize(&attr, &guard);
  pthread_attr_destroy(&attr);
  if (!known || !base) return 0;
  return reinterpret_cast<uintptr_t>(base) + guard;
}

}  // namespace

size_t stackRoomLeft() {
  static thread_local const uintptr_t lowest = lowestStackAddress();
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (!lowest || here <= lowest) return lowest ? 0 : SIZE_MAX;
  return here - lowest;
}

}  // namespace vespra::platform
