#include "text/Romaji.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "text/KanaWidth.h"
#include "text/Utf8.h"

namespace {

struct Syllable {
    std::string_view romaji;
    std::string_view kana;
};

// The romaji table of the common Japanese input methods, in full-width katakana (ToHalfWidth
// brings it to half width): the spellings the usual tables share, and those only some of them
// know (qwa, fwa, yi; hwa, hwyu, twu, t'i) where they mean the same kana. Kana that half-width
// katakana cannot write (ヵ ヶ ヮ ヰ ヱ) are given as the large kana a half-width input method puts
// in their place. Two rules stand outside the table: a doubled consonant writes ッ before its
// syllable, and n before a letter that cannot follow it in the table writes ン.
// clang-format off
constexpr Syllable Table[] = {
    // Vowels and the long-vowel mark.
    {"a", "ア"}, {"i", "イ"}, {"u", "ウ"}, {"e", "エ"}, {"o", "オ"}, {"-", "ー"},
    // k, g (and c, q as k).
    {"ka", "カ"}, {"ki", "キ"}, {"ku", "ク"}, {"ke", "ケ"}, {"ko", "コ"},
    {"kya", "キャ"}, {"kyi", "キィ"}, {"kyu", "キュ"}, {"kye", "キェ"}, {"kyo", "キョ"},
    {"kwa", "クァ"}, {"kwi", "クィ"}, {"kwe", "クェ"}, {"kwo", "クォ"},
    {"ca", "カ"}, {"ci", "シ"}, {"cu", "ク"}, {"ce", "セ"}, {"co", "コ"},
    {"qa", "クァ"}, {"qi", "クィ"}, {"qu", "ク"}, {"qe", "クェ"}, {"qo", "クォ"},
    {"qwa", "クァ"}, {"qwi", "クィ"}, {"qwu", "クゥ"}, {"qwe", "クェ"}, {"qwo", "クォ"},
    {"qya", "クャ"}, {"qyi", "クィ"}, {"qyu", "クュ"}, {"qye", "クェ"}, {"qyo", "クョ"},
    {"ga", "ガ"}, {"gi", "ギ"}, {"gu", "グ"}, {"ge", "ゲ"}, {"go", "ゴ"},
    {"gya", "ギャ"}, {"gyi", "ギィ"}, {"gyu", "ギュ"}, {"gye", "ギェ"}, {"gyo", "ギョ"},
    {"gwa", "グァ"},
    // s, z, j: Hepburn (shi, ji, sha, ja, jya) and kunrei (si, zi, sya, zya).
    {"sa", "サ"}, {"si", "シ"}, {"su", "ス"}, {"se", "セ"}, {"so", "ソ"},
    {"shi", "シ"}, {"sha", "シャ"}, {"shu", "シュ"}, {"she", "シェ"}, {"sho", "ショ"},
    {"sya", "シャ"}, {"syi", "シィ"}, {"syu", "シュ"}, {"sye", "シェ"}, {"syo", "ショ"},
    {"za", "ザ"}, {"zi", "ジ"}, {"zu", "ズ"}, {"ze", "ゼ"}, {"zo", "ゾ"},
    {"zya", "ジャ"}, {"zyi", "ジィ"}, {"zyu", "ジュ"}, {"zye", "ジェ"}, {"zyo", "ジョ"},
    {"ja", "ジャ"}, {"ji", "ジ"}, {"ju", "ジュ"}, {"je", "ジェ"}, {"jo", "ジョ"},
    {"jya", "ジャ"}, {"jyi", "ジィ"}, {"jyu", "ジュ"}, {"jye", "ジェ"}, {"jyo", "ジョ"},
    // t, d: Hepburn (chi, tsu, cha) and kunrei (ti, tu, tya), with cy-, ts-, th-, tw-, dh-, dw-.
    {"ta", "タ"}, {"ti", "チ"}, {"tu", "ツ"}, {"te", "テ"}, {"to", "ト"},
    {"chi", "チ"}, {"cha", "チャ"}, {"chu", "チュ"}, {"che", "チェ"}, {"cho", "チョ"},
    {"tya", "チャ"}, {"tyi", "チィ"}, {"tyu", "チュ"}, {"tye", "チェ"}, {"tyo", "チョ"},
    {"cya", "チャ"}, {"cyi", "チィ"}, {"cyu", "チュ"}, {"cye", "チェ"}, {"cyo", "チョ"},
    {"tsu", "ツ"}, {"tsa", "ツァ"}, {"tsi", "ツィ"}, {"tse", "ツェ"}, {"tso", "ツォ"},
    {"tha", "テャ"}, {"thi", "ティ"}, {"thu", "テュ"}, {"the", "テェ"}, {"tho", "テョ"},
    {"t'i", "ティ"}, {"t'yu", "テュ"}, {"t'u", "トゥ"},
    {"twa", "トァ"}, {"twi", "トィ"}, {"twu", "トゥ"}, {"twe", "トェ"}, {"two", "トォ"},
    {"da", "ダ"}, {"di", "ヂ"}, {"du", "ヅ"}, {"de", "デ"}, {"do", "ド"},
    {"dya", "ヂャ"}, {"dyi", "ヂィ"}, {"dyu", "ヂュ"}, {"dye", "ヂェ"}, {"dyo", "ヂョ"},
    {"dha", "デャ"}, {"dhi", "ディ"}, {"dhu", "デュ"}, {"dhe", "デェ"}, {"dho", "デョ"},
    {"d'i", "ディ"}, {"d'yu", "デュ"}, {"d'u", "ドゥ"},
    {"dwa", "ドァ"}, {"dwi", "ドィ"}, {"dwu", "ドゥ"}, {"dwe", "ドェ"}, {"dwo", "ドォ"},
    // n: "n" alone resolves only once the next letter shows it is no na, nya, nn or n'.
    {"na", "ナ"}, {"ni", "ニ"}, {"nu", "ヌ"}, {"ne", "ネ"}, {"no", "ノ"},
    {"nya", "ニャ"}, {"nyi", "ニィ"}, {"nyu", "ニュ"}, {"nye", "ニェ"}, {"nyo", "ニョ"},
    {"n", "ン"}, {"nn", "ン"}, {"n'", "ン"}, {"xn", "ン"},
    // h, f, b, p.
    {"ha", "ハ"}, {"hi", "ヒ"}, {"hu", "フ"}, {"he", "ヘ"}, {"ho", "ホ"},
    {"hya", "ヒャ"}, {"hyi", "ヒィ"}, {"hyu", "ヒュ"}, {"hye", "ヒェ"}, {"hyo", "ヒョ"},
    {"hwa", "ファ"}, {"hwi", "フィ"}, {"hwe", "フェ"}, {"hwo", "フォ"}, {"hwyu", "フュ"},
    {"fa", "ファ"}, {"fi", "フィ"}, {"fu", "フ"}, {"fe", "フェ"}, {"fo", "フォ"},
    {"fya", "フャ"}, {"fyi", "フィ"}, {"fyu", "フュ"}, {"fye", "フェ"}, {"fyo", "フョ"},
    {"fwa", "ファ"}, {"fwi", "フィ"}, {"fwu", "フゥ"}, {"fwe", "フェ"}, {"fwo", "フォ"},
    {"ba", "バ"}, {"bi", "ビ"}, {"bu", "ブ"}, {"be", "ベ"}, {"bo", "ボ"},
    {"bya", "ビャ"}, {"byi", "ビィ"}, {"byu", "ビュ"}, {"bye", "ビェ"}, {"byo", "ビョ"},
    {"pa", "パ"}, {"pi", "ピ"}, {"pu", "プ"}, {"pe", "ペ"}, {"po", "ポ"},
    {"pya", "ピャ"}, {"pyi", "ピィ"}, {"pyu", "ピュ"}, {"pye", "ピェ"}, {"pyo", "ピョ"},
    // m, y, r, w.
    {"ma", "マ"}, {"mi", "ミ"}, {"mu", "ム"}, {"me", "メ"}, {"mo", "モ"},
    {"mya", "ミャ"}, {"myi", "ミィ"}, {"myu", "ミュ"}, {"mye", "ミェ"}, {"myo", "ミョ"},
    {"ya", "ヤ"}, {"yi", "イ"}, {"yu", "ユ"}, {"yo", "ヨ"}, {"ye", "イェ"},
    {"ra", "ラ"}, {"ri", "リ"}, {"ru", "ル"}, {"re", "レ"}, {"ro", "ロ"},
    {"rya", "リャ"}, {"ryi", "リィ"}, {"ryu", "リュ"}, {"rye", "リェ"}, {"ryo", "リョ"},
    {"wa", "ワ"}, {"wi", "ウィ"}, {"wu", "ウ"}, {"we", "ウェ"}, {"wo", "ヲ"},
    {"wha", "ウァ"}, {"whi", "ウィ"}, {"whu", "ウ"}, {"whe", "ウェ"}, {"who", "ウォ"},
    {"wyi", "イ"}, {"wye", "エ"},
    // v.
    {"va", "ヴァ"}, {"vi", "ヴィ"}, {"vu", "ヴ"}, {"ve", "ヴェ"}, {"vo", "ヴォ"},
    {"vya", "ヴャ"}, {"vyi", "ヴィ"}, {"vyu", "ヴュ"}, {"vye", "ヴェ"}, {"vyo", "ヴョ"},
    // Small kana, with x or l in front.
    {"xa", "ァ"}, {"xi", "ィ"}, {"xu", "ゥ"}, {"xe", "ェ"}, {"xo", "ォ"},
    {"la", "ァ"}, {"li", "ィ"}, {"lu", "ゥ"}, {"le", "ェ"}, {"lo", "ォ"},
    {"xyi", "ィ"}, {"xye", "ェ"}, {"lyi", "ィ"}, {"lye", "ェ"},
    {"xya", "ャ"}, {"xyu", "ュ"}, {"xyo", "ョ"}, {"lya", "ャ"}, {"lyu", "ュ"}, {"lyo", "ョ"},
    {"xtu", "ッ"}, {"xtsu", "ッ"}, {"ltu", "ッ"}, {"ltsu", "ッ"},
    {"xwa", "ワ"}, {"lwa", "ワ"}, {"xka", "カ"}, {"xke", "ケ"}, {"lka", "カ"}, {"lke", "ケ"},
};
// clang-format on

// The table sorted by romaji, so that the keys starting with some letters sit together.
const std::vector<Syllable>& SortedTable() {
    static const std::vector<Syllable> sorted = [] {
        std::vector<Syllable> table(std::begin(Table), std::end(Table));
        std::sort(table.begin(), table.end(),
                  [](const Syllable& a, const Syllable& b) { return a.romaji < b.romaji; });
        return table;
    }();
    return sorted;
}

// Whether some key is longer than letters and starts with them, so more letters may follow.
bool CanGrow(std::string_view letters) {
    if (letters == "tc") {
        return true;  // tch, below
    }
    const auto& table = SortedTable();
    const auto at =
        std::lower_bound(table.begin(), table.end(), letters,
                         [](const Syllable& s, std::string_view key) { return s.romaji < key; });
    for (auto it = at; it != table.end() && it->romaji.starts_with(letters); ++it) {
        if (it->romaji.size() > letters.size()) {
            return true;
        }
    }
    return false;
}

// The longest key that letters start with, or nullptr.
const Syllable* LongestKey(std::string_view letters) {
    const auto& table = SortedTable();
    for (std::size_t length = std::min<std::size_t>(letters.size(), 4); length > 0; --length) {
        const std::string_view key = letters.substr(0, length);
        const auto at =
            std::lower_bound(table.begin(), table.end(), key,
                             [](const Syllable& s, std::string_view k) { return s.romaji < k; });
        if (at != table.end() && at->romaji == key) {
            return &*at;
        }
    }
    return nullptr;
}

bool IsConsonant(char c) {
    return c >= 'a' && c <= 'z' && c != 'a' && c != 'i' && c != 'u' && c != 'e' && c != 'o';
}

// Full-width katakana and letters as typed; final resolves the tail instead of keeping it.
std::pair<std::string, std::string> Resolve(std::string_view typed, bool final) {
    std::string out;
    while (!typed.empty()) {
        if (!final && CanGrow(typed)) {
            break;
        }
        if (const Syllable* syllable = LongestKey(typed)) {
            out += syllable->kana;
            typed.remove_prefix(syllable->romaji.size());
            continue;
        }
        // kk, ss, tt, …: the first letter is the small tsu, the second starts the syllable; tch
        // is Hepburn's way of writing the same before ch. n is left out: nn is ン.
        if (typed.size() >= 2 && IsConsonant(typed[0]) && typed[0] != 'n' &&
            (typed[1] == typed[0] || typed.substr(0, 3) == "tch")) {
            out += "ッ";
            typed.remove_prefix(1);
            continue;
        }
        out += typed[0];
        typed.remove_prefix(1);
    }
    return {std::move(out), std::string(typed)};
}

// Replaces, in half-width text the conversion made, the three small kana the search form keeps
// (ｧ ｩ ｫ) by the large ones the directory writes.
std::string EnlargeSmallVowels(std::string text) {
    // ｧ ｩ ｫ are EF BD A7/A9/AB: from U+FF61 to U+FF7F the last UTF-8 byte is the character's CP932
    // byte, and their large forms ｱ ｳ ｵ (EF BD B1/B3/B5) lie there too.
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        if (text[i] == '\xEF' && text[i + 1] == '\xBD') {
            const char last = text[i + 2];
            if (last == '\xA7' || last == '\xA9' || last == '\xAB') {
                text[i + 2] = LargeKana(last);
            }
            i += 2;
        }
    }
    return text;
}

// Kana with no half-width form of their own, and what a half-width input method writes instead.
constexpr std::pair<std::string_view, std::string_view> NoHalfWidth[] = {
    {"ゎ", "ﾜ"}, {"ヮ", "ﾜ"}, {"ゐ", "ｲ"}, {"ヰ", "ｲ"}, {"ゑ", "ｴ"},  {"ヱ", "ｴ"},
    {"ゕ", "ｶ"}, {"ヵ", "ｶ"}, {"ゖ", "ｹ"}, {"ヶ", "ｹ"}, {"ヸ", "ｲﾞ"}, {"ヹ", "ｴﾞ"},
};

// Whether text starts with a half-width katakana character (U+FF61 to U+FF9F).
bool StartsWithHalfWidthKana(std::string_view text) {
    std::size_t end = 0;
    const char32_t c = NextCodePoint(text, end);
    return c >= 0xFF61 && c <= 0xFF9F;
}

}  // namespace

bool IsRomajiLetter(char c) {
    return (c >= 'a' && c <= 'z') || c == '-' || c == '\'';
}

RomajiSplit ConvertRomaji(std::string_view typed) {
    auto [kana, pending] = Resolve(typed, false);
    return {ToNameKana(kana), std::move(pending)};
}

std::string FinishRomaji(std::string_view typed) {
    return ToNameKana(Resolve(typed, true).first);
}

std::string ToNameKana(std::string_view utf8) {
    std::string out;
    std::string run;  // text still to be converted
    const auto flush = [&] {
        out += EnlargeSmallVowels(ToHalfWidth(run));
        run.clear();
    };
    while (!utf8.empty()) {
        if (StartsWithHalfWidthKana(utf8)) {
            flush();
            out += utf8.substr(0, 3);
            utf8.remove_prefix(3);
            continue;
        }
        const auto* replaced =
            std::find_if(std::begin(NoHalfWidth), std::end(NoHalfWidth),
                         [&](const auto& pair) { return utf8.starts_with(pair.first); });
        if (replaced != std::end(NoHalfWidth)) {
            run += replaced->second;
            utf8.remove_prefix(replaced->first.size());
            continue;
        }
        run += utf8[0];
        utf8.remove_prefix(1);
    }
    flush();
    return out;
}
