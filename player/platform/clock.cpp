/*
 * Reads ticks from a counter that can be swapped out, the monotonic system clock by default, and
 * scales them into 32-bit millisecond and tenth-millisecond clocks.
 */
#include "platform/clock.h"

#include <time.h>

namespace vespra::platform {
namespace {

class SystemCounter : public Counter {
 public:
  uint64_t ticks() override {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
  }
  uint64_t frequency() override { return 1000000000ull; }
};

SystemCounter systemCounter;
Counter* current = &systemCounter;

}  // namespace

Counter& counter() { return *current; }
void setCounter(Counter* c) { current = c ? c : &systemCounter; }

bool clockUsable() { return current->frequency() >= 10000; }

uint32_t millisecondClock() {
  // At 1e9 ticks per second, div is 1,000,000. A counter slower than 1000 ticks per second gives
  // div 0, which becomes 1 so that its ticks pass through unscaled.
  const uint64_t div = current->frequency() / 1000;
  return static_cast<uint32_t>(current->ticks() / (div ? div : 1));
}

uint32_t tenthMsClock() {
  const uint64_t div = current->frequency() / 10000;
  return static_cast<uint32_t>(current->ticks() / (div ? div : 1));
}

}  // namespace vespra::platform
