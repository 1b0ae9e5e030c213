#pragma once

#include <optional>
#include <string>

// A local date and time and its packed 32-bit form, the form a file's last-write time takes in
// FileAge and the shipped sample's SampleDataStamp (search/SampleStamp.h): one packing for both.

/// A local date and time, as a file's last-write time is shown.
struct LocalDateTime {
    /// The year, such as 2026.
    int year;
    /// The month, 1 to 12.
    int month;
    /// The day of the month, 1 to 31.
    int day;
    /// The hour, 0 to 23.
    int hour;
    /// The minute, 0 to 59.
    int minute;
    /// The second, 0 to 59 (60 for a leap second).
    int second;
};

/// Packs a local date and time: the date in the upper 16 bits (years since 1980 in bits 9-15,
/// month in bits 5-8, day in bits 0-4), the time in the lower 16 (hours in 11-15, minutes in 5-10,
/// seconds / 2 in 0-4). -1 for a year before 1980 or after 2107, which the form cannot hold.
constexpr int PackDateTime(const LocalDateTime& when) {
    const int years = when.year - 1980;
    if (years < 0 || years > 127) {
        return -1;
    }
    const unsigned date = (static_cast<unsigned>(years) << 9) |
                          (static_cast<unsigned>(when.month) << 5) |
                          static_cast<unsigned>(when.day);
    const unsigned time = (static_cast<unsigned>(when.hour) << 11) |
                          (static_cast<unsigned>(when.minute) << 5) |
                          static_cast<unsigned>(when.second / 2);
    return static_cast<int>((date << 16) | time);
}

/// The last-write time of the regular file at path (bytes on Linux, UTF-8 on Windows), in local
/// time by the zone's rules for that day (summer time included), as the desktop shows it; nothing
/// when there is no such file or it is a folder. The system's call is in DataFilePosix.cpp and
/// DataFileWin32.cpp.
std::optional<LocalDateTime> FileWrittenAt(const std::string& path);
