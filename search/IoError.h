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

/// "I/O エラー (number)" (CP932): the message of a failure with no message of its own.
std::string NumberedIoErrorMessage(int number);

/// The user's message (CP932) for a system call on path that failed with the system's error
/// number err (errno). Defined with the system calls.
std::string SystemErrorMessage(int err, const std::string& path);
