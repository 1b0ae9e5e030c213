/*
 * Checks that ToHalfWidth rewrites full-width kana, punctuation and ASCII in UTF-8 text to
 * half-width or ASCII forms and leaves the rest as it was. A table of input and output pairs runs
 * through one loop, and a second test builds the full-width ASCII block by hand. The tests share
 * no changing state, so their order does not matter.
 */
#include "text/KanaWidth.h"

#include <gtest/gtest.h>

namespace {

struct WidthCase {
    const char* name;
    std::string_view in;
    std::string_view out;
};

// A voiced kana has no single half-width character, so ガ comes out as two, ｶ and ﾞ. Characters
// with no half-width form and malformed bytes pass through unchanged. After the cut-off E3 82 the
// reader must start afresh at ア, whose own first byte is E3 again.
const WidthCase WidthCases[] = {
    {"vowels", "アイウエオ", "ｱｲｳｴｵ"},
    {"k row", "カキクケコ", "ｶｷｸｹｺ"},
    {"g row", "ガギグゲゴ", "ｶﾞｷﾞｸﾞｹﾞｺﾞ"},
    {"s row", "サシスセソ", "ｻｼｽｾｿ"},
    {"z row", "ザジズゼゾ", "ｻﾞｼﾞｽﾞｾﾞｿﾞ"},
    {"t row", "タチツテト", "ﾀﾁﾂﾃﾄ"},
    {"d row", "ダヂヅデド", "ﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞ"},
    {"n row", "ナニヌネノ", "ﾅﾆﾇﾈﾉ"},
    {"h row", "ハヒフヘホ", "ﾊﾋﾌﾍﾎ"},
    {"b row", "バビブベボ", "ﾊﾞﾋﾞﾌﾞﾍﾞﾎﾞ"},
    {"p row", "パピプペポ", "ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ"},
    {"m row", "マミムメモ", "ﾏﾐﾑﾒﾓ"},
    {"y row", "ヤユヨ", "ﾔﾕﾖ"},
    {"r row", "ラリルレロ", "ﾗﾘﾙﾚﾛ"},
    {"w row and n", "ワヲン", "ﾜｦﾝ"},
    {"vu", "ヴ", "ｳﾞ"},
    {"voiced wa and wo", "ヷヺ", "ﾜﾞｦﾞ"},
    {"small kana stay small", "ァィゥェォャュョッ", "ｧｨｩｪｫｬｭｮｯ"},
    {"hiragana vowels", "あいうえお", "ｱｲｳｴｵ"},
    {"hiragana k and g", "かきくけこがぎぐげご", "ｶｷｸｹｺｶﾞｷﾞｸﾞｹﾞｺﾞ"},
    {"hiragana s and z", "さしすせそざじずぜぞ", "ｻｼｽｾｿｻﾞｼﾞｽﾞｾﾞｿﾞ"},
    {"hiragana t and d", "たちつてとだぢづでど", "ﾀﾁﾂﾃﾄﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞ"},
    {"hiragana n", "なにぬねの", "ﾅﾆﾇﾈﾉ"},
    {"hiragana h, b and p", "はひふへほばびぶべぼぱぴぷぺぽ", "ﾊﾋﾌﾍﾎﾊﾞﾋﾞﾌﾞﾍﾞﾎﾞﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ"},
    {"hiragana m, y, r, w", "まみむめもやゆよらりるれろわをん", "ﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜｦﾝ"},
    {"hiragana vu", "ゔ", "ｳﾞ"},
    {"small hiragana", "ぁぃぅぇぉゃゅょっ", "ｧｨｩｪｫｬｭｮｯ"},
    {"long-vowel mark", "センター", "ｾﾝﾀｰ"},
    {"full-width hyphen-minus becomes ASCII", "ホ－ム", "ﾎ-ﾑ"},
    {"separate voiced marks", "カ゛ハ゜", "ｶﾞﾊﾟ"},
    {"combining voiced marks", "カ\u3099ハ\u309A", "ｶﾞﾊﾟ"},
    {"punctuation", "「ア・イ」、。", "｢ｱ･ｲ｣､｡"},
    {"full-width ASCII ends", "！～", "!~"},
    {"full-width letters, digits, space", "ＡＢＣ　ｘｙｚ　０１９", "ABC xyz 019"},
    {"full-width signs", "．（）／", ".()/"},
    {"ASCII and half-width kept", "ﾐｽﾞﾎ-1,a", "ﾐｽﾞﾎ-1,a"},
    {"no half-width form kept", "銀行ヮヰヱヵヶヸヹゎゐゑ", "銀行ヮヰヱヵヶヸヹゎゐゑ"},
    {"mixed", "みずほ銀行　新宿", "ﾐｽﾞﾎ銀行 新宿"},
    {"not UTF-8 is kept byte for byte", "\xE3\x82ア\xFF", "\xE3\x82ｱ\xFF"},
    {"overlong form is not decoded", "\xC0\xA1", "\xC0\xA1"},
    {"empty", "", ""},
};

TEST(ToHalfWidth, ConvertsEveryCase) {
    for (const auto& c : WidthCases) {
        EXPECT_EQ(ToHalfWidth(c.in), c.out) << c.name;
    }
}

// Every code point of the full-width ASCII block lands on its ASCII twin.
TEST(ToHalfWidth, WholeFullWidthAsciiBlock) {
    std::string full;
    std::string ascii;
    for (char32_t c = 0xFF01; c <= 0xFF5E; ++c) {
        // The whole block takes three UTF-8 bytes: U+FF01 gives EF BC 81 and U+FF5E gives EF BD
        // 9E, so the second byte changes partway through.
        full += static_cast<char>(0xE0 | (c >> 12));
        full += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        full += static_cast<char>(0x80 | (c & 0x3F));
        // U+FF01 becomes 0x21 and U+FF5E becomes 0x7E.
        ascii += static_cast<char>(c - 0xFF01 + 0x21);
    }
    EXPECT_EQ(ToHalfWidth(full), ascii);
}

}  // namespace
