// The CP932 tables against the C library's converter they are made from (glibc's; a cross build
// made them on the build machine, so this runs there).

#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

#include "text/Cp932.h"

namespace {

// glibc's converter, used the slow way (a descriptor per text, one byte skipped per refusal), is
// the reference the tables must agree with for every byte and byte pair.
class Reference {
public:
    Reference(const char* to, const char* from) : m_cd(::iconv_open(to, from)) {}
    ~Reference() { ::iconv_close(m_cd); }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;
    bool Open() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // The converted text; with skip, a refused byte becomes U+FFFD, else nullopt is returned.
    std::optional<std::string> Convert(std::string_view in, bool skip) {
        ::iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        while (!in.empty()) {
            char buffer[64];
            char* inPtr = const_cast<char*>(in.data());
            std::size_t inLeft = in.size();
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const auto result = ::iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
            in.remove_prefix(in.size() - inLeft);
            if (result == static_cast<std::size_t>(-1)) {
                if (!skip) {
                    return std::nullopt;
                }
                out += "\xEF\xBF\xBD";
                in.remove_prefix(1);
            }
        }
        return out;
    }

private:
    iconv_t m_cd;
};

TEST(Cp932ToUtf8, AgreesWithTheSystemConverterOnEveryByteAndPair) {
    Reference reference("UTF-8", "CP932");
    ASSERT_TRUE(reference.Open());
    for (int first = 0; first < 256; ++first) {
        const char one[1] = {static_cast<char>(first)};
        ASSERT_EQ(Cp932ToUtf8({one, 1}), reference.Convert({one, 1}, true)) << first;
        if (!IsCp932LeadByte(static_cast<unsigned char>(first))) {
            continue;
        }
        for (int second = 0; second < 256; ++second) {
            const char two[2] = {static_cast<char>(first), static_cast<char>(second)};
            ASSERT_EQ(Cp932ToUtf8({two, 2}), reference.Convert({two, 2}, true))
                << first << " " << second;
        }
    }
}

TEST(Utf8ToCp932, AgreesWithTheSystemConverterOnEveryBmpCharacter) {
    Reference reference("CP932", "UTF-8");
    ASSERT_TRUE(reference.Open());
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (c >= 0xD800 && c < 0xE000) {
            continue;
        }
        // UTF-8 by hand, so that the encoder's own reader is not its judge.
        std::string utf8;
        if (c < 0x80) {
            utf8.assign(1, static_cast<char>(c));
        } else if (c < 0x800) {
            utf8 = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        } else {
            utf8 = {static_cast<char>(0xE0 | (c >> 12)),
                    static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (c & 0x3F))};
        }
        const auto expected = reference.Convert(utf8, false);
        try {
            const std::string got = Utf8ToCp932(utf8);
            ASSERT_TRUE(expected) << "encoded U+" << std::hex << static_cast<unsigned>(c);
            ASSERT_EQ(got, *expected) << std::hex << static_cast<unsigned>(c);
        } catch (const EncodingError& error) {
            ASSERT_FALSE(expected) << "refused U+" << std::hex << static_cast<unsigned>(c);
            ASSERT_EQ(error.CodePoint(), c);
        }
    }
}

}  // namespace
