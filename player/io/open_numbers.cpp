/*
 * Hands out numbers 1 to kMostOpenItems from one mutex-guarded bitset, always the lowest free one;
 * releasing clears its bit so the next claim can reuse that number.
 */
#include "io/open_numbers.h"

#include <bitset>
#include <mutex>

namespace vespra::io {
namespace {

std::mutex gLock;
std::bitset<kMostOpenItems + 1> gHeld;  // bit 0 unused: 0 means "none"

}  // namespace

int32_t claimOpenNumber() {
  std::lock_guard<std::mutex> hold(gLock);
  for (int32_t n = 1; n <= kMostOpenItems; ++n) {
    if (!gHeld[static_cast<size_t>(n)]) {
      gHeld[static_cast<size_t>(n)] = true;
      return n;
    }
  }
  return 0;
}

void releaseOpenNumber(int32_t number) {
  if (number < 1 || number > kMostOpenItems) return;
  std::lock_guard<std::mutex> hold(gLock);
  gHeld[static_cast<size_t>(number)] = false;
}

}  // namespace vespra::io
