#include "Cp932.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Utf8.h"

namespace {

// A decoded character as its UTF-8 bytes and their count, so a decoder copies all four bytes
// and moves on by the count. A count of 0 marks a byte pair that is no character.
struct Utf8Char {
    char bytes[3];
    unsigned char length;
};
static_assert(sizeof(Utf8Char) == 4);

constexpr Utf8Char Pack(char32_t codePoint) {
    const auto byte = [](char32_t value) { return static_cast<char>(value); };
    if (codePoint < 0x80) {
        return {{byte(codePoint), 0, 0}, 1};
    }
    if (codePoint < 0x800) {
        return {{byte(0xC0 | (codePoint >> 6)), byte(0x80 | (codePoint & 0x3F)), 0}, 2};
    }
    return {{byte(0xE0 | (codePoint >> 12)), byte(0x80 | ((codePoint >> 6) & 0x3F)),
             byte(0x80 | (codePoint & 0x3F))},
            3};
}

constexpr Utf8Char Replacement = Pack(0xFFFD);
constexpr Utf8Char NoPair = {{0, 0, 0}, 0};
constexpr std::uint16_t NoCp932 = 0xFFFF;

// The whole of CP932 as glibc's "CP932" converter defines it ("SHIFT_JIS" would map 0x5C to the
// yen sign and refuse the NEC and IBM characters). Bytes the converter refuses decode as U+FFFD;
// that includes 0xA0 and 0xFD-0xFF, which Windows turns into the private-use U+F8F0-U+F8F3 that
// no font shows and no other CP932 converter knows.
struct Tables {
    std::array<Utf8Char, 256> single{};            // by byte; Replacement for lead bytes too
    std::array<Utf8Char, 256> singleNoControls{};  // the same with C0 and DEL as U+FFFD
    std::array<Utf8Char, 0x10000> pair{};          // by lead << 8 | trail; NoPair if none
    std::array<std::uint16_t, 0x10000> encode{};   // by BMP code point: the bytes, or NoCp932
};

class Descriptor {
public:
    Descriptor(const char* to, const char* from) : m_cd(::iconv_open(to, from)) {
        if (m_cd == reinterpret_cast<iconv_t>(-1)) {
            const int err = errno;
            throw std::runtime_error(
                std::string("シフト JIS (CP932) の変換表を用意できません (iconv ") + from + " → " +
                to + ": " + std::strerror(err) + ")");
        }
    }
    ~Descriptor() { ::iconv_close(m_cd); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    // The whole of in converted, or an empty string when the converter refuses any of it.
    std::string Convert(const char* in, std::size_t size) {
        ::iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char buffer[16];
        char* inPtr = const_cast<char*>(in);
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        if (::iconv(m_cd, &inPtr, &size, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
            size != 0) {
            return {};
        }
        return std::string(buffer, static_cast<std::size_t>(outPtr - buffer));
    }

private:
    iconv_t m_cd;
};

char32_t FromUtf32(const std::string& utf32) {
    std::uint32_t value = 0;
    std::memcpy(&value, utf32.data(), sizeof value);
    return value;
}

std::unique_ptr<const Tables> BuildTables() {
    auto tables = std::make_unique<Tables>();
    Descriptor decoder("UTF-32LE", "CP932");
    Descriptor encoder("CP932", "UTF-32LE");

    for (unsigned byte = 0; byte < 256; ++byte) {
        const char in = static_cast<char>(byte);
        const std::string out = decoder.Convert(&in, 1);
        const Utf8Char packed = out.size() == 4 ? Pack(FromUtf32(out)) : Replacement;
        tables->single[byte] = packed;
        tables->singleNoControls[byte] = byte < 0x20 || byte == 0x7F ? Replacement : packed;
    }
    tables->pair.fill(NoPair);
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsCp932LeadByte(static_cast<unsigned char>(lead))) {
            continue;
        }
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            const std::string out = decoder.Convert(in, 2);
            if (out.size() == 4) {
                tables->pair[lead << 8 | trail] = Pack(FromUtf32(out));
            }
        }
    }
    tables->encode.fill(NoCp932);
    for (char32_t codePoint = 0; codePoint < 0x10000; ++codePoint) {
        if (codePoint >= 0xD800 && codePoint < 0xE000) {
            continue;
        }
        const std::uint32_t utf32 = codePoint;
        char in[4];
        std::memcpy(in, &utf32, sizeof in);
        const std::string out = encoder.Convert(in, sizeof in);
        if (out.size() == 1) {
            tables->encode[codePoint] = static_cast<unsigned char>(out[0]);
        } else if (out.size() == 2) {
            tables->encode[codePoint] = static_cast<std::uint16_t>(
                static_cast<unsigned char>(out[0]) << 8 | static_cast<unsigned char>(out[1]));
        }
    }
    // A decoder that knew none of CP932 would leave every text as U+FFFD.
    if (tables->pair[0x8B << 8 | 0xE2].length == 0 || tables->encode[0x9280] == NoCp932) {
        throw std::runtime_error(
            "シフト JIS (CP932) の変換表を用意できません (iconv が CP932 を知りません)");
    }
    return tables;
}

const Tables& GetTables() {
    // Built once, on first use, safely when threads race; a failure is retried at the next call.
    static const std::unique_ptr<const Tables> tables = BuildTables();
    return *tables;
}

}  // namespace

void PrepareCp932() {
    GetTables();
}

char* DecodeCp932(std::string_view cp932, char* out, Controls controls) {
    const Tables& tables = GetTables();
    const auto& single = controls == Controls::Keep ? tables.single : tables.singleNoControls;
    const auto* in = reinterpret_cast<const unsigned char*>(cp932.data());
    const auto* end = in + cp932.size();
    while (in < end) {
        Utf8Char packed;
        if (IsCp932LeadByte(*in) && end - in >= 2 &&
            (packed = tables.pair[static_cast<unsigned>(in[0]) << 8 | in[1]]).length != 0) {
            in += 2;
        } else {
            // A lead byte without a valid trail is one undecodable byte; the next byte starts
            // afresh.
            packed = single[*in];
            ++in;
        }
        std::memcpy(out, &packed, sizeof packed);
        out += packed.length;
    }
    return out;
}

std::string Cp932ToUtf8(std::string_view cp932) {
    std::string out(Cp932Utf8Bound(cp932.size()), '\0');
    char* end = DecodeCp932(cp932, out.data(), Controls::Keep);
    out.resize(static_cast<std::size_t>(end - out.data()));
    return out;
}

std::string Utf8ToCp932(std::string_view utf8) {
    const Tables& tables = GetTables();
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t codePoint = NextCodePoint(utf8, i);
        if (codePoint == EncodingError::InvalidUtf8) {
            throw EncodingError("the text is not valid UTF-8", codePoint);
        }
        const std::uint16_t bytes = codePoint < 0x10000 ? tables.encode[codePoint] : NoCp932;
        if (bytes == NoCp932) {
            char name[16];
            std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
            throw EncodingError(
                std::string("the character ") + name + " cannot be written in CP932", codePoint);
        }
        if (bytes > 0xFF) {
            out += static_cast<char>(bytes >> 8);
        }
        out += static_cast<char>(bytes & 0xFF);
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
