// The shared random generator: rnd, range, getrandomcolor, texture pixels and container shuffles draw
// from it in call order. xoshiro256** seeded through splitmix64.
#pragma once
#include <cstdint>

namespace vespra {

class RandomGenerator {
 public:
  explicit RandomGenerator(uint64_t seed = 0) { reseed(seed); }
  void reseed(uint64_t seed);
  uint64_t nextBits();  // 64 random bits
  // Uniform in [0, 1) with 53 bits.
  double next() { return static_cast<double>(nextBits() >> 11) * 0x1.0p-53; }
  // Uniform in [0, 1) with 24 bits: exact in a single-precision slot, so never 1.0 once stored.
  double nextSingle() { return static_cast<double>(nextBits() >> 40) * 0x1.0p-24; }
  // Uniform integer from lo to hi inclusive (lo <= hi).
  int32_t between(int32_t lo, int32_t hi);

 private:
  uint64_t s_[4];
};

// The process's generator; seeded from the time of day when first used.
RandomGenerator& sharedRandom();
// Seeds it with the time of day in seconds since midnight with millisecond resolution.
void seedSharedRandomFromTimeOfDay();

}  // namespace vespra
