/*
 * Takes bank and branch names, in kanji, half-width kana or Latin letters, apart into the name
 * proper and the words round it: company words, kind words such as 銀行 or Shinkin, and branch
 * words. SplitNamesLine cuts one line into a bank and a branch and checks each cut with
 * SplitBankName and SplitBranchName. Both of these first run WithoutCompanyWords, then compare
 * whole words when the text is ASCII alone, and endings as UTF-8 bytes otherwise. Latin words are
 * carried as positions in the text, so that Join can cut a name out with its case and signs. The
 * two splitters stop at the first table entry that fits, so table order is part of the logic.
 */
#include "text/NameWords.h"

#include <array>
#include <cctype>
#include <vector>

namespace {

constexpr std::string_view IdeographicSpace = "\u3000";

// Needs at < s.size(). length is set only when the answer is true: 1 for a space or tab, 3 for the
// ideographic space.
bool IsSpaceAt(std::string_view s, std::size_t at, std::size_t& length) {
    if (s[at] == ' ' || s[at] == '\t') {
        length = 1;
        return true;
    }
    if (s.substr(at).starts_with(IdeographicSpace)) {
        length = IdeographicSpace.size();
        return true;
    }
    return false;
}

// Commas go along with the spaces, because cutting a line at a comma or after a kind word leaves
// them at the ends. They may alternate, so one is taken per round until neither end changes: ",
// Ltd., " ends as "Ltd.". The result is a view into s and lives no longer than its text.
std::string_view Trim(std::string_view s) {
    std::size_t length = 0;
    for (;;) {
        if (!s.empty() && IsSpaceAt(s, 0, length)) {
            s.remove_prefix(length);
        } else if (s.ends_with(' ') || s.ends_with('\t') || s.ends_with(',')) {
            s.remove_suffix(1);
        } else if (s.ends_with(IdeographicSpace)) {
            s.remove_suffix(IdeographicSpace.size());
        } else if (s.starts_with(',')) {
            s.remove_prefix(1);
        } else {
            return s;
        }
    }
}

void EraseAll(std::string& s, std::string_view word) {
    // After an erase the text has closed up, so the search goes on from the same place and finds a
    // second copy standing directly behind the first.
    for (auto at = s.find(word); at != std::string::npos; at = s.find(word, at)) {
        s.erase(at, word.size());
    }
}

// Half-width small kana as large ones, so ｷﾞﾝｺｳ and statement kana with ｮ match alike.
std::string LargeHalfWidthKana(std::string_view s) {
    // U+FF67-U+FF6F (ｧｨｩｪｫｬｭｮｯ) to their large forms.
    constexpr std::array<std::string_view, 9> Large = {"ｱ", "ｲ", "ｳ", "ｴ", "ｵ", "ﾔ", "ﾕ", "ﾖ", "ﾂ"};
    // Kana endings are compared after this conversion, so the tables have to spell them with large
    // kana, as in ｼﾕﾂﾁﾖｳｼﾖ.
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        // Half-width kana are EF BD A7 to EF BD AF.
        if (i + 2 < s.size() && s[i] == '\xEF' && s[i + 1] == '\xBD' &&
            static_cast<unsigned char>(s[i + 2]) >= 0xA7 &&
            static_cast<unsigned char>(s[i + 2]) <= 0xAF) {
            // The third byte gives the index: ｮ is EF BD AE, and AE - A7 = 7 picks ﾖ. Three bytes
            // replace three, so the text keeps its length.
            out += Large[static_cast<unsigned char>(s[i + 2]) - 0xA7];
            i += 3;
        } else {
            out += s[i++];
        }
    }
    return out;
}

// One word of Latin letters (and digits) in a text, where it stands.
struct Word {
    // at and length count bytes in the very text that LatinWords was given; they mean nothing in a
    // trimmed or converted copy of it. lower serves comparison only, and names are cut from the
    // text itself.
    std::size_t at;
    std::size_t length;
    std::string lower;
};

// Any sign but & ends a word, so "Co.,Ltd." gives co and ltd. & counts as a letter, so that a &
// standing alone is a word the phrase "trust & banking" can match, and A&B stays one word.
std::vector<Word> LatinWords(std::string_view s) {
    std::vector<Word> words;
    for (std::size_t i = 0; i < s.size();) {
        const auto isWordChar = [&](std::size_t k) {
            // isalnum may not be given a negative value, hence the unsigned byte; the test against
            // 0x80 keeps the bytes of kana and kanji out whatever the locale says.
            const auto c = static_cast<unsigned char>(s[k]);
            return c < 0x80 && (std::isalnum(c) != 0 || c == '&');
        };
        if (!isWordChar(i)) {
            ++i;
            continue;
        }
        std::size_t end = i;
        std::string lower;
        while (end < s.size() && isWordChar(end)) {
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(s[end])));
            ++end;
        }
        words.push_back({i, end - i, std::move(lower)});
        i = end;
    }
    return words;
}

// One byte outside ASCII is enough, so a mixed name such as JA青葉 is handled by the ending tables
// and not as Latin words.
bool IsNonLatin(std::string_view s) {
    for (const char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return true;
        }
    }
    return false;
}

// Company words in Latin letters, wherever they stand.
bool IsCompanyWord(std::string_view w) {
    // Compared with the whole word in lower case, so "co" does not hit a name that merely begins
    // with those letters.
    constexpr std::string_view Words[] = {"co",
                                          "ltd",
                                          "limited",
                                          "inc",
                                          "corp",
                                          "kk",
                                          "plc",
                                          "kabushiki",
                                          "kaisha",
                                          "gaisha",
                                          "kabushikigaisha",
                                          "kabushikikaisha"};
    for (const std::string_view word : Words) {
        if (w == word) {
            return true;
        }
    }
    return false;
}

// The text from the word first to the word before last as it stands, signs between them kept
// (e-t'i- is romaji for ｴｰﾃｨｰ), and the signs before and after the name where nothing was left out
// there.
std::string Join(std::string_view s, const std::vector<Word>& words, std::size_t first,
                 std::size_t last) {
    // An empty range is an ordinary case ("Head Office" has nothing before it), and words[last -
    // 1] below would be out of range for last = 0.
    if (first >= last) {
        return {};
    }
    // words has had the company words taken out, so only a fresh list of s shows whether its first
    // and last entries really stand at the ends of the text.
    const std::vector<Word> all = LatinWords(s);
    // In "The Aoba Bank Ltd." with only Aoba in range, words were left out on both sides, so the
    // cut runs from byte 4 to byte 8. In e-t'i- nothing was left out, so it runs over the whole
    // text and keeps the last hyphen.
    const std::size_t begin = words[first].at == all.front().at ? 0 : words[first].at;
    const std::size_t end = words[last - 1].at == all.back().at
                                ? s.size()
                                : words[last - 1].at + words[last - 1].length;
    return std::string(Trim(s.substr(begin, end - begin)));
}

bool WordsAt(const std::vector<Word>& words, std::size_t at,
             std::initializer_list<std::string_view> phrase) {
    // Checked before any access, so callers may ask at a position with too few words after it.
    if (at + phrase.size() > words.size()) {
        return false;
    }
    std::size_t k = at;
    for (const std::string_view w : phrase) {
        if (words[k++].lower != w) {
            return false;
        }
    }
    return true;
}

// The array behind an initializer_list lives as long as the table only because the table is
// brace-initialized as an aggregate. A KindPhrase built in a function and copied out would point
// to words that are gone.
struct KindPhrase {
    std::initializer_list<std::string_view> words;
    BankKind kind;
};

// The longest first where one ends another.
const KindPhrase LatinKindEndings[] = {
    {{"trust", "and", "banking"}, BankKind::Trust},
    {{"trust", "&", "banking"}, BankKind::Trust},
    {{"trust", "banking"}, BankKind::Trust},
    {{"trust", "bank"}, BankKind::Trust},
    {{"shintaku", "ginko"}, BankKind::Trust},
    {{"shintaku", "ginkou"}, BankKind::Trust},
    {{"shinkin", "bank"}, BankKind::Shinkin},
    {{"sinkin", "bank"}, BankKind::Shinkin},
    {{"sinyo", "kinko"}, BankKind::Shinkin},
    {{"sinkin"}, BankKind::Shinkin},
    {{"shinyo", "kinko"}, BankKind::Shinkin},
    {{"shinkin"}, BankKind::Shinkin},
    {{"credit", "cooperative"}, BankKind::Shinkumi},
    {{"credit", "union"}, BankKind::Shinkumi},
    {{"shinyo", "kumiai"}, BankKind::Shinkumi},
    {{"shinkumi"}, BankKind::Shinkumi},
    {{"sinkumi"}, BankKind::Shinkumi},
    {{"rokin", "bank"}, BankKind::Rokin},
    {{"labour", "bank"}, BankKind::Rokin},
    {{"labor", "bank"}, BankKind::Rokin},
    {{"rodo", "kinko"}, BankKind::Rokin},
    {{"rokin"}, BankKind::Rokin},
    {{"agricultural", "cooperative"}, BankKind::Nokyo},
    {{"nokyo"}, BankKind::Nokyo},
    {{"fisheries", "cooperative"}, BankKind::Gyokyo},
    {{"gyokyo"}, BankKind::Gyokyo},
    {{"banking", "corporation"}, BankKind::Bank},
    {{"bank"}, BankKind::Bank},
    {{"ginko"}, BankKind::Bank},
    {{"ginkou"}, BankKind::Bank},
};

struct KindWord {
    std::string_view word;
    BankKind kind;
};

// Written and kana endings of a bank's name, the longest first where one ends another.
constexpr KindWord KindEndings[] = {
    {"信託銀行", BankKind::Trust},           {"銀行", BankKind::Bank},
    {"信用金庫", BankKind::Shinkin},         {"信金", BankKind::Shinkin},
    {"信用組合", BankKind::Shinkumi},        {"信組", BankKind::Shinkumi},
    {"労働金庫", BankKind::Rokin},           {"労金", BankKind::Rokin},
    {"農業協同組合", BankKind::Nokyo},       {"農協", BankKind::Nokyo},
    {"漁業協同組合", BankKind::Gyokyo},      {"漁協", BankKind::Gyokyo},
    {"ｼﾝﾀｸｷﾞﾝｺｳ", BankKind::Trust},          {"ｷﾞﾝｺｳ", BankKind::Bank},
    {"ｼﾝﾖｳｷﾝｺ", BankKind::Shinkin},          {"ｼﾝｷﾝ", BankKind::Shinkin},
    {"ｼﾝﾖｳｸﾐｱｲ", BankKind::Shinkumi},        {"ｼﾝｸﾐ", BankKind::Shinkumi},
    {"ﾛｳﾄﾞｳｷﾝｺ", BankKind::Rokin},           {"ﾛｳｷﾝ", BankKind::Rokin},
    {"ﾉｳｷﾞﾖｳｷﾖｳﾄﾞｳｸﾐｱｲ", BankKind::Nokyo},   {"ﾉｳｷﾖｳ", BankKind::Nokyo},
    {"ｷﾞﾖｷﾞﾖｳｷﾖｳﾄﾞｳｸﾐｱｲ", BankKind::Gyokyo}, {"ｷﾞﾖｷﾖｳ", BankKind::Gyokyo},
};

// Prefixes that say the kind: JA and JF as the cooperatives write themselves.
constexpr KindWord KindPrefixes[] = {
    {"ＪＡ", BankKind::Nokyo},  {"JA", BankKind::Nokyo},  {"ja", BankKind::Nokyo},
    {"ＪＦ", BankKind::Gyokyo}, {"JF", BankKind::Gyokyo},
};

// Company words in writing and statement kana, wherever they stand.
constexpr std::string_view CompanyWords[] = {
    "株式会社", "（株）", "(株)", "㈱", "有限会社", "（有）", "(有)", "ｶﾌﾞｼｷｶﾞｲｼﾔ", "(ｶ)",
};

std::string WithoutCompanyWords(std::string_view utf8) {
    std::string s(Trim(utf8));
    for (const std::string_view word : CompanyWords) {
        EraseAll(s, word);
    }
    // A statement writes 株式会社 as ｶ) before the name and (ｶ after it.
    std::string_view t = Trim(s);
    // Looked for at the ends alone: in the middle, ｶ) may just close a bracketed name that ends in
    // ｶ.
    if (t.starts_with("ｶ)")) {
        t.remove_prefix(std::string_view("ｶ)").size());
    }
    if (t.ends_with("(ｶ")) {
        t.remove_suffix(std::string_view("(ｶ").size());
    }
    // t points into the local s, so the result has to be a new string.
    return LargeHalfWidthKana(Trim(t));
}

// Latin company words dropped, and "The" at the start; the rest as it stands. Only for text of
// Latin letters alone.
std::vector<Word> NameWords(std::string_view s) {
    std::vector<Word> words = LatinWords(s);
    std::vector<Word> kept;
    for (std::size_t k = 0; k < words.size(); ++k) {
        // k counts the words of the text before any is dropped, so "the" goes only as its very
        // first word. Every word may be dropped, and callers must be ready for an empty list.
        if (IsCompanyWord(words[k].lower) || (k == 0 && words[k].lower == "the")) {
            continue;
        }
        kept.push_back(std::move(words[k]));
    }
    return kept;
}

BankNameParts SplitLatinBankName(std::string_view s) {
    std::vector<Word> words = NameWords(s);
    // Text of nothing but company words or signs is handed back whole, so the name comes out empty
    // only when the text is.
    if (words.empty()) {
        return {std::string(s), BankKind::None};
    }
    std::size_t first = 0;
    std::size_t last = words.size();
    BankKind kind = BankKind::None;
    // More than two words are asked for, so that a name is left after "bank of". The same holds
    // for "the": with nothing behind it, it is itself the name.
    if (WordsAt(words, 0, {"bank", "of"}) && words.size() > 2) {
        kind = BankKind::Bank;
        first = WordsAt(words, 2, {"the"}) && words.size() > 3 ? 3 : 2;  // Bank of the Ryukyus
    } else if ((words[0].lower == "ja" || words[0].lower == "jf") && words.size() > 1) {
        // This prefix settles the kind, so the endings below are not tried: "JA Aoba Bank" is
        // Nokyo with the name "Aoba Bank".
        kind = words[0].lower == "ja" ? BankKind::Nokyo : BankKind::Gyokyo;
        first = 1;
    }
    if (kind == BankKind::None || kind == BankKind::Bank) {
        for (const KindPhrase& phrase : LatinKindEndings) {
            const std::size_t n = phrase.words.size();
            // Strictly more words than the phrase has, so at least one stays as the name ("Bank"
            // alone keeps its name and has no kind), and last - n cannot fall below first. For
            // "Aoba Trust Bank", "trust bank" matches with n = 2 and last goes from 3 to 1.
            if (last - first > n && WordsAt(words, last - n, phrase.words)) {
                kind = phrase.kind == BankKind::Bank && kind != BankKind::None ? kind : phrase.kind;
                last -= n;
                break;
            }
        }
    }
    return {Join(s, words, first, last), kind};
}

}  // namespace

BankNameParts SplitBankName(std::string_view utf8) {
    const std::string s = WithoutCompanyWords(utf8);
    if (!IsNonLatin(s)) {
        return SplitLatinBankName(s);
    }
    // A view into s that only shrinks from here on; it is copied on return.
    std::string_view name = s;
    BankKind kind = BankKind::None;
    for (const KindWord& prefix : KindPrefixes) {
        if (name.starts_with(prefix.word) && name.size() > prefix.word.size()) {
            const std::string_view rest = name.substr(prefix.word.size());
            // JA before a name, not the letters of a longer word (JAPAN).
            if (!std::isalpha(static_cast<unsigned char>(rest.front()))) {
                kind = prefix.kind;
                name = Trim(rest);
                break;
            }
        }
    }
    for (const KindWord& ending : KindEndings) {
        if (name.ends_with(ending.word) && name.size() > ending.word.size()) {
            // An ending that contradicts the prefix belongs to the name. JA青葉農協 gives 青葉, while
            // JA青葉銀行 stays Nokyo with the name 青葉銀行.
            if (kind == BankKind::None || kind == ending.kind) {
                kind = ending.kind;
                name = Trim(name.substr(0, name.size() - ending.word.size()));
            }
            // Only one ending is ever taken. 青葉信託銀行 loses 信託銀行 and is done, and no shorter entry
            // further down gets to cut what is left.
            break;
        }
    }
    return {std::string(name), kind};
}

BranchNameParts SplitBranchName(std::string_view utf8) {
    const std::string s = WithoutCompanyWords(utf8);
    if (!IsNonLatin(s)) {
        std::vector<Word> words = NameWords(s);
        std::size_t last = words.size();
        // Repeats, so both words of "Shinjuku Sub Branch" go.
        while (last > 0 && (words[last - 1].lower == "branch" || words[last - 1].lower == "br" ||
                            words[last - 1].lower == "shiten" || words[last - 1].lower == "sub")) {
            --last;
        }
        // Nothing but branch or company words, or no words at all: the text itself stands as the
        // name.
        if (last == 0) {
            return {std::string(Trim(s)), {}};
        }
        if (last >= 2 && (WordsAt(words, last - 2, {"head", "office"}) ||
                          WordsAt(words, last - 2, {"main", "office"}))) {
            // An English head office is put as honten: "Shinjuku Head Office" gives "Shinjuku
            // honten" with "Shinjuku" as the shorter form, and "Head Office" alone gives "honten"
            // with an empty one.
            std::string shorter = Join(s, words, 0, last - 2);
            return {shorter.empty() ? "honten" : shorter + " honten", shorter};
        }
        if (last >= 2 && (WordsAt(words, last - 2, {"sales", "department"}) ||
                          WordsAt(words, last - 2, {"business", "department"}))) {
            // The department may be part of the branch's name, so it stays in the first form and
            // is missing only from the second: "Shinjuku Sales Department" and "Shinjuku".
            return {Join(s, words, 0, last), Join(s, words, 0, last - 2)};
        }
        if (words[last - 1].lower == "eigyobu" || words[last - 1].lower == "eigyoubu") {
            return {Join(s, words, 0, last), Join(s, words, 0, last - 1)};
        }
        return {Join(s, words, 0, last), {}};
    }
    std::string_view name = s;
    // Drops ending from name unless it is all of it, and tells whether it did, so the chain below
    // stops at the first one dropped.
    const auto drop = [&](std::string_view ending) {
        if (name.ends_with(ending) && name.size() > ending.size()) {
            name = Trim(name.substr(0, name.size() - ending.size()));
            return true;
        }
        return false;
    };
    // A bare 店 goes only when no longer ending went before it: 新宿支店 and 新宿店 both become 新宿. 本店 is
    // spared, since it would be left as 本.
    if (!drop("支店") && !drop("ｼﾃﾝ") && !drop("ｼﾕﾂﾁﾖｳｼﾖ") && !name.ends_with("本店")) {
        drop("店");
    }
    // As with the Latin departments, the full form keeps 営業部 and the shorter one lacks it: 新宿営業部
    // and 新宿.
    BranchNameParts parts{std::string(name), {}};
    for (const std::string_view ending :
         {std::string_view("営業部"), std::string_view("ｴｲｷﾞﾖｳﾌﾞ")}) {
        if (name.ends_with(ending) && name.size() > ending.size()) {
            parts.shorter = std::string(Trim(name.substr(0, name.size() - ending.size())));
        }
    }
    return parts;
}

namespace {

// Where a kind word ends in line with more than company words before it, or npos.
std::size_t KindWordEnd(std::string_view line) {
    const std::vector<Word> words = LatinWords(line);
    for (std::size_t k = 0; k < words.size(); ++k) {
        for (const KindPhrase& phrase : LatinKindEndings) {
            // Here the order matters for phrases that begin alike as well: "shinkin bank" has to
            // be tried before "shinkin", or Bank would be left to the branch.
            if (!WordsAt(words, k, phrase.words)) {
                continue;
            }
            const std::size_t n = phrase.words.size();
            // "Bank of Yokohama" says its kind before its name.
            if (WordsAt(words, k, {"bank", "of"}) || k == 0) {
                // Leaves the phrases only; the search goes on with the next word.
                break;
            }
            // Company words right behind the kind belong to the bank. In "Aoba Bank Ltd Shinjuku
            // Branch" end moves from word 2 to word 3, and the result is 13, the byte after Ltd.
            std::size_t end = k + n;
            while (end < words.size() && IsCompanyWord(words[end].lower)) {
                ++end;
            }
            const Word& last = words[end - 1];
            return last.at + last.length;
        }
    }
    std::size_t best = std::string_view::npos;
    for (const KindWord& kind : KindEndings) {
        for (auto at = line.find(kind.word); at != std::string_view::npos;
             at = line.find(kind.word, at + 1)) {
            const std::size_t end = at + kind.word.size();
            // Not a kind word that starts the name (信金中央金庫), nor one inside a longer one.
            if (!Trim(WithoutCompanyWords(line.substr(0, at))).empty() && end < best) {
                // The earliest end wins, so a kind word inside the branch's name cannot pull the
                // cut to the right.
                best = end;
            }
            break;
        }
    }
    // The federations' names go on after their kind (信用漁業協同組合連合会), and some names end
    // in a word that is no kind (信連, 中央金庫).
    if (best != std::string_view::npos && line.substr(best).starts_with("連合会")) {
        best += std::string_view("連合会").size();
    }
    for (const std::string_view ending : {"信連", "信漁連", "中央金庫", "連合会"}) {
        const auto at = line.find(ending);
        // at > 0 asks for a name before the word. In 信金中央金庫本店 the leading 信金 was passed over
        // above, and 中央金庫, found at byte 6, sets the end at byte 18.
        if (at != std::string_view::npos && at > 0 && at + ending.size() < best) {
            best = at + ending.size();
        }
    }
    return best;
}

bool EndsWithBranchWord(std::string_view part) {
    // Converted here as well, so the function does not depend on its caller having done it.
    const std::string s = LargeHalfWidthKana(Trim(part));
    if (!IsNonLatin(s)) {
        const std::vector<Word> words = LatinWords(s);
        return !words.empty() && (words.back().lower == "branch" || words.back().lower == "br" ||
                                  words.back().lower == "office" || words.back().lower == "shiten");
    }
    return s.ends_with("店") || s.ends_with("ｼﾃﾝ") || s.ends_with("出張所") ||
           s.ends_with("営業部") || s.ends_with("ｼﾕﾂﾁﾖｳｼﾖ");
}

}  // namespace

std::optional<NamesLine> SplitNamesLine(std::string_view utf8) {
    // Converted once for the whole line, so the names handed back carry large kana too. line and
    // all the cuts below are views into this string.
    const std::string normalized = LargeHalfWidthKana(Trim(utf8));
    const std::string_view line = normalized;
    // Every cut passes through here. It is refused when either side is empty or has no name in it,
    // and the next way of cutting is then tried: commas first, then the end of a kind word, then a
    // space.
    const auto made = [](std::string_view bank,
                         std::string_view branch) -> std::optional<NamesLine> {
        bank = Trim(bank);
        branch = Trim(branch);
        if (bank.empty() || branch.empty() || SplitBranchName(branch).core.empty() ||
            SplitBankName(bank).core.empty()) {
            return std::nullopt;
        }
        return NamesLine{std::string(bank), std::string(branch)};
    };
    for (const std::string_view comma : {",", "、", "，"}) {
        const auto at = line.find(comma);
        if (at == std::string_view::npos) {
            continue;
        }
        // "Mizuho Bank, Ltd., Shinjuku Branch": company words after a comma belong to the bank.
        std::size_t end = at + comma.size();
        // Steps over one piece per round, and only when that piece is a single company word with a
        // further comma behind it. In "Aoba Bank, Ltd., Shinjuku Branch" end moves from 10 to 16,
        // so the bank is "Aoba Bank, Ltd.".
        for (;;) {
            const std::vector<Word> after = LatinWords(line.substr(end));
            const std::size_t next = line.find(comma, end);
            if (after.empty() || !IsCompanyWord(after.front().lower) ||
                next == std::string_view::npos ||
                LatinWords(line.substr(end, next - end)).size() != 1) {
                break;
            }
            end = next + comma.size();
        }
        // When pieces were stepped over, the bank ends before the last comma passed; otherwise it
        // ends at the first one.
        const std::size_t bankEnd = end == at + comma.size() ? at : end - comma.size();
        if (auto split = made(line.substr(0, bankEnd), line.substr(end))) {
            return split;
        }
    }
    // Needs no space between the names: 青葉銀行新宿支店 is cut after 銀行. A line that ends with its kind
    // word leaves the branch empty and is refused by made.
    if (const std::size_t end = KindWordEnd(line); end != std::string_view::npos) {
        if (auto split = made(line.substr(0, end), line.substr(end))) {
            return split;
        }
    }
    // Before a last part that ends in a branch word: after the last space, and in Latin letters
    // with the name before "Branch" or "Head Office".
    if (!EndsWithBranchWord(line)) {
        return std::nullopt;
    }
    std::vector<std::size_t> gaps;
    // Going byte by byte through other characters is sound: the ideographic space begins with E3,
    // a lead byte that UTF-8 does not use inside a character. The minimum of 1 keeps the loop
    // moving where there is no space.
    for (std::size_t i = 0, length = 0; i < line.size(); i += std::max<std::size_t>(length, 1)) {
        length = 0;
        if (IsSpaceAt(line, i, length)) {
            gaps.push_back(i);
        }
    }
    if (gaps.empty()) {
        return std::nullopt;
    }
    std::size_t gap = gaps.back();
    if (!IsNonLatin(line)) {
        const std::vector<Word> tail = LatinWords(line.substr(gap));
        const std::vector<Word> words = LatinWords(line);
        const std::size_t n = words.size();
        const bool officeWords = n >= 2 && (WordsAt(words, n - 2, {"head", "office"}) ||
                                            WordsAt(words, n - 2, {"main", "office"}));
        // Counts the gaps to go back from the end. "Aoba Shinjuku Branch" has only Branch after
        // its last gap, so the second gap from the end is taken, giving "Aoba" and "Shinjuku
        // Branch". A last part with more words in it, such as "Shinjuku-Branch", already holds the
        // name.
        std::size_t tailWords = tail.size() == 1 ? 2 : 1;  // Shinjuku Branch
        if (officeWords) {
            tailWords = 2;
        }
        // No word before the branch's name is left for the bank: one name only.
        if (gaps.size() < tailWords) {
            // "Shinjuku Branch" has one gap where two are needed.
            return std::nullopt;
        }
        gap = gaps[gaps.size() - tailWords];
    }
    return made(line.substr(0, gap), line.substr(gap));
}

namespace {

// The ending each kind's names carry in the directory, written, in kana and read in Latin letters.
struct KindEnding {
    BankKind kind;
    std::string_view written;
    std::string_view kana;
    std::string_view latin;
};

constexpr KindEnding DirectoryEndings[] = {
    {BankKind::Trust, "信託", "ｼﾝﾀｸ", "shintaku"},
    {BankKind::Shinkin, "信金", "ｼﾝｷﾝ", "shinkin"},
    {BankKind::Shinkumi, "信組", "ｼﾝｸﾐ", "shinkumi"},
    {BankKind::Rokin, "労金", "ﾛｳｷﾝ", "rokin"},
    {BankKind::Nokyo, "農協", "ﾉｳｷﾖｳ", "nokyo"},
    {BankKind::Gyokyo, "漁協", "ｷﾞﾖｷﾖｳ", "gyokyo"},
};

// Null for the kinds without an entry, Bank and None among them; the three functions below turn
// that into an empty view.
const KindEnding* EndingOf(BankKind kind) {
    for (const KindEnding& ending : DirectoryEndings) {
        if (ending.kind == kind) {
            return &ending;
        }
    }
    return nullptr;
}

}  // namespace

// The view is of a string literal in the table, so it stays valid for the whole run, as do those
// of the next two functions.
std::string_view WrittenKindEnding(BankKind kind) {
    const KindEnding* ending = EndingOf(kind);
    return ending ? ending->written : std::string_view();
}

std::string_view KanaKindEnding(BankKind kind) {
    const KindEnding* ending = EndingOf(kind);
    return ending ? ending->kana : std::string_view();
}

std::string_view LatinKindEnding(BankKind kind) {
    const KindEnding* ending = EndingOf(kind);
    return ending ? ending->latin : std::string_view();
}
