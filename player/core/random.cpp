#include "core/random.h"

#include <cstring>

#include "platform/local_time.h"

namespace vespra {

namespace {
uint64_t splitmix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void RandomGenerator::reseed(uint64_t seed) {
  for (uint64_t& s : s_) s = splitmix(seed);
}

uint64_t RandomGenerator::nextBits() {
  const uint64_t result = rotl(s_[1] * 5, 7) * 9;
  const uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

int32_t RandomGenerator::between(int32_t lo, int32_t hi) {
  const int64_t count = int64_t{hi} - lo + 1;  // up to 2^32
  const auto offset = static_cast<int64_t>(next() * static_cast<double>(count));
  // next() * count can round up to count itself when count is large.
  return static_cast<int32_t>(lo + (offset < count ? offset : count - 1));
}

namespace {
// The time of day in seconds since midnight, with millisecond resolution, as seed bits.
uint64_t timeOfDaySeed() {
  const platform::LocalTime t = platform::localTimeNow();
  const double seconds =
      (t.hour * 3600000.0 + t.minute * 60000.0 + t.second * 1000.0 + t.millisecond) / 1000.0;
  uint64_t bits;
  std::memcpy(&bits, &seconds, sizeof bits);
  return bits;
}
}  // namespace

RandomGenerator& sharedRandom() {
  static RandomGenerator generator(timeOfDaySeed());
  return generator;
}

void seedSharedRandomFromTimeOfDay() { sharedRandom().reseed(timeOfDaySeed()); }

}  // namespace vespra
