#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// Converts a code field to a signed 32-bit integer: leading spaces, then "+"/"-" and decimal
/// digits, or a hexadecimal number after "$", "x", "X", "0x" or "0X" (up to FFFFFFFF, wrapping to
/// negative from 80000000), and nothing after the digits. Throws SearchError "'text'
/// は整数ではありません", where a text longer than ShownFieldLength characters, or one holding a
/// line feed, is cut to that many or before its first line feed and followed by "…".
int ConvertCodeField(std::string_view text);

/// Characters of a bad field that its conversion failure names.
inline constexpr std::size_t ShownFieldLength = 64;

/// The value in decimal with at least minDigits digits (and at least one), zeros in front after
/// any minus sign ("%.4d" for minDigits 4).
std::string FormatCode(int value, int minDigits);
