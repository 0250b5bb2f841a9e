// The texts of the date and time functions, from a local time.
#pragma once
#include <string>

#include "platform/local_time.h"

namespace vespra {

std::string dateText(const platform::LocalTime& t);      // 07-04-2024 (month-day-year)
std::string timeText(const platform::LocalTime& t);      // 21:05:09
std::string dayText(const platform::LocalTime& t);       // 07
std::string weekdayText(const platform::LocalTime& t);   // Thursday
std::string monthText(const platform::LocalTime& t);     // July
std::string yearText(const platform::LocalTime& t);      // 2024
double secondsSinceMidnight(const platform::LocalTime& t);

}  // namespace vespra
