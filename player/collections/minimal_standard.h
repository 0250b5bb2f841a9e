// The minimal standard generator (Park and Miller): seed' = 16807 * seed mod (2^31 - 1), by Schrage's
// method so that no step overflows 32 bits. The class rng and every skip list own one; the same seed
// gives the same sequence on every machine.
#pragma once
#include <cstdint>

namespace vespra {

class MinimalStandard {
 public:
  static constexpr int32_t kModulus = 2147483647;

  // Seeds with n; n <= 0 takes the tick count (milliseconds) instead. Values of 2147483646 or more
  // are reduced by 2147483645. A zero seed would stay zero for ever, so it becomes 1.
  void setSeed(int32_t n, uint32_t ticks) {
    uint32_t v = n > 0 ? static_cast<uint32_t>(n) : ticks;
    while (v >= 2147483646u) v -= 2147483645u;
    seed_ = v ? static_cast<int32_t>(v) : 1;
  }
  int32_t seed() const { return seed_; }

  int32_t step() {
    const int32_t hi = seed_ / 127773, lo = seed_ - hi * 127773;
    const int32_t t = 16807 * lo - 2836 * hi;
    seed_ = t < 0 ? t + kModulus : t;
    return seed_;
  }
  // Steps and answers the new seed / (2^31 - 1), strictly between 0 and 1.
  double rnd() { return step() / 2147483647.0; }

 private:
  int32_t seed_ = 1;
};

}  // namespace vespra
