#include "text/KanaWidth.h"

#include <cstddef>

#include "text/Utf8.h"

namespace {

// Half-width forms of the katakana U+30A1 (ァ) to U+30FA (ヺ), in code point order. An empty
// entry has no half-width form (ヮ ヰ ヱ ヵ ヶ ヸ ヹ) and is kept as it is.
constexpr char32_t KatakanaBase = 0x30A1;
constexpr std::string_view Katakana[] = {
    "ｧ",  "ｱ",  "ｨ", "ｲ",  "ｩ",  "ｳ",  "ｪ",  "ｴ",  "ｫ",  "ｵ",   // ァ-オ
    "ｶ",  "ｶﾞ", "ｷ", "ｷﾞ", "ｸ",  "ｸﾞ", "ｹ",  "ｹﾞ", "ｺ",  "ｺﾞ",  // カ-ゴ
    "ｻ",  "ｻﾞ", "ｼ", "ｼﾞ", "ｽ",  "ｽﾞ", "ｾ",  "ｾﾞ", "ｿ",  "ｿﾞ",  // サ-ゾ
    "ﾀ",  "ﾀﾞ", "ﾁ", "ﾁﾞ", "ｯ",  "ﾂ",  "ﾂﾞ", "ﾃ",  "ﾃﾞ", "ﾄ",   // タ-ト
    "ﾄﾞ", "ﾅ",  "ﾆ", "ﾇ",  "ﾈ",  "ﾉ",  "ﾊ",  "ﾊﾞ", "ﾊﾟ", "ﾋ",   // ド-ヒ
    "ﾋﾞ", "ﾋﾟ", "ﾌ", "ﾌﾞ", "ﾌﾟ", "ﾍ",  "ﾍﾞ", "ﾍﾟ", "ﾎ",  "ﾎﾞ",  // ビ-ボ
    "ﾎﾟ", "ﾏ",  "ﾐ", "ﾑ",  "ﾒ",  "ﾓ",  "ｬ",  "ﾔ",  "ｭ",  "ﾕ",   // ポ-ユ
    "ｮ",  "ﾖ",  "ﾗ", "ﾘ",  "ﾙ",  "ﾚ",  "ﾛ",  "",   "ﾜ",  "",    // ョ-ヰ
    "",   "ｦ",  "ﾝ", "ｳﾞ", "",   "",   "ﾜﾞ", "",   "",   "ｦﾞ",  // ヱ-ヺ
};
constexpr char32_t KatakanaLast = KatakanaBase + std::size(Katakana) - 1;

// Hiragana ぁ (U+3041) to ゖ (U+3096) sit 0x60 below their katakana.
constexpr char32_t HiraganaFirst = 0x3041;
constexpr char32_t HiraganaLast = 0x3096;
constexpr char32_t HiraganaToKatakana = 0x60;

// The half-width form of one code point, or empty when it has none.
std::string_view HalfWidthOf(char32_t c, char ascii[2]) {
    if (c >= HiraganaFirst && c <= HiraganaLast) {
        c += HiraganaToKatakana;
    }
    if (c >= KatakanaBase && c <= KatakanaLast) {
        return Katakana[c - KatakanaBase];
    }
    if (c >= 0xFF01 && c <= 0xFF5E) {
        ascii[0] = static_cast<char>(c - 0xFF01 + 0x21);
        return {ascii, 1};
    }
    switch (c) {
        case 0x3000:  // ideographic space
            return " ";
        case 0x3001:
            return "､";
        case 0x3002:
            return "｡";
        case 0x300C:
            return "｢";
        case 0x300D:
            return "｣";
        case 0x30FB:
            return "･";
        case 0x30FC:
            return "ｰ";
        case 0x3099:  // combining voiced mark
        case 0x309B:
            return "ﾞ";
        case 0x309A:  // combining semi-voiced mark
        case 0x309C:
            return "ﾟ";
        default:
            return {};
    }
}

}  // namespace

std::string ToHalfWidth(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        const char32_t c = NextCodePoint(utf8, i);
        if (c == NotUtf8) {
            // Not UTF-8: the byte is kept, and the next one is looked at afresh.
            out += utf8[i++];
            continue;
        }
        char ascii[2] = {};
        const std::string_view half = HalfWidthOf(c, ascii);
        out += half.empty() ? utf8.substr(start, i - start) : half;
    }
    return out;
}
