#pragma once

/// A local date and time, as a file's last-write time is shown.
struct LocalDateTime {
    int year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
};

/// time in the packed form of a file's last-write time: the date in the upper 16 bits (years
/// since 1980 in bits 9-15, month in bits 5-8, day in bits 0-4), the time in the lower 16 (hours
/// in bits 11-15, minutes in bits 5-10, seconds divided by two in bits 0-4); -1 for a year the form
/// cannot hold (before 1980, after 2107).
constexpr int PackDateTime(const LocalDateTime& time) {
    const int years = time.year - 1980;
    if (years < 0 || years > 127) {
        return -1;
    }
    const unsigned date = (static_cast<unsigned>(years) << 9) |
                          (static_cast<unsigned>(time.month) << 5) |
                          static_cast<unsigned>(time.day);
    const unsigned clock = (static_cast<unsigned>(time.hour) << 11) |
                           (static_cast<unsigned>(time.minute) << 5) |
                           static_cast<unsigned>(time.second / 2);
    return static_cast<int>((date << 16) | clock);
}
