/*
 * Checks conversion between UTF-8 and UTF-16 in both directions, including malformed input, which
 * yields U+FFFD instead of an error. Well-formed cases are also converted back, and lone
 * surrogates have a test of their own because they can only be tried from the UTF-16 side.
 */
#include "text/Utf16.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    std::string_view utf8;
    std::u16string_view utf16;
    bool roundTrip;  // whether the UTF-8 comes back as it was
};

// Malformed UTF-8 gets one U+FFFD per byte, not per sequence: ED A0 80 gives three. Such cases
// cannot round-trip, since U+FFFD comes back as EF BF BD. The NUL case gives its length because a
// view made from a plain literal would stop at the NUL.
const Case Cases[] = {
    {"empty", "", u"", true},
    {"ASCII and a path", "C:\\Users\\a/BankData.csv", u"C:\\Users\\a/BankData.csv", true},
    {"kana and kanji", "銀行ｷﾞﾝｺｳ", u"銀行ｷﾞﾝｺｳ", true},
    {"two-byte forms at their edges", "\xC2\x80\xDF\xBF", u"\u0080\u07FF", true},
    {"last BMP character", "\xEF\xBF\xBF", u"\uFFFF", true},
    {"outside the BMP as a surrogate pair", "\xF0\x9F\x8F\xA6", u"\U0001F3E6", true},
    {"last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", true},
    {"NUL inside", std::string_view("a\0b", 3), std::u16string_view(u"a\0b", 3), true},
    {"a stray continuation byte", "a\x80z", u"a\uFFFDz", false},
    {"a lead byte cut short", "x\xE3\x81", u"x\uFFFD\uFFFD", false},
    {"an overlong form", "\xC0\xAF", u"\uFFFD\uFFFD", false},
    {"an encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},
    {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
};

TEST(Utf16, ConvertsBothWays) {
    for (const auto& c : Cases) {
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.name;
        if (c.roundTrip) {
            EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.name;
        }
    }
}

// In DBFF DBFF DFFF the first unit is replaced alone, and the second must still pair with DFFF to
// give U+10FFFF.
TEST(Utf16, LoneSurrogatesBecomeReplacementCharacters) {
    const struct {
        std::u16string utf16;
        std::string_view utf8;
    } cases[] = {
        {{u'a', char16_t{0xD800}}, "a\xEF\xBF\xBD"},
        {{char16_t{0xDC00}, u'b'},
         "\xEF\xBF\xBD"
         "b"},
        {{char16_t{0xDBFF}, char16_t{0xDBFF}, char16_t{0xDFFF}}, "\xEF\xBF\xBD\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
    }
}

}  // namespace
