// Global functions: time of day, clocks and dates (local time).
#include <cstdio>

#include "core/globals_state.h"
#include "core/native.h"
#include "core/time_text.h"
#include "platform/clock.h"

namespace vespra {

namespace {

constexpr const char* kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// Pads to at least two digits; wider values keep every digit, so 7 gives "07", 123 gives "123" and
// -5 gives "-5". Sixteen bytes hold any int32 with its sign.
std::string twoDigits(int32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", static_cast<int>(v));
  return buf;
}

std::string fourDigits(int32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d", static_cast<int>(v));
  return buf;
}

// Masking to 31 bits keeps the result non-negative as an int32; the value wraps to 0 after
// 0x7FFFFFFF milliseconds.
int32_t atomicClock() { return static_cast<int32_t>(platform::millisecondClock() & 0x7FFFFFFFu); }

int32_t timer(NativeCall& call) {
  call.returnFloat(secondsSinceMidnight(platform::localTimeNow()));
  return 0;
}

int32_t getAtomicClock(NativeCall& call) {
  call.returnInt(atomicClock());
  return 0;
}

int32_t getElapsedTime(NativeCall& call) {
  const auto now = static_cast<uint32_t>(atomicClock());
  const auto then = static_cast<uint32_t>(call.intArg(1));
  // The distance is taken in either order, so now 5000 with then 2000 and now 2000 with then 5000
  // both give 3000.
  call.returnInt(static_cast<int32_t>(now > then ? now - then : then - now));
  return 0;
}

int32_t getFramesPerSecond(NativeCall& call) {
  call.returnInt(framesPerSecond());
  return 0;
}

// One wrapper serves every text formatter below; each call reads the local time once.
template <std::string (*Text)(const platform::LocalTime&)>
int32_t localTimeText(NativeCall& call) {
  call.returnText(Text(platform::localTimeNow()));
  return 0;
}

int32_t isLeapYear(NativeCall& call) {
  const int32_t y = call.intArg(1);
  // For example, 100 gives false, 400 gives true and 8 gives true.
  call.returnBool(y % 400 == 0 || (y % 4 == 0 && y % 100 != 0));
  return 0;
}

const NativeBindings bindings{
    {"", "float:timer()", timer},
    {"", "int:getatomicclock()", getAtomicClock},
    {"", "int:getelapsedtime(int)", getElapsedTime},
    {"", "int:getframespersecond()", getFramesPerSecond},
    {"", "string:getdate()", localTimeText<dateText>},
    {"", "string:gettime()", localTimeText<timeText>},
    {"", "string:getday()", localTimeText<dayText>},
    {"", "string:getdayoftheweek()", localTimeText<weekdayText>},
    {"", "string:getmonth()", localTimeText<monthText>},
    {"", "string:getyear()", localTimeText<yearText>},
    {"", "boolean:isleapyear(int)", isLeapYear},
};

}  // namespace

std::string dateText(const platform::LocalTime& t) {
  // Month, day and year in that order, each zero-padded; the year takes at least four digits.
  return twoDigits(t.month) + "-" + twoDigits(t.day) + "-" + fourDigits(t.year);
}
std::string timeText(const platform::LocalTime& t) {
  return twoDigits(t.hour) + ":" + twoDigits(t.minute) + ":" + twoDigits(t.second);
}
std::string dayText(const platform::LocalTime& t) { return twoDigits(t.day); }
// The double modulo maps any weekday into 0..6, so -1 gives (−1 + 7) % 7 = 6, Saturday, and 0
// gives Sunday.
std::string weekdayText(const platform::LocalTime& t) { return kWeekdays[(t.weekday % 7 + 7) % 7]; }
// Months are 1-based: 1 gives January, 0 gives (−1 + 12) % 12 = 11, December, and 13 wraps back to
// January.
std::string monthText(const platform::LocalTime& t) { return kMonths[((t.month - 1) % 12 + 12) % 12]; }
std::string yearText(const platform::LocalTime& t) { return fourDigits(t.year); }
double secondsSinceMidnight(const platform::LocalTime& t) {
  // For example, 1:02:03 and 500 ms give 3600 + 120 + 3 + 0.5 = 3723.5.
  return (t.hour * 3600.0 + t.minute * 60.0 + t.second) + t.millisecond / 1000.0;
}

}  // namespace vespra
