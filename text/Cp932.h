#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

/// A text that cannot be written in CP932: a character outside its repertoire, or bytes that are
/// not UTF-8.
class EncodingError : public std::runtime_error {
public:
    /// Marks input that is not valid UTF-8.
    static constexpr char32_t InvalidUtf8 = 0xFFFFFFFF;

    EncodingError(const std::string& message, char32_t codePoint)
        : std::runtime_error(message), m_codePoint(codePoint) {}

    /// The first character that could not be converted, or InvalidUtf8.
    char32_t CodePoint() const noexcept { return m_codePoint; }

private:
    char32_t m_codePoint;
};

/// Decodes CP932 bytes to UTF-8; every byte that does not start a valid character becomes U+FFFD.
std::string Cp932ToUtf8(std::string_view cp932);

/// Encodes UTF-8 text as CP932. Throws EncodingError on the first character CP932 cannot hold.
std::string Utf8ToCp932(std::string_view utf8);

/// Whether byte starts a double-byte CP932 character (0x81–0x9F, 0xE0–0xFC).
bool IsCp932LeadByte(unsigned char byte);

/// The message of an error report: a full stop is added when the first byte of the message's last
/// character is above ".", so a message ending in a double-byte character or a letter gets one.
std::string WithFullStop(std::string_view cp932Message);
