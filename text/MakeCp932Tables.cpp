// Writes the CP932 tables as a C++ source file, at build time, from the C library's "CP932"
// converter: the program then converts without opening a converter, loading its module or
// needing a file descriptor, and starts without asking 65,000 questions of iconv.
//
//   make_cp932_tables OUTPUT.cpp

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "text/Cp932.h"
#include "text/Cp932Tables.h"

namespace {

constexpr Cp932Utf8Char Pack(char32_t codePoint) {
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

constexpr Cp932Utf8Char Replacement = Pack(0xFFFD);

class Descriptor {
public:
    Descriptor(const char* to, const char* from) : m_cd(::iconv_open(to, from)) {
        if (m_cd == reinterpret_cast<iconv_t>(-1)) {
            const int err = errno;
            throw std::runtime_error(std::string("iconv ") + from + " -> " + to + ": " +
                                     std::strerror(err));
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

// "CP932", never "SHIFT_JIS", which maps 0x5C to the yen sign and refuses the NEC and IBM
// characters. Bytes the converter refuses decode as U+FFFD; that includes 0xA0 and 0xFD-0xFF,
// which Windows turns into the private-use U+F8F0-U+F8F3 that no font shows and no other CP932
// converter knows.
std::unique_ptr<Cp932TableSet> BuildTables() {
    auto tables = std::make_unique<Cp932TableSet>();
    Descriptor decoder("UTF-32LE", "CP932");
    Descriptor encoder("CP932", "UTF-32LE");

    for (unsigned byte = 0; byte < 256; ++byte) {
        const char in = static_cast<char>(byte);
        const std::string out = decoder.Convert(&in, 1);
        const Cp932Utf8Char packed = out.size() == 4 ? Pack(FromUtf32(out)) : Replacement;
        tables->single[byte] = packed;
        tables->singleNoControls[byte] = byte < 0x20 || byte == 0x7F ? Replacement : packed;
    }
    for (unsigned index = 0; index < 0x10000; ++index) {
        tables->pair[index] = {{0, 0, 0}, 0};
        tables->encode[index] = NoCp932;
    }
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
    // A converter that knew none of CP932 would leave every text as U+FFFD.
    if (tables->pair[0x8B << 8 | 0xE2].length == 0 || tables->encode[0x9280] == NoCp932) {
        throw std::runtime_error("the C library's CP932 converter knows no CP932");
    }
    return tables;
}

void WriteChars(std::FILE* out, const Cp932Utf8Char* chars, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        const Cp932Utf8Char& c = chars[k];
        if (c.length == 0) {
            std::fputs("{},", out);
        } else {
            std::fprintf(out, "{{'\\x%02X','\\x%02X','\\x%02X'},%u},",
                         static_cast<unsigned char>(c.bytes[0]),
                         static_cast<unsigned char>(c.bytes[1]),
                         static_cast<unsigned char>(c.bytes[2]), c.length);
        }
        if (k % 8 == 7) {
            std::fputc('\n', out);
        }
    }
}

void WriteTables(std::FILE* out, const Cp932TableSet& tables) {
    std::fputs(
        "// Made by make_cp932_tables from the C library's CP932 converter. Not to be edited.\n"
        "#include \"text/Cp932Tables.h\"\n\n"
        "const Cp932TableSet Cp932Tables = {\n{\n",
        out);
    WriteChars(out, tables.single, 256);
    std::fputs("},\n{\n", out);
    WriteChars(out, tables.singleNoControls, 256);
    std::fputs("},\n{\n", out);
    WriteChars(out, tables.pair, 0x10000);
    std::fputs("},\n{\n", out);
    for (std::size_t k = 0; k < 0x10000; ++k) {
        std::fprintf(out, "%u,", static_cast<unsigned>(tables.encode[k]));
        if (k % 16 == 15) {
            std::fputc('\n', out);
        }
    }
    std::fputs("},\n};\n", out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_cp932_tables OUTPUT.cpp\n");
        return 2;
    }
    try {
        const std::unique_ptr<Cp932TableSet> tables = BuildTables();
        // Written beside the target and moved over it, so a failed run leaves no half a file.
        const std::string partial = std::string(argv[1]) + ".partial";
        std::FILE* out = std::fopen(partial.c_str(), "w");
        if (!out) {
            throw std::runtime_error(partial + ": " + std::strerror(errno));
        }
        WriteTables(out, *tables);
        const bool written = std::ferror(out) == 0;
        if (std::fclose(out) != 0 || !written) {
            throw std::runtime_error(partial + ": cannot be written");
        }
        if (std::rename(partial.c_str(), argv[1]) != 0) {
            throw std::runtime_error(std::string(argv[1]) + ": " + std::strerror(errno));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_cp932_tables: %s\n", error.what());
        return 1;
    }
    return 0;
}
