#include "Cp932.h"

#include <gtest/gtest.h>

namespace {

struct DecodeCase {
    const char* name;
    std::string_view cp932;
    std::string_view utf8;
};

const DecodeCase DecodeCases[] = {
    {"ascii", "BankData,0001", "BankData,0001"},
    {"backslash and tilde stay ASCII", "C:\\~", "C:\\~"},
    {"half-width katakana", "\xB1\xB2\xB3\xDE", "ｱｲｳﾞ"},
    {"kanji", "\x8B\xE2\x8D\x73", "銀行"},
    {"NEC special character", "\x87\x40", "①"},
    {"IBM extension", "\xFA\x40", "ⅰ"},
    {"lone lead byte at the end", "A\x82", "A\xEF\xBF\xBD"},
    {"lead byte with a bad trail", "\x82\x20X", "\xEF\xBF\xBD X"},
    {"undefined single bytes", "\xA0\xFD\xFE\xFF",
     "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"NUL survives", std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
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
        if (Cp932ToUtf8(c.cp932).find("\xEF\xBF\xBD") == std::string::npos) {
            EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932) << c.name;
        }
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
        {"ab\xFF", EncodingError::InvalidUtf8},
        {"\xE3\x81", EncodingError::InvalidUtf8},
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
