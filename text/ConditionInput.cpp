#include "text/ConditionInput.h"

#include <algorithm>
#include <cstddef>

#include "text/Cp932.h"
#include "text/Romaji.h"
#include "text/Utf8.h"

namespace {

// The character that ends utf8, or 0 when it is empty (or ends in bytes that are not UTF-8).
char32_t LastCodePoint(std::string_view utf8) {
    if (utf8.empty()) {
        return 0;
    }
    std::size_t start = utf8.size() - 1;
    while (start > 0 && utf8.size() - start < 4 &&
           (static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80) {
        --start;
    }
    std::size_t at = start;
    const char32_t c = NextCodePoint(utf8, at);
    return c == NotUtf8 || at != utf8.size() ? 0 : c;
}

bool IsUpper(char32_t c) {
    return c >= 'A' && c <= 'Z';
}

bool IsLower(char32_t c) {
    return c >= 'a' && c <= 'z';
}

bool IsKana(char32_t c) {
    return (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC ||
           (c >= 0xFF66 && c <= 0xFF9F);
}

bool IsKanji(char32_t c) {
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF) || c == 0x3005 ||
           c == 0x3006 || c == 0x3007;
}

// Whether c belongs to a word, so that a long ō after it is the second half of a syllable. The
// long-vowel mark does not: what follows it starts afresh.
bool IsWordChar(char32_t c) {
    return IsUpper(c) || IsLower(c) || (IsKana(c) && c != 0x30FC && c != 0xFF70) || IsKanji(c);
}

// A vowel with a macron or a circumflex: its plain letter, as typed in case.
char32_t LongVowel(char32_t c) {
    switch (c) {
        case U'ā':
        case U'â':
            return 'a';
        case U'ī':
        case U'î':
            return 'i';
        case U'ū':
        case U'û':
            return 'u';
        case U'ē':
        case U'ê':
            return 'e';
        case U'ō':
        case U'ô':
            return 'o';
        case U'Ā':
        case U'Â':
            return 'A';
        case U'Ī':
        case U'Î':
            return 'I';
        case U'Ū':
        case U'Û':
            return 'U';
        case U'Ē':
        case U'Ê':
            return 'E';
        case U'Ō':
        case U'Ô':
            return 'O';
        default:
            return 0;
    }
}

// What lengthens a vowel, as the directory writes it: ｰ after a (ｾﾝﾀ-), ｲ after i and e, ｳ after
// u and o (ﾄｳｷﾖｳ), and o after o at the start of a word (ｵｵｻｶ).
char LongVowelTail(char32_t vowel, bool wordStart) {
    switch (vowel | 0x20) {
        case 'a':
            return '-';
        case 'i':
        case 'e':
            return 'i';
        case 'o':
            return wordStart ? 'o' : 'u';
        default:
            return 'u';
    }
}

// Full-width ASCII as ASCII, the ideographic space as a space.
char32_t FoldWidth(char32_t c) {
    if (c >= 0xFF01 && c <= 0xFF5E) {
        return c - 0xFF01 + 0x21;
    }
    return c == 0x3000 ? U' ' : c;
}

// Where a word of Latin letters stands: none, one capital and lowercase letters after it (a name
// as written: Shinjuku), or more than one capital (JR, SHINJUKU).
enum class LatinWord { None, Capitalized, Capitals };

// The Latin word that before ends in.
LatinWord LatinWordAtEnd(std::string_view before) {
    std::size_t start = before.size();
    while (start > 0 && (IsUpper(static_cast<unsigned char>(before[start - 1])) ||
                         IsLower(static_cast<unsigned char>(before[start - 1])))) {
        --start;
    }
    // Lowercase letters before its first capital are romaji that resolved to nothing.
    while (start < before.size() && !IsUpper(static_cast<unsigned char>(before[start]))) {
        ++start;
    }
    std::string_view word = before.substr(start);
    if (word.empty()) {
        return LatinWord::None;
    }
    // A capital after a lowercase letter starts a word of its own (PayPay is two).
    for (std::size_t i = word.size() - 1; i > 0; --i) {
        if (IsUpper(static_cast<unsigned char>(word[i])) &&
            IsLower(static_cast<unsigned char>(word[i - 1]))) {
            word.remove_prefix(i);
            break;
        }
    }
    for (std::size_t i = 1; i < word.size(); ++i) {
        if (IsUpper(static_cast<unsigned char>(word[i]))) {
            return LatinWord::Capitals;
        }
    }
    return LatinWord::Capitalized;
}

// Keeps of utf8 what CP932 can hold; the rest goes to refused, one character at a time.
void KeepCp932Into(std::string_view utf8, EnteredText& into) {
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        const char32_t c = NextCodePoint(utf8, i);
        if (c == NotUtf8) {
            into.refused.push_back(NotUtf8);
            ++i;
            continue;
        }
        if (Cp932Holds(c)) {
            into.text.append(utf8.substr(start, i - start));
        } else {
            into.refused.push_back(c);
        }
    }
}

// Whether c ends a line.
bool IsLineBreak(char32_t c) {
    return c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

bool IsBlank(std::string_view utf8) {
    return TrimSpaces(utf8).empty();
}

// Whether the CP932 character at the start of bytes is a condition space; its length in length.
bool IsCp932Space(std::string_view bytes, std::size_t& length) {
    const auto first = static_cast<unsigned char>(bytes[0]);
    if (IsCp932LeadByte(first) && bytes.size() >= 2) {
        length = 2;
        return first == 0x81 && bytes[1] == '\x40';  // the ideographic space
    }
    length = 1;
    return first == ' ' || (first >= '\t' && first <= '\r');
}

}  // namespace

EnteredText KeepCp932(std::string_view utf8) {
    EnteredText kept;
    KeepCp932Into(utf8, kept);
    return kept;
}

bool IsConditionSpace(char32_t c) {
    return c == ' ' || c == '\t' || IsLineBreak(c) || c == 0xA0 || c == 0x3000;
}

std::string_view TrimSpaces(std::string_view utf8) {
    std::size_t begin = utf8.size();
    std::size_t end = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        const char32_t c = NextCodePoint(utf8, i);
        if (c == NotUtf8) {
            ++i;
        } else if (IsConditionSpace(c)) {
            continue;
        }
        begin = std::min(begin, start);
        end = i;
    }
    return begin < end ? utf8.substr(begin, end - begin) : std::string_view();
}

std::string TrimCondition(std::string_view cp932) {
    std::size_t begin = cp932.size();
    std::size_t end = 0;
    for (std::size_t i = 0; i < cp932.size();) {
        std::size_t length = 0;
        const bool space = IsCp932Space(cp932.substr(i), length);
        if (!space) {
            begin = std::min(begin, i);
            end = i + length;
        }
        i += length;
    }
    return begin < end ? std::string(cp932.substr(begin, end - begin)) : std::string();
}

std::string_view PastedLine(std::string_view utf8, bool* linesDropped) {
    std::string_view line;
    bool found = false;
    bool dropped = false;
    std::size_t lineStart = 0;
    while (lineStart <= utf8.size()) {
        // The line runs to the next line break, or to the end.
        std::size_t lineEnd = utf8.size();
        std::size_t next = utf8.size() + 1;
        for (std::size_t i = lineStart; i < utf8.size();) {
            const std::size_t at = i;
            const char32_t c = NextCodePoint(utf8, i);
            if (c == NotUtf8) {
                ++i;
            } else if (IsLineBreak(c)) {
                lineEnd = at;
                next = i;
                break;
            }
        }
        const std::string_view current = utf8.substr(lineStart, lineEnd - lineStart);
        if (!IsBlank(current)) {
            dropped = found;
            if (!found) {
                line = TrimSpaces(current);
                found = true;
            } else {
                break;
            }
        }
        lineStart = next;
    }
    if (linesDropped) {
        *linesDropped = dropped;
    }
    return line;
}

bool HoldsKanji(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = NextCodePoint(utf8, i);
        if (c == NotUtf8) {
            ++i;
        } else if (IsKanji(c)) {
            return true;
        }
    }
    return false;
}

std::string CodeInput(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        const char32_t c = NextCodePoint(utf8, i);
        if (c == NotUtf8) {
            out += utf8[i++];
        } else if (c >= 0xFF10 && c <= 0xFF19) {
            out += static_cast<char>('0' + (c - 0xFF10));
        } else {
            out.append(utf8.substr(start, i - start));
        }
    }
    return out;
}

EnteredText NameTyping::Type(std::string_view piece, std::string_view before) {
    EnteredText entered = TypePiece(piece, before);
    Record(piece, before, entered.text);
    return entered;
}

void NameTyping::Record(std::string_view piece, std::string_view before,
                        const std::string& entered) {
    if (!m_made || before != *m_made) {
        // Typing starts afresh here: what stands before came otherwise.
        m_made = std::string(before);
        m_letters.clear();
        m_lettersOnly = before.empty();
    }
    *m_made += entered;
    if (const auto letters = LatinSpelling(piece)) {
        m_letters += *letters;
    } else {
        m_lettersOnly = false;
    }
}

EnteredText NameTyping::Enter(std::string_view utf8, std::string_view before, EntryWay way) {
    // Pending letters resolve at the caret first; they are kept in mind already.
    const std::string resolved = Resolve();
    const std::string_view line = way == EntryWay::Pasted ? PastedLine(utf8) : utf8;
    EnteredText entered = EnterText(ConditionKind::Name, utf8, std::string(before) + resolved, way);
    entered.text = resolved + entered.text;
    Record(line, before, entered.text);
    return entered;
}

std::string NameTyping::Spelling(std::string_view boxText) const {
    if (!m_made || !m_lettersOnly || m_letters.empty() ||
        boxText != *m_made + FinishRomaji(m_pending)) {
        return {};
    }
    const bool letter = std::any_of(m_letters.begin(), m_letters.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    return letter ? m_letters : std::string();
}

EnteredText NameTyping::TypePiece(std::string_view piece, std::string_view before) {
    EnteredText entered;
    if (HoldsKanji(piece)) {
        // A written name: its kana and letters stay as written.
        std::string text = Resolve();
        m_last = 0;
        m_word = static_cast<int>(LatinWord::None);
        text.append(piece);
        KeepCp932Into(text, entered);
        return entered;
    }
    std::string out;
    LatinWord word = m_word >= 0 ? static_cast<LatinWord>(m_word) : LatinWordAtEnd(before);
    // Whether what stands before the caret now is part of a word.
    const auto afterWord = [&] {
        return !m_pending.empty() || IsWordChar(LastCodePoint(out.empty() ? before : out));
    };
    const auto romaji = [&](char letter) {
        RomajiSplit split = ConvertRomaji(m_pending + letter);
        out += split.kana;
        m_pending = std::move(split.pending);
    };
    const auto letter = [&](char32_t c) {
        if (IsUpper(c)) {
            out += Resolve();
            // A capital after a lowercase letter starts a word of its own (PayPay is two).
            const bool afterLower = IsLower(LastCodePoint(out.empty() ? before : out));
            word = word == LatinWord::None || afterLower ? LatinWord::Capitalized
                                                         : LatinWord::Capitals;
            out += static_cast<char>(c);
        } else if (word == LatinWord::Capitalized) {
            out += static_cast<char>(c);
        } else {
            word = LatinWord::None;
            romaji(static_cast<char>(c));
        }
    };
    for (std::size_t i = 0; i < piece.size();) {
        const std::size_t start = i;
        char32_t c = NextCodePoint(piece, i);
        const char32_t last = m_last;
        m_last = c;
        if (c == NotUtf8) {
            out += Resolve();
            out += piece[i++];  // refused below
            word = LatinWord::None;
            continue;
        }
        c = FoldWidth(c);
        if (IsUpper(c) || IsLower(c)) {
            letter(c);
        } else if (const char32_t vowel = LongVowel(c)) {
            // An apostrophe parts words (shin'ōsaka) even where it ends a syllable (n').
            const bool wordStart = !afterWord() || last == '\'';
            const char tail = LongVowelTail(vowel, wordStart);
            letter(vowel);
            if (tail == '-') {
                word = LatinWord::None;
                romaji(tail);
            } else if (word != LatinWord::None) {
                out += tail;  // the second half of the vowel belongs to the word
            } else {
                romaji(tail);
            }
        } else if (c == '-' || (c == '\'' && !m_pending.empty())) {
            word = LatinWord::None;
            romaji(static_cast<char>(c));
        } else {
            word = LatinWord::None;
            out += Resolve();
            if (c == 0x30FB || c == 0xFF65 || c == 0x3002 || c == 0xFF61) {
                out += '.';  // the directory's middle dot and full stop
            } else if (c < 0x80) {
                out += static_cast<char>(c);
            } else {
                out += ToNameKana(piece.substr(start, i - start));
            }
        }
    }
    m_word = static_cast<int>(word);
    KeepCp932Into(out, entered);
    return entered;
}

bool NameTyping::Backspace() {
    if (m_pending.empty()) {
        return false;
    }
    m_pending.pop_back();
    if (!m_letters.empty()) {
        m_letters.pop_back();
    }
    return true;
}

std::string NameTyping::Finish() {
    m_last = 0;
    m_word = -1;
    std::string resolved = Resolve();
    if (m_made) {
        *m_made += resolved;
    }
    return resolved;
}

void NameTyping::Discard() {
    m_pending.clear();
    m_last = 0;
    m_word = -1;
    // The program sets the text: nothing typed here stands for it.
    m_made.reset();
}

std::string NameTyping::Resolve() {
    if (m_pending.empty()) {
        return {};
    }
    std::string resolved = FinishRomaji(m_pending);
    m_pending.clear();
    return resolved;
}

EnteredText EnterText(ConditionKind kind, std::string_view utf8, std::string_view before,
                      EntryWay way) {
    bool linesDropped = false;
    const std::string_view line = way == EntryWay::Pasted ? PastedLine(utf8, &linesDropped) : utf8;
    EnteredText entered;
    if (kind == ConditionKind::Code) {
        KeepCp932Into(CodeInput(line), entered);
    } else {
        NameTyping typing;
        entered = typing.Type(line, before);
        entered.text += typing.Finish();
    }
    entered.linesDropped = linesDropped;
    return entered;
}

std::optional<std::string> LatinSpelling(std::string_view utf8) {
    std::string ascii;
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t c = NextCodePoint(utf8, at);
        if (c >= 0xFF01 && c <= 0xFF5E) {
            c = c - 0xFF01 + 0x21;
        } else if (c == 0x3000) {
            c = ' ';
        } else if (const char32_t plain = LongVowel(c); plain != 0) {
            c = plain;
        } else if (c == U'’' || c == U'‘') {
            c = '\'';
        }
        if (c < 0x20 || c >= 0x7F) {
            return std::nullopt;
        }
        ascii += static_cast<char>(c);
    }
    return ascii;
}

std::optional<std::string> CapitalsAsKana(std::string_view cp932) {
    std::string out;
    bool changed = false;
    for (std::size_t i = 0; i < cp932.size();) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(cp932[k]); };
        if (IsCp932LeadByte(byte(i)) && i + 1 < cp932.size()) {
            // A double-byte character, whose trail byte may look like a letter.
            out.append(cp932.substr(i, 2));
            i += 2;
            continue;
        }
        std::size_t end = i;
        bool capital = false;
        while (end < cp932.size() && (IsUpper(byte(end)) || IsLower(byte(end)))) {
            capital = capital || IsUpper(byte(end));
            ++end;
        }
        if (end == i) {
            out += cp932[i++];
            continue;
        }
        const std::string_view word = cp932.substr(i, end - i);
        i = end;
        std::string lower(word);
        for (char& c : lower) {
            c = static_cast<char>(c | 0x20);
        }
        const std::string kana = capital ? FinishRomaji(lower) : std::string();
        // Only a word that reads as romaji to its last letter is a word in romaji.
        bool whole = capital;
        for (const char c : kana) {
            whole = whole && !IsLower(static_cast<unsigned char>(c)) && c != '\'';
        }
        if (whole) {
            out += Utf8ToCp932(kana);
            changed = true;
        } else {
            out.append(word);
        }
    }
    if (!changed) {
        return std::nullopt;
    }
    return out;
}
