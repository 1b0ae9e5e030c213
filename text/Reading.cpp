#include "text/Reading.h"

#include <array>
#include <cctype>

#include "text/Cp932.h"

namespace {

constexpr bool IsVowel(char c) {
    return c == 'a' || c == 'i' || c == 'u' || c == 'e' || c == 'o';
}

constexpr bool IsLetter(char c) {
    return c >= 'a' && c <= 'z';
}

constexpr bool IsConsonant(char c) {
    return IsLetter(c) && !IsVowel(c);
}

// The romaji of each half-width kana 0xA6 (ｦ) to 0xDD (ﾝ), small kana as their large ones, in
// the key's one spelling: si, ti, tu, hu. The long-vowel mark ｰ reads as nothing, which is what a
// long vowel folds to anyway.
constexpr std::string_view KanaRomaji[] = {
    "o",  "a",  "i",  "u",  "e",  "o",  "ya", "yu", "yo", "tu", "",  // ｦ-ｰ
    "a",  "i",  "u",  "e",  "o",                                     // ｱ-ｵ
    "ka", "ki", "ku", "ke", "ko", "sa", "si", "su", "se", "so",      // ｶ-ｿ
    "ta", "ti", "tu", "te", "to", "na", "ni", "nu", "ne", "no",      // ﾀ-ﾉ
    "ha", "hi", "hu", "he", "ho", "ma", "mi", "mu", "me", "mo",      // ﾊ-ﾓ
    "ya", "yu", "yo", "ra", "ri", "ru", "re", "ro", "wa", "n",       // ﾔ-ﾝ
};
static_assert(std::size(KanaRomaji) == 0xDD - 0xA6 + 1);

constexpr unsigned char FirstKana = 0xA6;
constexpr unsigned char LastKana = 0xDD;
constexpr unsigned char VoicedMark = 0xDE;
constexpr unsigned char SemiVoicedMark = 0xDF;

// The romaji of a kana with ﾞ or ﾟ after it; empty when the mark does not join it.
std::string_view MarkedRomaji(unsigned char kana, unsigned char mark) {
    constexpr std::string_view Voiced[] = {
        "ga", "gi", "gu", "ge", "go", "za", "zi", "zu", "ze", "zo",  // ｶ-ｿ
        "da", "zi", "zu", "de", "do",                                // ﾀ-ﾄ
    };
    constexpr std::string_view VoicedH[] = {"ba", "bi", "bu", "be", "bo"};
    constexpr std::string_view SemiVoicedH[] = {"pa", "pi", "pu", "pe", "po"};
    if (kana >= 0xCA && kana <= 0xCE) {  // ﾊ-ﾎ
        return mark == VoicedMark ? VoicedH[kana - 0xCA] : SemiVoicedH[kana - 0xCA];
    }
    if (mark != VoicedMark) {
        return {};
    }
    if (kana >= 0xB6 && kana <= 0xC4) {  // ｶ-ﾄ
        return Voiced[kana - 0xB6];
    }
    if (kana == 0xB3) {  // ｳﾞ
        return "vu";
    }
    return {};
}

// After a palatal spelling (sh, ch, j) has been read up to at: its base consonant and y, or only
// the base before i (shi is si) and before e (she is sie, as the directory writes ｼｴ).
std::size_t Palatal(std::string_view w, std::size_t at, char base, std::string& out) {
    out += base;
    const char next = at < w.size() ? w[at] : '\0';
    if (next == 'i') {
        return at;
    }
    if (next == 'e') {
        out += 'i';
        return at;
    }
    out += 'y';
    return next == 'y' ? at + 1 : at;  // jya is ja
}

// Lowercase Latin letters and digits as romaji in the key's one spelling, not yet folded.
void AppendLatinRomaji(std::string_view w, std::string& out) {
    for (std::size_t i = 0; i < w.size();) {
        const char c = w[i];
        const char next = i + 1 < w.size() ? w[i + 1] : '\0';
        const char after = i + 2 < w.size() ? w[i + 2] : '\0';
        if (c == 'm' && (next == 'b' || next == 'm' || next == 'p')) {
            out += 'n';  // Shimbashi, Gumma
            ++i;
        } else if (IsConsonant(c) && c != 'n' && c != 'y' &&
                   (next == c || (c == 't' && next == 'c' && after == 'h'))) {
            out += "tu";  // a doubled consonant is the small tsu; Hatchobori
            ++i;
        } else if (c == 's' && next == 'h') {
            i = Palatal(w, i + 2, 's', out);
        } else if (c == 'c' && next == 'h') {
            i = Palatal(w, i + 2, 't', out);
        } else if (c == 'j') {
            i = Palatal(w, i + 1, 'z', out);
        } else if (c == 't' && next == 's') {
            out += 't';
            i += 2;
        } else if (c == 'd' && next == 'z') {
            out += 'z';
            i += 2;
        } else if (c == 'd' && (next == 'i' || next == 'u')) {
            out += 'z';  // ﾁﾞ and ﾂﾞ read as zi and zu
            ++i;
        } else if (c == 'f' && next == 'u') {
            out += 'h';
            ++i;
        } else if (c == 'f' && IsVowel(next)) {
            out += "hu";  // fa is ﾌｱ as the directory writes it
            ++i;
        } else if (c == 'w' && (next == 'o' || next == 'i' || next == 'e')) {
            if (next != 'o') {
                out += 'u';
            }
            ++i;
        } else if (c == 'h' && !out.empty() && out.back() == 'o' && !IsVowel(next)) {
            ++i;  // oh is a long o: Chuoh, Ohno
        } else {
            out += c;
            ++i;
        }
    }
}

// The folds both sides share, in place: a consonant's i before y and a, u or o goes (kiyo is
// kyo), runs of n are one n, and a vowel after the same vowel, u after o and i after e go. With
// starts (one flag a letter, for where a kana begins), a letter that goes hands its flag on to
// the one it folds into.
void Fold(std::string& s, std::string* starts = nullptr) {
    std::size_t o = 0;
    const std::size_t n = s.size();
    const auto drop = [&](std::size_t i) {
        if (starts != nullptr && o > 0 && (*starts)[i] != 0) {
            (*starts)[o - 1] = 1;
        }
    };
    for (std::size_t i = 0; i < n; ++i) {
        const char c = s[i];
        if (c == 'i' && o > 0 && IsConsonant(s[o - 1]) && s[o - 1] != 'y' && i + 2 < n &&
            s[i + 1] == 'y' && (s[i + 2] == 'a' || s[i + 2] == 'u' || s[i + 2] == 'o')) {
            continue;
        }
        if (c == 'n' && o > 0 && s[o - 1] == 'n') {
            drop(i);
            continue;
        }
        if (IsVowel(c) && o > 0) {
            const char p = s[o - 1];
            if (p == c || (p == 'o' && c == 'u') || (p == 'e' && c == 'i')) {
                drop(i);
                continue;
            }
        }
        if (starts != nullptr) {
            (*starts)[o] = (*starts)[i];
        }
        s[o++] = c;
    }
    s.resize(o);
    if (starts != nullptr) {
        starts->resize(o);
    }
}

// Appends the not yet folded romaji of half-width kana text; ASCII letters and digits as Latin.
void AppendKanaRomaji(std::string_view cp932, std::string& out, std::string* starts = nullptr) {
    std::string latin;
    // Every letter of Latin letters may start a reading; of a kana's romaji, its first.
    const auto mark = [&](std::size_t from, bool all) {
        if (starts != nullptr) {
            for (std::size_t k = from; k < out.size(); ++k) {
                starts->push_back(all || k == from ? 1 : 0);
            }
        }
    };
    const auto flushLatin = [&] {
        if (!latin.empty()) {
            const std::size_t from = out.size();
            AppendLatinRomaji(latin, out);
            mark(from, true);
            latin.clear();
        }
    };
    for (std::size_t i = 0; i < cp932.size(); ++i) {
        const auto b = static_cast<unsigned char>(cp932[i]);
        if (b < 0x80) {
            const char c = static_cast<char>(std::tolower(b));
            if (IsLetter(c) || (c >= '0' && c <= '9')) {
                latin += c;
            }
            continue;
        }
        flushLatin();
        const auto markKana = [&](std::size_t from) { mark(from, false); };
        if (IsCp932LeadByte(b)) {
            ++i;  // a double-byte character has no reading here
            continue;
        }
        if (b < FirstKana || b > LastKana) {
            continue;
        }
        if (i + 1 < cp932.size()) {
            const auto mark = static_cast<unsigned char>(cp932[i + 1]);
            if (mark == VoicedMark || mark == SemiVoicedMark) {
                const std::string_view marked = MarkedRomaji(b, mark);
                if (!marked.empty()) {
                    const std::size_t from = out.size();
                    out += marked;
                    markKana(from);
                    ++i;
                    continue;
                }
            }
        }
        const std::size_t from = out.size();
        out += KanaRomaji[b - FirstKana];
        markKana(from);
    }
    flushLatin();
}

// Lowercase letters and digits of ascii, everything else left out.
std::string LettersOf(std::string_view ascii) {
    std::string letters;
    for (const char c : ascii) {
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (IsLetter(lower) || (lower >= '0' && lower <= '9')) {
            letters += lower;
        }
    }
    return letters;
}

// How the directory's kana spell out each Latin letter (ｴｲ, ﾋﾞ-, ｼ- …), as romaji.
constexpr std::string_view LetterNames[] = {
    "ei",   "bi",  "si",  "dei", "i",        "ehu",   "zi",  "eiti",   "ai",
    "ziei", "ke",  "eru", "emu", "enu",      "o",     "pi",  "kiyu",   "aru",
    "esu",  "tei", "yu",  "bui", "daburiyu", "ekusu", "wai", "zetuto",
};
static_assert(std::size(LetterNames) == 26);

bool IsCapitalsWord(std::string_view word) {
    if (word.size() < 2 || word.size() > 4) {
        return false;
    }
    for (const char c : word) {
        if (c < 'A' || c > 'Z') {
            return false;
        }
    }
    return true;
}

}  // namespace

void KanaReadingStarts(std::string_view cp932, std::string& key, std::string& starts) {
    key.clear();
    starts.clear();
    AppendKanaRomaji(cp932, key, &starts);
    Fold(key, &starts);
}

void KanaReadingKeyInto(std::string_view cp932, std::string& out) {
    out.clear();
    AppendKanaRomaji(cp932, out);
    Fold(out);
}

std::string KanaReadingKey(std::string_view cp932) {
    std::string key;
    KanaReadingKeyInto(cp932, key);
    return key;
}

std::string LatinReadingKey(std::string_view ascii) {
    std::string key;
    AppendLatinRomaji(LettersOf(ascii), key);
    Fold(key);
    return key;
}

std::string JoinedReadingKey(std::string_view cp932Kana, std::string_view asciiTail) {
    std::string key;
    AppendKanaRomaji(cp932Kana, key);
    AppendLatinRomaji(LettersOf(asciiTail), key);
    Fold(key);
    return key;
}

std::vector<std::string> LatinReadingKeys(std::string_view ascii) {
    // The words, and which of them may be spelt out by their letters.
    std::vector<std::string_view> words;
    for (std::size_t i = 0; i < ascii.size();) {
        const auto isWordChar = [&](std::size_t at) {
            return std::isalnum(static_cast<unsigned char>(ascii[at])) != 0;
        };
        if (!isWordChar(i)) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < ascii.size() && isWordChar(end)) {
            ++end;
        }
        words.push_back(ascii.substr(i, end - i));
        i = end;
    }
    std::vector<std::size_t> spellable;
    for (std::size_t k = 0; k < words.size() && spellable.size() < 3; ++k) {
        if (IsCapitalsWord(words[k])) {
            spellable.push_back(k);
        }
    }
    std::vector<std::string> keys;
    for (unsigned choice = 0; choice < (1U << spellable.size()); ++choice) {
        std::string raw;
        for (std::size_t k = 0, s = 0; k < words.size(); ++k) {
            const bool spelt = s < spellable.size() && spellable[s] == k && (choice >> s++ & 1U);
            if (spelt) {
                for (const char c : words[k]) {
                    raw += LetterNames[c - 'A'];
                }
            } else {
                AppendLatinRomaji(LettersOf(words[k]), raw);
            }
        }
        Fold(raw);
        keys.push_back(std::move(raw));
    }
    return keys;
}

namespace {

constexpr KanaSet LetterBit = KanaSet{1} << 63;

constexpr KanaSet Bit(unsigned char kana) {
    return KanaSet{1} << (kana - FirstKana);
}

std::array<KanaSet, 256> MakeKanaBits() {
    std::array<KanaSet, 256> bits{};
    for (unsigned b = FirstKana; b <= 0xDF; ++b) {
        bits[b] = Bit(static_cast<unsigned char>(b));
    }
    // Small kana as their large ones: ｧｨｩｪｫ, ｬｭｮ, ｯ.
    constexpr std::pair<unsigned char, unsigned char> Small[] = {
        {0xA7, 0xB1}, {0xA8, 0xB2}, {0xA9, 0xB3}, {0xAA, 0xB4}, {0xAB, 0xB5},
        {0xAC, 0xD4}, {0xAD, 0xD5}, {0xAE, 0xD6}, {0xAF, 0xC2},
    };
    for (const auto& [small, large] : Small) {
        bits[small] = Bit(large);
    }
    for (unsigned c = 'A'; c <= 'Z'; ++c) {
        bits[c] = LetterBit;
        bits[c + ('a' - 'A')] = LetterBit;
    }
    return bits;
}

const std::array<KanaSet, 256> KanaBits = MakeKanaBits();

// The kana of the row that starts with consonant c before vowel v (ka is ｶ); 0 where more than
// one kana row or a kana and ﾝ can spell it.
unsigned char KanaOf(char c, char v) {
    constexpr std::string_view Vowels = "aiueo";
    const std::size_t at = Vowels.find(v);
    const auto row = [&](unsigned char first) { return static_cast<unsigned char>(first + at); };
    switch (c) {
        case 'k':
        case 'g':
            return row(0xB6);
        case 's':
            return row(0xBB);
        case 'z':
            return v == 'i' || v == 'u' ? 0 : row(0xBB);  // zi and zu: ｼﾞ or ﾁﾞ, ｽﾞ or ﾂﾞ
        case 't':
            return row(0xC0);
        case 'd':
            return row(0xC0);
        case 'h':
        case 'b':
        case 'p':
            return row(0xCA);
        case 'm':
            return row(0xCF);
        case 'r':
            return row(0xD7);
        case 'y':
            return v == 'a' ? 0xD4 : v == 'u' ? 0xD5 : v == 'o' ? 0xD6 : 0;
        case 'w':
            return v == 'a' ? 0xDC : 0;
        default:
            return 0;
    }
}

KanaSet MarkOf(char c) {
    switch (c) {
        case 'g':
        case 'z':
        case 'd':
        case 'b':
            return Bit(VoicedMark);
        case 'p':
            return Bit(SemiVoicedMark);
        default:
            return 0;
    }
}

}  // namespace

KanaSet KanaIn(std::string_view cp932) {
    KanaSet set = 0;
    for (const char c : cp932) {
        set |= KanaBits[static_cast<unsigned char>(c)];
    }
    return set;
}

KanaSet KanaNeededFor(std::string_view key) {
    KanaSet needed = 0;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        if (!IsLetter(c) || IsVowel(c)) {
            continue;
        }
        // Letters no kana reads as: only a field with Latin letters can hold the key.
        if (c == 'c' || c == 'f' || c == 'j' || c == 'l' || c == 'q' || c == 'x') {
            return ~LetterBit;
        }
        const char next = i + 1 < key.size() ? key[i + 1] : '\0';
        if (c == 'n') {
            if (IsConsonant(next) && next != 'y') {
                needed |= Bit(0xDD);  // ﾝ before a consonant
            }
            continue;
        }
        if (IsVowel(next)) {
            if (const unsigned char kana = KanaOf(c, next)) {
                needed |= Bit(kana);
            }
            needed |= MarkOf(c);
        } else if (next == 'y' && c != 'y' && i + 2 < key.size() &&
                   (key[i + 2] == 'a' || key[i + 2] == 'u' || key[i + 2] == 'o')) {
            // kya is ｷ and ﾔ; zya is ｼﾞ or ﾁﾞ and ﾔ.
            if (c != 'z') {
                if (const unsigned char kana = KanaOf(c, 'i')) {
                    needed |= Bit(kana);
                }
            }
            needed |= MarkOf(c) | Bit(KanaOf('y', key[i + 2]));
        }
    }
    return needed;
}
