#pragma once

#include <ctime>

#include "search/SampleStamp.h"

/// The shipped sample's stamp as a broken-down time (summer time left for the library to tell),
/// for std::mktime to read in the test's zone or timegm in UTC.
inline std::tm SampleCalendarTime() {
    std::tm when{};
    when.tm_year = SampleDataTime.year - 1900;
    when.tm_mon = SampleDataTime.month - 1;
    when.tm_mday = SampleDataTime.day;
    when.tm_hour = SampleDataTime.hour;
    when.tm_min = SampleDataTime.minute;
    when.tm_sec = SampleDataTime.second;
    when.tm_isdst = -1;
    return when;
}
