#pragma once

#include <string>

/// The data file reader's failure numbers, as users know them from the messages.
enum class IoError {
    FileNotFound = 2,
    PathNotFound = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    SharingViolation = 32,
};

/// The user's message (CP932) for one of the reader's failures.
std::string IoErrorMessage(IoError error);

/// "I/O エラー (n)" (CP932) for failure number n.
std::string NumberedIoErrorMessage(int number);

/// The user's message (CP932) for a system call on path that failed with err: errno on Linux,
/// the system error code (GetLastError) on Windows.
std::string SystemErrorMessage(int err, const std::string& path);
