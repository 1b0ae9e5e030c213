#include "Cp932.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>

namespace {

// One conversion direction, opened once per thread (iconv descriptors hold shift state and are
// not safe to share).
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(::iconv_open(to, from)) {
        if (m_cd == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " +
                                     to);
        }
    }
    ~Converter() { ::iconv_close(m_cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    enum class Stop { Done, Invalid };

    // Converts as much of in as it can onto out; stops at the first invalid or incomplete
    // sequence, leaving in at it.
    Stop Run(std::string_view& in, std::string& out) {
        ::iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char buffer[4096];
        while (!in.empty()) {
            char* inPtr = const_cast<char*>(in.data());
            std::size_t inLeft = in.size();
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t result = ::iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
            const int err = errno;
            out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
            in.remove_prefix(in.size() - inLeft);
            if (result == static_cast<std::size_t>(-1) && err != E2BIG) {
                return Stop::Invalid;
            }
        }
        return Stop::Done;
    }

private:
    iconv_t m_cd;
};

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

// The code point at the start of utf8, or EncodingError::InvalidUtf8.
char32_t LeadingCodePoint(std::string_view utf8) {
    if (utf8.empty()) {
        return EncodingError::InvalidUtf8;
    }
    const auto first = static_cast<unsigned char>(utf8[0]);
    int length = 0;
    char32_t value = 0;
    if (first < 0x80) {
        return first;
    } else if ((first & 0xE0) == 0xC0) {
        length = 2;
        value = first & 0x1F;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3;
        value = first & 0x0F;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4;
        value = first & 0x07;
    } else {
        return EncodingError::InvalidUtf8;
    }
    if (utf8.size() < static_cast<std::size_t>(length)) {
        return EncodingError::InvalidUtf8;
    }
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(utf8[static_cast<std::size_t>(i)]);
        if ((next & 0xC0) != 0x80) {
            return EncodingError::InvalidUtf8;
        }
        value = (value << 6) | (next & 0x3F);
    }
    return value;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932) {
    thread_local Converter decoder("UTF-8", "CP932");
    std::string out;
    out.reserve(cp932.size() * 3 / 2);
    while (decoder.Run(cp932, out) == Converter::Stop::Invalid) {
        out += ReplacementCharacter;
        cp932.remove_prefix(1);
    }
    return out;
}

std::string Utf8ToCp932(std::string_view utf8) {
    thread_local Converter encoder("CP932", "UTF-8");
    std::string out;
    out.reserve(utf8.size());
    if (encoder.Run(utf8, out) == Converter::Stop::Invalid) {
        const char32_t codePoint = LeadingCodePoint(utf8);
        if (codePoint == EncodingError::InvalidUtf8) {
            throw EncodingError("the text is not valid UTF-8", codePoint);
        }
        char name[16];
        std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
        throw EncodingError(std::string("the character ") + name + " cannot be written in CP932",
                            codePoint);
    }
    return out;
}

bool IsCp932LeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

std::string WithFullStop(std::string_view cp932Message) {
    std::string message(cp932Message);
    std::size_t last = 0;
    for (std::size_t i = 0; i < message.size();) {
        last = i;
        const bool pair =
            IsCp932LeadByte(static_cast<unsigned char>(message[i])) && i + 1 < message.size();
        i += pair ? 2 : 1;
    }
    if (!message.empty() && static_cast<unsigned char>(message[last]) > '.') {
        message += '.';
    }
    return message;
}
