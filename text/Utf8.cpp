/*
 * Decodes and validates UTF-8 one character at a time: the first byte fixes the length and the
 * second byte's range, and the position moves only on success.
 */
#include "text/Utf8.h"

#include <cstdio>

char32_t NextCodePoint(std::string_view utf8, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(utf8[k]); };
    const unsigned char first = byte(i);
    if (first < 0x80) {
        ++i;
        return first;
    }
    int length = 0;
    char32_t value = 0;
    unsigned char low = 0x80;  // allowed range of the second byte
    unsigned char high = 0xBF;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        value = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        value = first & 0x0F;
        // E0 followed by less than A0 would be overlong; ED followed by more than 9F would be a
        // surrogate.
        low = first == 0xE0 ? 0xA0 : 0x80;
        high = first == 0xED ? 0x9F : 0xBF;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        value = first & 0x07;
        // F0 followed by less than 90 would be overlong; F4 followed by more than 8F would pass
        // U+10FFFF.
        low = first == 0xF0 ? 0x90 : 0x80;
        high = first == 0xF4 ? 0x8F : 0xBF;
    } else {
        return NotUtf8;
    }
    // Refuses a character that the end cuts short, before reading past it.
    if (utf8.size() - i < static_cast<std::size_t>(length)) {
        return NotUtf8;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char next = byte(i + static_cast<std::size_t>(k));
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
            return NotUtf8;
        }
        value = (value << 6) | (next & 0x3F);
    }
    i += static_cast<std::size_t>(length);
    return value;
}

std::string CodePointName(char32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}
