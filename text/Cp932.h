#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "text/Utf8.h"

/// A text that cannot be written in CP932: a character outside its repertoire, or bytes that are
/// not UTF-8.
class EncodingError : public std::runtime_error {
public:
    /// Marks input that is not valid UTF-8.
    static constexpr char32_t InvalidUtf8 = NotUtf8;

    EncodingError(const std::string& message, char32_t codePoint)
        : std::runtime_error(message), m_codePoint(codePoint) {}

    /// The first character that could not be converted, or InvalidUtf8.
    char32_t CodePoint() const noexcept { return m_codePoint; }

private:
    char32_t m_codePoint;
};

/// Decodes CP932 bytes to UTF-8; every byte that does not start a valid character becomes U+FFFD.
/// The tables are built into the program from the C library's "CP932" converter, so no conversion
/// opens anything or fails for want of it.
std::string Cp932ToUtf8(std::string_view cp932);

/// How DecodeCp932 treats the control characters C0 and DEL.
enum class Controls { Keep, Replace };

/// The room DecodeCp932 needs for size CP932 bytes.
constexpr std::size_t Cp932Utf8Bound(std::size_t size) {
    return 3 * size + 4;
}

/// Decodes cp932 as Cp932ToUtf8 does into out, which has room for Cp932Utf8Bound(cp932.size())
/// bytes; with Controls::Replace the control characters become U+FFFD too. Returns the end of
/// what it wrote.
char* DecodeCp932(std::string_view cp932, char* out, Controls controls);

/// Encodes UTF-8 text as CP932. Throws EncodingError on the first character CP932 cannot hold, or
/// on bytes that are not well-formed UTF-8 (overlong forms, surrogates, values past U+10FFFF).
std::string Utf8ToCp932(std::string_view utf8);

/// The first count characters of cp932 (all of it when it has no more), divided into characters
/// as DecodeCp932 divides them, so that no double-byte character is cut in half.
std::string_view Cp932Prefix(std::string_view cp932, std::size_t count);

/// Whether CP932 can hold the character c.
bool Cp932Holds(char32_t c);

/// Whether byte starts a double-byte CP932 character (0x81–0x9F, 0xE0–0xFC).
constexpr bool IsCp932LeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}
