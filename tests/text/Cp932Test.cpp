#include "text/Cp932.h"
#include "text/ReportText.h"

#include <gtest/gtest.h>

namespace {

// Whether the bytes of a case are all characters, so encoding its UTF-8 must give them back.
enum class Trip { Both, DecodeOnly };

struct DecodeCase {
    const char* name;
    std::string_view cp932;
    std::string_view utf8;
    Trip trip;
};

const DecodeCase DecodeCases[] = {
    {"ascii", "BankData,0001", "BankData,0001", Trip::Both},
    {"backslash and tilde stay ASCII", "C:\\~", "C:\\~", Trip::Both},
    {"half-width katakana", "\xB1\xB2\xB3\xDE", "ｱｲｳﾞ", Trip::Both},
    {"half-width katakana range ends", "\xA1\xDF", "｡ﾟ", Trip::Both},
    {"kanji", "\x8B\xE2\x8D\x73", "銀行", Trip::Both},
    {"NEC special character", "\x87\x40", "①", Trip::Both},
    {"IBM extension", "\xFA\x40", "ⅰ", Trip::Both},
    {"wave dash and full-width minus as Windows has them", "\x81\x60\x81\x7C", "～－", Trip::Both},
    {"last lead and trail", "\xFC\x4B", "黑", Trip::Both},
    {"lone lead byte at the end", "A\x82", "A\xEF\xBF\xBD", Trip::DecodeOnly},
    {"lead byte with a bad trail", "\x82\x20X", "\xEF\xBF\xBD X", Trip::DecodeOnly},
    {"lead byte with trail 0x7F", "\x82\x7F", "\xEF\xBF\xBD\x7F", Trip::DecodeOnly},
    {"undefined pair, its trail read afresh", "\x85\x40", "\xEF\xBF\xBD@", Trip::DecodeOnly},
    {"undefined single bytes", "\x80\xA0\xFD\xFE\xFF",
     "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", Trip::DecodeOnly},
    {"NUL survives", std::string_view("a\0b", 3), std::string_view("a\0b", 3), Trip::Both},
};

TEST(Cp932ToUtf8, DecodesEveryCase) {
    for (const auto& c : DecodeCases) {
        EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8) << c.name;
    }
}

TEST(Cp932ToUtf8, LongTextCrossesTheConversionBuffer) {
    std::string cp932;
    std::string utf8;
    for (int i = 0; i < 5000; ++i) {
        cp932 += "\x8B\xE2\xFF";
        utf8 += "銀\xEF\xBF\xBD";
    }
    EXPECT_EQ(Cp932ToUtf8(cp932), utf8);
}

TEST(Utf8ToCp932, RoundTripsWhatCp932Holds) {
    for (const auto& c : DecodeCases) {
        if (c.trip == Trip::Both) {
            EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932) << c.name;
        }
    }
}

TEST(Utf8ToCp932, EncodesCharactersWithOneWayMappings) {
    struct Case {
        std::string_view utf8;
        std::string_view cp932;
    };
    const Case cases[] = {
        {"¥", "\x5C"},                              // the yen sign has no byte of its own in CP932
        {"〜", "\x81\x60"},                         // U+301C, as other systems write the wave dash
        {"¬", "\x81\xCA"},      {"ⅰ", "\xFA\x40"},  // of the NEC and IBM copies, the IBM one
        {"\u2212", "\x81\x7C"},                     // minus sign
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932) << c.utf8;
    }
}

TEST(Utf8ToCp932, NamesTheFirstCharacterItCannotHold) {
    struct Case {
        std::string_view utf8;
        char32_t codePoint;
    };
    const Case cases[] = {
        {"ｱ😀ｲ", 0x1F600},
        {"한", 0xD55C},
        {"\xF0\x9F\x98\x80", 0x1F600},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF},
        {"\xF3\xA0\x80\x81", 0xE0001},  // a tag character is not dropped silently
        {"\xEF\xBF\xBF", 0xFFFF},
        {"ab\xFF", EncodingError::InvalidUtf8},
        {"\xE3\x81", EncodingError::InvalidUtf8},
        {"\x80", EncodingError::InvalidUtf8},
        {"\xC0\xAF", EncodingError::InvalidUtf8},          // overlong "/"
        {"\xC1\xBF", EncodingError::InvalidUtf8},          // overlong DEL
        {"\xE0\x80\xAF", EncodingError::InvalidUtf8},      // overlong in three bytes
        {"\xF0\x80\x80\xAF", EncodingError::InvalidUtf8},  // overlong in four bytes
        {"\xED\xA0\x80", EncodingError::InvalidUtf8},      // high surrogate
        {"\xED\xBF\xBF", EncodingError::InvalidUtf8},      // low surrogate
        {"\xF4\x90\x80\x80", EncodingError::InvalidUtf8},  // past U+10FFFF
        {"\xF5\x80\x80\x80", EncodingError::InvalidUtf8},
        {"\xE3\x81\x41", EncodingError::InvalidUtf8},  // a trail that is no trail
    };
    for (const auto& c : cases) {
        try {
            Utf8ToCp932(c.utf8);
            ADD_FAILURE() << "no error for " << c.utf8;
        } catch (const EncodingError& error) {
            EXPECT_EQ(error.CodePoint(), c.codePoint) << c.utf8;
        }
    }
}

// The one name messages give a character, the encoder's among them.
TEST(CodePointName, HasAtLeastFourHexDigits) {
    const std::pair<char32_t, std::string_view> cases[] = {
        {0x41, "U+0041"}, {0xD55C, "U+D55C"}, {0x1F600, "U+1F600"}, {0x10FFFF, "U+10FFFF"}};
    for (const auto& [c, name] : cases) {
        EXPECT_EQ(CodePointName(c), name);
    }
    try {
        Utf8ToCp932("한");
        ADD_FAILURE() << "no error";
    } catch (const EncodingError& error) {
        EXPECT_NE(std::string_view(error.what()).find("U+D55C"), std::string_view::npos)
            << error.what();
    }
}

TEST(Utf8ToCp932, ReadsTheEdgesOfWellFormedUtf8) {
    struct Case {
        std::string_view utf8;
        std::string_view cp932;  // empty: the character is well-formed but not in CP932
        char32_t codePoint;
    };
    const Case cases[] = {
        {"\x7F", "\x7F", 0x7F},
        {"\xC2\x80", "", 0x80},  // the smallest two-byte form
        {"\xDF\xBF", "", 0x7FF},
        {"\xE0\xA0\x80", "", 0x800},           // the smallest three-byte form
        {"\xED\x9F\xBF", "", 0xD7FF},          // just below the surrogates
        {"\xEE\x80\x80", "\xF0\x40", 0xE000},  // just above them: the first user-defined
        {"\xF0\x90\x80\x80", "", 0x10000},     // the smallest four-byte form
    };
    for (const auto& c : cases) {
        if (!c.cp932.empty()) {
            EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932)
                << std::hex << static_cast<unsigned>(c.codePoint);
            continue;
        }
        try {
            Utf8ToCp932(c.utf8);
            ADD_FAILURE() << "encoded " << std::hex << static_cast<unsigned>(c.codePoint);
        } catch (const EncodingError& error) {
            EXPECT_EQ(error.CodePoint(), c.codePoint);
        }
    }
}

TEST(DecodeCp932, ReplacesControlsOnlyWhenAsked) {
    struct Case {
        std::string_view cp932;
        std::string_view keep;
        std::string_view replace;
    };
    const Case cases[] = {
        {"a\tb", "a\tb",
         "a\xEF\xBF\xBD"
         "b"},
        {std::string_view("\0\x1B[2J", 5), std::string_view("\0\x1B[2J", 5),
         "\xEF\xBF\xBD\xEF\xBF\xBD[2J"},
        {"\x7F\x1F ", "\x7F\x1F ", "\xEF\xBF\xBD\xEF\xBF\xBD "},
        {"\xB1\x8B\xE2 ~", "ｱ銀 ~", "ｱ銀 ~"},
        // A lead byte never swallows a control character after it.
        {"\x82\x0A", "\xEF\xBF\xBD\n", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        for (const auto controls : {Controls::Keep, Controls::Replace}) {
            std::string out(Cp932Utf8Bound(c.cp932.size()), '\0');
            const char* end = DecodeCp932(c.cp932, out.data(), controls);
            out.resize(static_cast<std::size_t>(end - out.data()));
            EXPECT_EQ(out, controls == Controls::Keep ? c.keep : c.replace) << c.cp932;
        }
    }
}

TEST(DecodeCp932, StaysInsideItsBoundForTheWidestInput) {
    // Every byte widening to three: half-width katakana and undecodable bytes.
    const std::string cp932 = "\xB1\xFF\x82";
    std::string out(Cp932Utf8Bound(cp932.size()), '#');
    const char* end = DecodeCp932(cp932, out.data(), Controls::Keep);
    EXPECT_EQ(std::string_view(out.data(), static_cast<std::size_t>(end - out.data())),
              "ｱ\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_LE(static_cast<std::size_t>(end - out.data()), out.size());
}

TEST(WithFullStop, AddsAStopAfterCharactersAboveTheFullStop) {
    struct Case {
        std::string_view message;
        std::string_view expected;
    };
    const Case cases[] = {
        // ...ません ends in a double-byte character whose lead byte is 0x82.
        {"\x82\xB9\x82\xF1", "\x82\xB9\x82\xF1."},
        {"I/O \x83\x47\x83\x89\x81\x5B (32)", "I/O \x83\x47\x83\x89\x81\x5B (32)"},
        {"done.", "done."},
        {"abc", "abc."},
        {"a-", "a-"},
        // A half-width katakana at the end is one byte above the stop.
        {"\xB1", "\xB1."},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithFullStop(c.message), c.expected) << Cp932ToUtf8(c.message);
    }
}

}  // namespace
