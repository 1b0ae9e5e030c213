#include "text/ConditionInput.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "tests/text/ImeTable.h"
#include "text/Cp932.h"
#include "text/Romaji.h"
#include "text/Utf8.h"

namespace {

// Every letter spelling of the input method's table converts to what the input method writes, in
// the half-width form a name box takes: to the end, and while typing with what it leaves waiting.
TEST(ImeRomajiTable, EverySpellingConvertsAsTheInputMethodDoes) {
    std::istringstream table(ImeRomajiTable);
    std::string row;
    int rows = 0;
    while (std::getline(table, row)) {
        std::vector<std::string> columns(1);
        for (const char c : row) {
            if (c == '\t') {
                columns.emplace_back();
            } else {
                columns.back() += c;
            }
        }
        ASSERT_GE(columns.size(), 2u) << row;
        const std::string& romaji = columns[0];
        const std::string kana = ToNameKana(columns[1]);
        if (columns.size() == 3) {
            const RomajiSplit split = ConvertRomaji(romaji);
            EXPECT_EQ(split.kana, kana) << romaji;
            EXPECT_EQ(split.pending, columns[2]) << romaji;
        } else {
            EXPECT_EQ(FinishRomaji(romaji), kana) << romaji;
            // The box and the tool go the same way.
            EXPECT_EQ(EnterText(ConditionKind::Name, romaji, "", EntryWay::Pasted).text, kana)
                << romaji;
        }
        ++rows;
    }
    EXPECT_GT(rows, 0);
}

struct EntryCase {
    const char* name;
    ConditionKind kind;
    EntryWay way;
    std::string_view before;  // the box's text before the caret
    std::string_view in;
    std::string_view out;
    std::vector<char32_t> refused = {};
    bool linesDropped = false;
};

constexpr auto Code = ConditionKind::Code;
constexpr auto Name = ConditionKind::Name;
constexpr auto Typed = EntryWay::Typed;
constexpr auto Pasted = EntryWay::Pasted;

const EntryCase EntryCases[] = {
    // Codes: full-width digits are digits; a paste loses its spaces and line breaks.
    {"full-width code", Code, Typed, "", "０００５", "0005"},
    {"pasted code with spaces", Code, Pasted, "", "\t\u3000 0005 \r\n", "0005"},
    {"code letters stay as typed", Code, Pasted, "", "ＡＢ１x", "ＡＢ1x"},
    {"code keeps inner spaces", Code, Typed, "", "1 2", "1 2"},
    {"code refuses an emoji alone", Code, Pasted, "", "00😀05", "0005", {U'😀'}},
    // Pastes: the first line that holds text, trimmed; later lines dropped (and said so).
    {"trailing line break", Name, Pasted, "", "ﾐｽﾞﾎ\r\n", "ﾐｽﾞﾎ"},
    {"ideographic space", Name, Pasted, "", "　ﾐｽﾞﾎ　", "ﾐｽﾞﾎ"},
    {"blank lines before", Name, Pasted, "", "\n \n\tﾐｽﾞﾎ\n\n", "ﾐｽﾞﾎ"},
    {"second line dropped", Name, Pasted, "", "ﾐｽﾞﾎ\nｼﾝｼﾞｭｸ", "ﾐｽﾞﾎ", {}, true},
    {"line separator", Name, Pasted, "", "ﾐｽﾞﾎ\u2028ｼﾝｼﾞｭｸ", "ﾐｽﾞﾎ", {}, true},
    {"only spaces", Name, Pasted, "", " \r\n\u3000", ""},
    {"emoji refused alone", Name, Pasted, "", "ﾐｽﾞ😀ﾎ", "ﾐｽﾞﾎ", {U'😀'}},
    {"hangul refused one by one", Name, Pasted, "", "한ｱ국", "ｱ", {U'한', U'국'}},
    // Typed text keeps its spaces: the search trims the condition's ends.
    {"typed ideographic space", Name, Typed, "ﾐｽﾞﾎ", "\u3000", " "},
    // Romaji, however it comes.
    {"pasted romaji", Name, Pasted, "", "shinjuku", "ｼﾝｼﾞｭｸ"},
    {"full-width romaji", Name, Pasted, "", "ｓｈｉｎｊｕｋｕ", "ｼﾝｼﾞｭｸ"},
    {"committed romaji", Name, Typed, "", "shinjuku", "ｼﾝｼﾞｭｸ"},
    {"hwyu", Name, Typed, "", "hwyu", "ﾌｭ"},
    {"romaji after kana", Name, Pasted, "", "みずほginkou", "ﾐｽﾞﾎｷﾞﾝｺｳ"},
    {"space ends a romaji run", Name, Pasted, "", "kan ya", "ｶﾝ ﾔ"},
    {"digits stay", Name, Pasted, "", "dai2", "ﾀﾞｲ2"},
    {"trailing n", Name, Pasted, "", "nihon", "ﾆﾎﾝ"},
    {"capitals and digits kept", Name, Pasted, "", "JAshin2", "JAｼﾝ2"},
    {"half-width kana kept", Name, Pasted, "", "ﾌｧ", "ﾌｧ"},
    {"apostrophe", Name, Pasted, "", "kin'yuu", "ｷﾝﾕｳ"},
    // Long vowels, as the directory spells them.
    {"tōkyō", Name, Pasted, "", "tōkyō", "ﾄｳｷｮｳ"},
    {"tôkyô", Name, Pasted, "", "tôkyô", "ﾄｳｷｮｳ"},
    {"ō starting a word", Name, Pasted, "", "ōsaka", "ｵｵｻｶ"},
    {"ō after kana", Name, Typed, "ｼﾝ", "ō", "ｵｳ"},
    {"ō at the box's start", Name, Typed, "", "ō", "ｵｵ"},
    {"ō after an apostrophe", Name, Pasted, "", "shin'ōsaka", "ｼﾝｵｵｻｶ"},
    {"ū", Name, Pasted, "", "kyūshū", "ｷｭｳｼｭｳ"},
    {"ā as the long-vowel mark", Name, Pasted, "", "sentā", "ｾﾝﾀｰ"},
    {"ī", Name, Pasted, "", "nīgata", "ﾆｲｶﾞﾀ"},
    {"ē", Name, Pasted, "", "ēgyō", "ｴｲｷﾞｮｳ"},
    // Capitals: Latin words stay as typed (CapitalsAsKana reads them later).
    {"capitals", Name, Pasted, "", "SHINJUKU", "SHINJUKU"},
    {"capitalized", Name, Pasted, "", "Shinjuku", "Shinjuku"},
    {"lowercase after capitals is romaji", Name, Pasted, "", "JRnara", "JRﾅﾗ"},
    {"a capital after lowercase starts a word", Name, Typed, "", "PayPay", "PayPay"},
    {"full-width words of capitals and lowercase", Name, Pasted, "", "ＰａｙＰａｙ", "PayPay"},
    {"a word typed after one in the box", Name, Typed, "Pay", "Pay", "Pay"},
    {"a capital word continues", Name, Typed, "Shin", "juku", "juku"},
    {"after capitals romaji again", Name, Typed, "JR", "nara", "ﾅﾗ"},
    {"full-width capitals", Name, Pasted, "", "ＵＦＪ", "UFJ"},
    {"capital long vowel", Name, Pasted, "", "Ōsaka", "Oosaka"},
    {"capitalized long vowels", Name, Pasted, "", "Tōkyō", "Toukyou"},
    {"capitals with long vowels", Name, Pasted, "", "TŌKYŌ", "TOuKYOu"},
    {"romaji then capitals", Name, Pasted, "", "shinJUKU", "ｼﾝJUKU"},
    // Kana to half width; a kanji keeps the whole piece as written.
    {"hiragana", Name, Pasted, "", "みずほ", "ﾐｽﾞﾎ"},
    {"katakana", Name, Typed, "", "ファミリー", "ﾌｱﾐﾘｰ"},
    {"middle dot as the directory's dot", Name, Pasted, "", "クレディ・スイス", "ｸﾚﾃﾞｨ.ｽｲｽ"},
    {"kanji kept as written", Name, Typed, "", "霞が関", "霞が関"},
    {"kanji with full-width letters", Name, Pasted, "", " ＪＲ奈良駅前\n", "ＪＲ奈良駅前"},
    {"kanji with 々", Name, Typed, "", "佐々木", "佐々木"},
    {"kanji text refuses what CP932 lacks", Name, Typed, "", "𠮷野", "野", {U'𠮷'}},
};

class EntryTest : public testing::TestWithParam<EntryCase> {};

TEST_P(EntryTest, BecomesWhatTheBoxTakes) {
    const EntryCase& c = GetParam();
    const EnteredText entered = EnterText(c.kind, c.in, c.before, c.way);
    EXPECT_EQ(entered.text, c.out);
    EXPECT_EQ(entered.refused, c.refused);
    EXPECT_EQ(entered.linesDropped, c.linesDropped);
    // What goes into a box is always a text the search can take.
    EXPECT_NO_THROW(Utf8ToCp932(entered.text));
}

INSTANTIATE_TEST_SUITE_P(Cases, EntryTest, testing::ValuesIn(EntryCases),
                         [](const testing::TestParamInfo<EntryCase>& info) {
                             std::string name;
                             for (const char c : std::string_view(info.param.name)) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name + "_" + std::to_string(info.index);
                         });

// A name typed one character at a time, with what the box holds so far before the caret, ends
// as the same text as when it comes in one piece: the window's keys and the tool's options agree.
TEST(NameTyping, OneCharacterAtATimeGivesWhatTheWholeGives) {
    for (const EntryCase& c : EntryCases) {
        if (c.kind != Name || HoldsKanji(c.in)) {
            continue;  // a written name comes whole
        }
        const std::string_view in = c.way == Pasted ? PastedLine(c.in) : c.in;
        NameTyping typing;
        std::string box(c.before);
        std::vector<char32_t> refused;
        for (std::size_t i = 0; i < in.size();) {
            const std::size_t start = i;
            NextCodePoint(in, i);
            const EnteredText step = typing.Type(in.substr(start, i - start), box);
            box += step.text;
            refused.insert(refused.end(), step.refused.begin(), step.refused.end());
        }
        box += typing.Finish();
        EXPECT_EQ(box.substr(c.before.size()), c.out) << c.name;
        EXPECT_EQ(refused, c.refused) << c.name;
    }
}

// Letters typed key by key, the way a name box gets them: what goes in, what waits.
TEST(NameTyping, LettersWaitUntilTheyResolve) {
    NameTyping typing;
    std::string box;
    for (const char* key : {"s", "h", "i", "n", "k"}) {
        box += typing.Type(key, box).text;
    }
    EXPECT_EQ(box, "ｼﾝ");
    EXPECT_EQ(typing.Pending(), "k");
    EXPECT_TRUE(typing.Backspace());
    EXPECT_EQ(typing.Pending(), "");
    EXPECT_FALSE(typing.Backspace());
    box += typing.Type("j", box).text;
    EXPECT_EQ(typing.Pending(), "j");
    // A key that is no romaji resolves the waiting letters before it goes in.
    box += typing.Type("1", box).text;
    EXPECT_EQ(box, "ｼﾝj1");
    EXPECT_EQ(typing.Pending(), "");
    // A capital resolves them too (a trailing n as ﾝ) and starts a Latin word.
    box = typing.Type("ko", "").text;
    box += typing.Type("n", box).text;
    box += typing.Type("S", box).text;
    EXPECT_EQ(box, "ｺﾝS");
    typing.Type("k", box);
    typing.Discard();
    EXPECT_EQ(typing.Pending(), "");
}

struct TrimCase {
    std::string_view cp932;
    std::string_view trimmed;
};

TEST(TrimCondition, DropsSpacesAtBothEndsOnly) {
    const TrimCase cases[] = {
        {"\x81\x40 \xD0\xBD\xDE\xCE\t\r\n", "\xD0\xBD\xDE\xCE"},  // ideographic space, ﾐｽﾞﾎ
        {"\xB1 \xB2", "\xB1 \xB2"},                               // ｱ ｲ: inner space kept
        {"\x83\x40", "\x83\x40"},          // ァ, whose trail byte is the space's
        {"\x81\x81\x40", "\x81\x81\x40"},  // ＝@: 0x81 0x40 straddles two characters
        {"\xB1\x81\x40", "\xB1"},
        {" \x81", "\x81"},  // a lone lead byte is kept
        {" \t\x81\x40", ""},
        {"", ""},
    };
    for (const TrimCase& c : cases) {
        EXPECT_EQ(TrimCondition(c.cp932), c.trimmed) << Cp932ToUtf8(c.cp932);
    }
}

struct ReadingCase {
    std::string_view utf8;
    std::optional<std::string_view> kana;  // nothing: no word reads as romaji
};

TEST(CapitalsAsKana, ReadsLatinWordsThatAreWholeRomaji) {
    const ReadingCase cases[] = {
        {"SHINJUKU", "ｼﾝｼﾞｭｸ"},
        {"Shinjuku", "ｼﾝｼﾞｭｸ"},
        {"sHINJUKU", "ｼﾝｼﾞｭｸ"},
        {"Toukyou", "ﾄｳｷｮｳ"},
        {"TOuKYOu", "ﾄｳｷｮｳ"},
        {"Oosaka", "ｵｵｻｶ"},
        {"Sentaｰ", "ｾﾝﾀｰ"},
        {"NIHON", "ﾆﾎﾝ"},
        {"SHINJUKUﾎﾝﾃﾝ", "ｼﾝｼﾞｭｸﾎﾝﾃﾝ"},
        {"ｼﾝJUKU", "ｼﾝｼﾞｭｸ"},
        {"UFJ SHINJUKU", "UFJ ｼﾝｼﾞｭｸ"},
        {"JR", std::nullopt},
        {"JRﾅﾗ", std::nullopt},
        {"UFJ", std::nullopt},
        {"JAPANPAY", std::nullopt},
        {"SHINK", std::nullopt},
        {"shinjuku", std::nullopt},  // lowercase letters the romaji left as they were
        {"ｱKA", "ｱｶ"},
        // ア is 0x83 0x41: its trail byte is no letter A.
        {"アKA", "アｶ"},
        {"", std::nullopt},
    };
    for (const ReadingCase& c : cases) {
        const std::optional<std::string> read = CapitalsAsKana(Utf8ToCp932(c.utf8));
        ASSERT_EQ(read.has_value(), c.kana.has_value()) << c.utf8;
        if (read) {
            EXPECT_EQ(Cp932ToUtf8(*read), *c.kana) << c.utf8;
        }
    }
}

}  // namespace
