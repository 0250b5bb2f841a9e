// The local date and time of day, as the system's time zone gives them.
#pragma once
#include <cstdint>

namespace vespra::platform {

struct LocalTime {
  int32_t year = 0;         // four digits
  int32_t month = 1;        // 1-12
  int32_t day = 1;          // 1-31
  int32_t weekday = 0;      // 0 Sunday .. 6 Saturday
  int32_t hour = 0;         // 0-23
  int32_t minute = 0;
  int32_t second = 0;
  int32_t millisecond = 0;  // 0-999
};

LocalTime localTimeNow();
// Makes localTimeNow answer t from now on (null: the system's time again), for runs that must come
// out the same twice, as when the fuzzer compares the interpreter's two loops.
void fixLocalTime(const LocalTime* t);

// A moment given in seconds since 1970 (UTC), in local time (millisecond 0).
LocalTime localTimeOf(int64_t seconds);

}  // namespace vespra::platform
