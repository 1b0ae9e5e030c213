#pragma once

#include <cstdint>

/// A decoded character as its UTF-8 bytes and their count, so a decoder copies all four bytes and
/// moves on by the count; a count of 0 marks a byte pair that is no character.
struct Cp932Utf8Char {
    char bytes[3];
    unsigned char length;
};
static_assert(sizeof(Cp932Utf8Char) == 4);

/// Marks a code point that CP932 cannot hold in the encode table.
constexpr std::uint16_t NoCp932 = 0xFFFF;

/// The whole of CP932 as tables: decoding by byte and by byte pair, encoding by BMP code point.
struct Cp932TableSet {
    Cp932Utf8Char single[256];            // by byte; U+FFFD for lead bytes and refused bytes
    Cp932Utf8Char singleNoControls[256];  // the same with C0 and DEL as U+FFFD
    Cp932Utf8Char pair[0x10000];          // by lead << 8 | trail; length 0 if no character
    std::uint16_t encode[0x10000];        // by BMP code point: the bytes, or NoCp932
};

/// The tables, written when the program was built from what the C library's "CP932" converter
/// answered (the file is made by MakeCp932Tables).
extern const Cp932TableSet Cp932Tables;
