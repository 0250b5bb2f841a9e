// The player's table of open items: open files of the file class and TCP streams are known by numbers
// from this one table. A number is held by one open item at a time and comes back when it closes.
#pragma once
#include <cstdint>

namespace vespra::io {

constexpr int32_t kMostOpenItems = 4096;

// The lowest free number from 1, or 0 when all kMostOpenItems are in use.
int32_t claimOpenNumber();
// Gives a number back; numbers not held are ignored.
void releaseOpenNumber(int32_t number);

}  // namespace vespra::io
