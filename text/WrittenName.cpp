#include "text/WrittenName.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "text/ByteSearch.h"
#include "text/Cp932.h"
#include "text/Cp932Tables.h"
#include "text/Utf8.h"

namespace {

// The pairs are the old and variant forms the directory writes (國 in 北國, 縣 in 埼玉縣信金, 嶋 in
// 鹿嶋 …), each with the form a person types for it. Where the directory writes both forms of one
// character (諫早 and 諌早, 籠原 and 篭原), either finds both. 髙 and 﨑, which the directory does
// not use, come with names copied from elsewhere so often that they are here too.
constexpr KanjiVariant Variants[] = {
    // Old forms.
    {"國", "国"},
    {"縣", "県"},
    {"櫻", "桜"},
    {"條", "条"},
    {"螢", "蛍"},
    {"鐵", "鉄"},
    {"遙", "遥"},
    {"效", "効"},
    {"挾", "挟"},
    {"龍", "竜"},
    {"瀧", "滝"},
    {"曾", "曽"},
    // Variant forms.
    {"檜", "桧"},
    {"篭", "籠"},
    {"藪", "薮"},
    {"竈", "竃"},
    {"鰺", "鯵"},
    {"鴬", "鶯"},
    {"渕", "淵"},
    {"壺", "壷"},
    {"頸", "頚"},
    {"諌", "諫"},
    {"蘂", "蕊"},
    {"嶋", "島"},
    {"冨", "富"},
    {"舘", "館"},
    {"峯", "峰"},
    {"埜", "野"},
    {"栢", "柏"},
    {"碕", "崎"},
    {"﨑", "崎"},
    {"髙", "高"},
    // Name variants that place and bank names are written with, from the old forms the Joyo
    // kanji table lists beside its common ones and the variants of family and place names that
    // the family register's characters allow: 濱 and 濵 for 浜, 澤 for 沢, 邊 and 邉 for 辺, 齋,
    // 齊 and 斉 for 斎, and 之 for the の of 丸の内 (丸之内).
    {"濱", "浜"},
    {"濵", "浜"},
    {"澤", "沢"},
    {"邊", "辺"},
    {"邉", "辺"},
    {"齋", "斎"},
    {"齊", "斎"},
    {"斉", "斎"},
    {"之", "の"},
    {"廣", "広"},
    {"榮", "栄"},
    {"惠", "恵"},
    {"眞", "真"},
    {"淺", "浅"},
    {"瀨", "瀬"},
    {"實", "実"},
    {"壽", "寿"},
    {"龜", "亀"},
    {"寶", "宝"},
    {"彌", "弥"},
    {"萬", "万"},
    {"驛", "駅"},
    {"藏", "蔵"},
    {"豐", "豊"},
    {"圓", "円"},
    {"會", "会"},
    {"關", "関"},
    {"德", "徳"},
    {"槇", "槙"},
    {"嵜", "崎"},
    {"嶌", "島"},
    {"桒", "桑"},
    {"莊", "荘"},
    {"邨", "村"},
    {"來", "来"},
    {"堯", "尭"},
};

// What a folded element is when there is none left.
constexpr char32_t NoElement = 0xFFFFFFFF;
// The one mark that カ, ケ and ガ become between two kanji: a noncharacter, so no text holds it.
constexpr char32_t KeMark = 0xFFFE;

constexpr char32_t VoicedMark = 0x309B;      // ゛
constexpr char32_t SemiVoicedMark = 0x309C;  // ゜

// The full-width forms of the half-width katakana U+FF61 to U+FF9F, in code point order.
constexpr char16_t HalfWidthKatakana[] = {
    0x3002, 0x300C, 0x300D,     0x3001,         0x30FB, 0x30F2,  // ｡｢｣､･ｦ
    0x30A1, 0x30A3, 0x30A5,     0x30A7,         0x30A9, 0x30E3,
    0x30E5, 0x30E7, 0x30C3,                              // ｧｨｩｪｫｬｭｮｯ
    0x30FC,                                              // ｰ
    0x30A2, 0x30A4, 0x30A6,     0x30A8,         0x30AA,  // ｱｲｳｴｵ
    0x30AB, 0x30AD, 0x30AF,     0x30B1,         0x30B3,  // ｶｷｸｹｺ
    0x30B5, 0x30B7, 0x30B9,     0x30BB,         0x30BD,  // ｻｼｽｾｿ
    0x30BF, 0x30C1, 0x30C4,     0x30C6,         0x30C8,  // ﾀﾁﾂﾃﾄ
    0x30CA, 0x30CB, 0x30CC,     0x30CD,         0x30CE,  // ﾅﾆﾇﾈﾉ
    0x30CF, 0x30D2, 0x30D5,     0x30D8,         0x30DB,  // ﾊﾋﾌﾍﾎ
    0x30DE, 0x30DF, 0x30E0,     0x30E1,         0x30E2,  // ﾏﾐﾑﾒﾓ
    0x30E4, 0x30E6, 0x30E8,                              // ﾔﾕﾖ
    0x30E9, 0x30EA, 0x30EB,     0x30EC,         0x30ED,  // ﾗﾘﾙﾚﾛ
    0x30EF, 0x30F3, VoicedMark, SemiVoicedMark,          // ﾜﾝﾞﾟ
};
static_assert(std::size(HalfWidthKatakana) == 0xFF9F - 0xFF61 + 1);

bool IsKanji(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x3005 && c <= 0x3007);  // 々 〆 〇
}

bool IsKana(char32_t c) {
    return c >= 0x3041 && c <= 0x30FF;
}

// カ, ケ and ガ, which stand for ヵ, ヶ, か, け and が too once small and hiragana are folded.
bool IsKeKana(char32_t c) {
    return c == 0x30AB || c == 0x30B1 || c == 0x30AC;
}

char32_t DecodeUtf8(const Cp932Utf8Char& packed) {
    const std::string_view bytes(packed.bytes, packed.length);
    std::size_t at = 0;
    return bytes.empty() ? NoElement : NextCodePoint(bytes, at);
}

// The kana after folding that a following ゛ or ゜ joins with, and what they become; NoElement
// when it does not join.
char32_t Voiced(char32_t c, char32_t mark) {
    const bool semi = mark == SemiVoicedMark;
    // ハ ヒ フ ヘ ホ take both marks.
    if (c >= 0x30CF && c <= 0x30DB && (c - 0x30CF) % 3 == 0) {
        return c + (semi ? 2 : 1);
    }
    if (semi) {
        return NoElement;
    }
    // カ to チ at every other place, then ツ テ ト.
    if ((c >= 0x30AB && c <= 0x30C1 && (c - 0x30AB) % 2 == 0) || c == 0x30C4 || c == 0x30C6 ||
        c == 0x30C8) {
        return c + 1;
    }
    switch (c) {
        case 0x30A6:  // ウ
            return 0x30F4;
        case 0x30EF:  // ワ ヰ ヱ ヲ
        case 0x30F0:
        case 0x30F1:
        case 0x30F2:
            return c + 8;
        default:
            return NoElement;
    }
}

// One character in comparison form, apart from variant kanji, joining marks and the mark between
// kanji.
char32_t FoldCodePoint(char32_t c) {
    if (c >= 0xFF01 && c <= 0xFF5E) {
        return c - 0xFF01 + 0x21;
    }
    if (c == 0x3000) {
        return ' ';
    }
    if (c >= 0xFF61 && c <= 0xFF9F) {
        c = HalfWidthKatakana[c - 0xFF61];
    }
    if ((c >= 0x3041 && c <= 0x3096) || c == 0x309D || c == 0x309E) {
        c += 0x60;
    }
    switch (c) {
        case 0x30A1:  // ァ ィ ゥ ェ ォ
        case 0x30A3:
        case 0x30A5:
        case 0x30A7:
        case 0x30A9:
        case 0x30C3:  // ッ
        case 0x30E3:  // ャ ュ ョ
        case 0x30E5:
        case 0x30E7:
        case 0x30EE:  // ヮ
            return c + 1;
        case 0x30F5:  // ヵ
            return 0x30AB;
        case 0x30F6:  // ヶ
            return 0x30B1;
        default:
            break;
    }
    return c;
}

// Every CP932 character folded, made on the first written search, and how many characters fold
// to each code point.
struct FoldTables {
    std::array<char16_t, 256> single;
    std::array<char16_t, 0x10000> pair;  // 0 for a pair that is no character
    std::array<std::uint8_t, 0x10000> formCount;
};

std::unique_ptr<FoldTables> MakeFoldTables() {
    auto tables = std::make_unique<FoldTables>();
    // Variant kanji to their common forms, by code point.
    std::vector<char16_t> common(0x10000);
    for (unsigned c = 0; c < 0x10000; ++c) {
        common[c] = static_cast<char16_t>(c);
    }
    for (const KanjiVariant& pair : Variants) {
        std::size_t at = 0;
        const char32_t variant = NextCodePoint(pair.variant, at);
        at = 0;
        common[variant] = static_cast<char16_t>(FoldCodePoint(NextCodePoint(pair.common, at)));
    }
    const auto fold = [&](char32_t c) { return common[FoldCodePoint(c) & 0xFFFF]; };
    tables->formCount.fill(0);
    const auto count = [&](char16_t folded) {
        auto& n = tables->formCount[folded];
        n = static_cast<std::uint8_t>(std::min(n + 1, 255));
    };
    for (unsigned byte = 0; byte < 256; ++byte) {
        const char32_t c = DecodeUtf8(Cp932Tables.single[byte]);
        tables->single[byte] = fold(c);
        if (!IsCp932LeadByte(static_cast<unsigned char>(byte))) {
            count(tables->single[byte]);
        }
    }
    for (unsigned code = 0; code < 0x10000; ++code) {
        const Cp932Utf8Char& packed = Cp932Tables.pair[code];
        const bool character = packed.length != 0 && IsCp932LeadByte(code >> 8);
        tables->pair[code] = character ? fold(DecodeUtf8(packed)) : char16_t{0};
        if (character) {
            count(tables->pair[code]);
        }
    }
    return tables;
}

const FoldTables& Tables() {
    static const std::unique_ptr<FoldTables> tables = MakeFoldTables();
    return *tables;
}

// Reads CP932 text as folded elements: one character each, a ゛ or ゜ joined to the kana before
// it where they make one.
class ElementReader {
public:
    explicit ElementReader(std::string_view cp932)
        : m_tables(Tables()),
          m_at(reinterpret_cast<const unsigned char*>(cp932.data())),
          m_end(m_at + cp932.size()) {}

    char32_t Next() {
        if (m_at == m_end) {
            return NoElement;
        }
        const char32_t c = Take();
        if (m_at != m_end && IsKana(c)) {
            const unsigned char* mark = m_at;
            const char32_t next = Take();
            const char32_t joined =
                next == VoicedMark || next == SemiVoicedMark ? Voiced(c, next) : NoElement;
            if (joined != NoElement) {
                return joined;
            }
            m_at = mark;
        }
        return c;
    }

private:
    char32_t Take() {
        if (IsCp932LeadByte(*m_at) && m_end - m_at >= 2) {
            const char16_t folded = m_tables.pair[static_cast<unsigned>(m_at[0]) << 8 | m_at[1]];
            if (folded != 0) {
                m_at += 2;
                return folded;
            }
        }
        return m_tables.single[*m_at++];
    }

    const FoldTables& m_tables;
    const unsigned char* m_at;
    const unsigned char* m_end;
};

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void FoldInto(std::string_view cp932, std::string& out, bool dropSpaces = false) {
    out.clear();
    ElementReader reader(cp932);
    bool afterKanji = false;
    const auto nextElement = [&] {
        char32_t c = reader.Next();
        while (dropSpaces && c == ' ') {
            c = reader.Next();
        }
        return c;
    };
    for (char32_t c = nextElement(); c != NoElement;) {
        const char32_t next = nextElement();
        AppendUtf8(out,
                   afterKanji && IsKeKana(c) && next != NoElement && IsKanji(next) ? KeMark : c);
        afterKanji = IsKanji(c);
        c = next;
    }
}

std::u32string Elements(std::string_view cp932) {
    std::u32string elements;
    ElementReader reader(cp932);
    for (char32_t c = reader.Next(); c != NoElement; c = reader.Next()) {
        if (c != ' ') {
            elements += c;
        }
    }
    return elements;
}

std::u32string FromUtf8(std::string_view utf8) {
    std::u32string text;
    for (std::size_t at = 0; at < utf8.size();) {
        text += NextCodePoint(utf8, at);
    }
    return text;
}

// The condition's name endings: dropped at the end, or long forms made short anywhere.
void ApplyNameRules(std::u32string& elements, WrittenNameKind kind) {
    const auto dropEnding = [&](std::string_view ending) {
        const std::u32string tail = FromUtf8(ending);
        // A condition that is nothing but the ending stays as it is.
        if (elements.size() > tail.size() && elements.ends_with(tail)) {
            elements.resize(elements.size() - tail.size());
        }
    };
    if (kind == WrittenNameKind::Branch) {
        dropEnding("支店");
        return;
    }
    dropEnding("銀行");
    // The longest first: 信用農業協同組合連合会 holds 農業協同組合.
    constexpr std::pair<std::string_view, std::string_view> ShortForms[] = {
        {"信用農業協同組合連合会", "信連"},
        {"信用漁業協同組合連合会", "信漁連"},
        {"漁業協同組合連合会", "漁連"},
        {"商工組合中央金庫", "商工中金"},
        {"農林中央金庫", "農林中金"},
        {"農業協同組合", "農協"},
        {"信用金庫", "信金"},
        {"信用組合", "信組"},
        {"労働金庫", "労金"},
    };
    for (const auto& [longForm, shortForm] : ShortForms) {
        const std::u32string from = FromUtf8(longForm);
        const std::u32string to = FromUtf8(shortForm);
        for (auto at = elements.find(from); at != elements.npos; at = elements.find(from, at)) {
            elements.replace(at, from.size(), to);
            at += to.size();
        }
    }
}

}  // namespace

bool IsWrittenName(std::string_view cp932) {
    for (std::size_t i = 0; i + 1 < cp932.size(); ++i) {
        const auto lead = static_cast<unsigned char>(cp932[i]);
        if (IsCp932LeadByte(lead)) {
            const auto trail = static_cast<unsigned char>(cp932[i + 1]);
            if (Cp932Tables.pair[static_cast<unsigned>(lead) << 8 | trail].length != 0) {
                return true;
            }
            // A lead byte without its trail is one byte that starts no character.
        }
    }
    return false;
}

std::span<const KanjiVariant> KanjiVariants() {
    return Variants;
}

std::string WrittenComparisonForm(std::string_view cp932) {
    std::string out;
    FoldInto(cp932, out);
    return out;
}

WrittenCondition::WrittenCondition(std::string_view cp932, WrittenNameKind kind, bool whole)
    : m_whole(whole) {
    std::u32string elements = Elements(cp932);
    ApplyNameRules(elements, kind);

    // Where a カ, ケ or ガ stands: between two kanji it is the mark; at an edge, with a kanji or
    // the other edge on its far side, it may be either.
    enum class Ke { No, Mark, Either };
    std::vector<Ke> ke(elements.size(), Ke::No);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (!IsKeKana(elements[i])) {
            continue;
        }
        const bool leftEdge = i == 0;
        const bool rightEdge = i + 1 == elements.size();
        const bool leftKanji = !leftEdge && IsKanji(elements[i - 1]);
        const bool rightKanji = !rightEdge && IsKanji(elements[i + 1]);
        if (leftKanji && rightKanji) {
            ke[i] = Ke::Mark;
        } else if ((leftEdge || leftKanji) && (rightEdge || rightKanji)) {
            ke[i] = Ke::Either;
        }
    }
    std::vector<std::size_t> either;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (ke[i] == Ke::Either) {
            either.push_back(i);
        }
    }
    // At most two places, the two edges, so at most four forms.
    for (unsigned choice = 0; choice < (1U << either.size()); ++choice) {
        std::string form;
        for (std::size_t i = 0, e = 0; i < elements.size(); ++i) {
            bool mark = ke[i] == Ke::Mark;
            if (ke[i] == Ke::Either) {
                mark = (choice >> e++ & 1U) != 0;
            }
            AppendUtf8(form, mark ? KeMark : elements[i]);
        }
        m_forms.push_back(std::move(form));
    }

    // Anchors. A character that only one CP932 byte pair folds to is written so in every field
    // that holds the condition, and so is a run of them: the longest run is the anchor.
    const FoldTables& tables = Tables();
    const auto usable = [&](std::size_t i) {
        const char32_t c = elements[i];
        return ke[i] == Ke::No && !IsKana(c) && c < 0x10000;
    };
    const auto single = [&](std::size_t i) {
        if (!usable(i) || tables.formCount[elements[i]] != 1) {
            return false;
        }
        const std::uint16_t bytes = Cp932Tables.encode[elements[i]];
        return bytes != NoCp932 && bytes > 0xFF && tables.pair[bytes] == elements[i];
    };
    std::size_t bestStart = 0;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < elements.size();) {
        if (!single(i)) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < elements.size() && single(end)) {
            ++end;
        }
        if (end - i > bestLength) {
            bestStart = i;
            bestLength = end - i;
        }
        i = end;
    }
    if (bestLength > 0) {
        std::string anchor;
        for (std::size_t i = bestStart; i < bestStart + bestLength; ++i) {
            const std::uint16_t bytes = Cp932Tables.encode[elements[i]];
            anchor += static_cast<char>(bytes >> 8);
            anchor += static_cast<char>(bytes & 0xFF);
        }
        m_anchors.push_back(std::move(anchor));
        return;
    }
    // Else a character with a few double-byte forms (県 and 縣): each form is an anchor.
    constexpr std::size_t MaxForms = 8;
    std::size_t best = elements.size();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const char32_t c = elements[i];
        const bool byteForm =
            std::find(tables.single.begin(), tables.single.end(), c) != tables.single.end();
        if (usable(i) && !byteForm && tables.formCount[c] <= MaxForms &&
            (best == elements.size() || tables.formCount[c] < tables.formCount[elements[best]])) {
            best = i;
        }
    }
    if (best != elements.size()) {
        for (unsigned code = 0; code < 0x10000; ++code) {
            if (tables.pair[code] == elements[best]) {
                m_anchors.push_back({static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)});
            }
        }
        return;
    }

    // No anchors: every line is looked at. So that most written fields are passed over without
    // being folded, the field must first hold a raw form of one of the condition's characters,
    // the one with the fewest forms (a voiced kana counts the forms of its plain kana too, which
    // a half-width ｽﾞ is written with).
    const auto plain = [](char32_t c) {
        for (const char32_t base :
             {char32_t(c - 1), char32_t(c - 2), char32_t(c - 8), char32_t{0x30A6}}) {
            if (Voiced(base, VoicedMark) == c || Voiced(base, SemiVoicedMark) == c) {
                return base;
            }
        }
        return c;
    };
    const auto formsOf = [&](char32_t c) {
        return tables.formCount[c] + (plain(c) != c ? tables.formCount[plain(c)] : 0);
    };
    std::size_t clue = elements.size();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (ke[i] == Ke::No && elements[i] < 0x10000 &&
            (clue == elements.size() || formsOf(elements[i]) < formsOf(elements[clue]))) {
            clue = i;
        }
    }
    if (clue == elements.size()) {
        return;
    }
    const char32_t c = elements[clue];
    const auto wanted = [&](char16_t folded) { return folded == c || folded == plain(c); };
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (!IsCp932LeadByte(static_cast<unsigned char>(byte)) && wanted(tables.single[byte])) {
            m_clues.push_back(std::string(1, static_cast<char>(byte)));
        }
    }
    for (unsigned code = 0; code < 0x10000; ++code) {
        if (wanted(tables.pair[code])) {
            m_clues.push_back({static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)});
        }
    }
}

bool WrittenCondition::FoundIn(std::string_view cp932Field) const {
    if (!m_clues.empty() &&
        std::none_of(m_clues.begin(), m_clues.end(),
                     [&](const std::string& clue) { return ContainsBytes(cp932Field, clue); })) {
        return false;
    }
    FoldInto(cp932Field, m_folded, true);
    // The byte search is linear in the field for any condition, and UTF-8 is found only at
    // character boundaries.
    return std::any_of(m_forms.begin(), m_forms.end(), [&](const std::string& form) {
        if (m_whole) {
            // The cooperatives write JA or JF before their names (ＪＦしまね漁協).
            const std::string_view folded = m_folded;
            return folded == form || ((folded.starts_with("JA") || folded.starts_with("JF")) &&
                                      folded.substr(2) == form);
        }
        return ContainsBytes(m_folded, form);
    });
}
