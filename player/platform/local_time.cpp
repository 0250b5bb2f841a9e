/*
 * Answers local calendar time from the system clock through localtime_r. Once fixLocalTime stores
 * a value, localTimeNow returns it unchanged until a null call clears it.
 */
#include "platform/local_time.h"

#include <time.h>

namespace vespra::platform {

namespace {
bool gFixed = false;
LocalTime gFixedTime;

LocalTime partsOf(time_t seconds) {
  tm parts{};
  localtime_r(&seconds, &parts);
  LocalTime t;
  // tm counts years from 1900 and months from 0, hence the offsets.
  t.year = parts.tm_year + 1900;
  t.month = parts.tm_mon + 1;
  t.day = parts.tm_mday;
  t.weekday = parts.tm_wday;
  t.hour = parts.tm_hour;
  t.minute = parts.tm_min;
  t.second = parts.tm_sec > 59 ? 59 : parts.tm_sec;  // a leap second reads as :59
  return t;
}

}  // namespace

void fixLocalTime(const LocalTime* t) {
  gFixed = t != nullptr;
  if (t) gFixedTime = *t;
}

LocalTime localTimeNow() {
  if (gFixed) return gFixedTime;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  LocalTime t = partsOf(ts.tv_sec);
  // Nanoseconds become milliseconds: 123456789 ns gives 123.
  t.millisecond = static_cast<int32_t>(ts.tv_nsec / 1000000);
  return t;
}

LocalTime localTimeOf(int64_t seconds) { return partsOf(static_cast<time_t>(seconds)); }

}  // namespace vespra::platform
