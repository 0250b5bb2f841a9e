// The high-resolution counter behind the run time's two clocks (milliseconds and 0.1 ms).
// Tests install their own counter to drive time.
#pragma once
#include <cstdint>

namespace vespra::platform {

class Counter {
 public:
  virtual ~Counter() = default;
  virtual uint64_t ticks() = 0;      // monotonic
  virtual uint64_t frequency() = 0;  // ticks per second
};

// The counter in use; the monotonic system clock unless a test installed another.
Counter& counter();
void setCounter(Counter* c);  // null restores the system counter

uint32_t millisecondClock();  // ticks / (frequency / 1000)
uint32_t tenthMsClock();      // ticks / (frequency / 10000)
bool clockUsable();           // the frequency is at least 10,000 per second

// A counter that tests move by hand.
class ManualCounter : public Counter {
 public:
  uint64_t ticks() override { return ticks_; }
  uint64_t frequency() override { return 10000000; }
  void advanceMs(uint64_t ms) { ticks_ += ms * 10000; }
  void advanceTenthMs(uint64_t t) { ticks_ += t * 1000; }
  void set(uint64_t ticks) { ticks_ = ticks; }

 private:
  uint64_t ticks_ = 0;
};

}  // namespace vespra::platform
