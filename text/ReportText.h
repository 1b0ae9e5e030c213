#pragma once

#include <string>
#include <string_view>

/// The message of an error report: a full stop is added when the first byte of the message's last
/// character is above ".", so a message ending in a double-byte character or a letter gets one.
std::string WithFullStop(std::string_view cp932Message);
