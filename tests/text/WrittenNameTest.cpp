/*
 * Checks the matching of a typed name condition against directory fields whose spelling may
 * differ. One table of condition and field pairs drives both the search itself and the anchors,
 * the byte strings a caller may look for in the raw field beforehand. Further tests take the kanji
 * variant table in both directions, the single form that characters are folded to, and the choice
 * between a written and a kana condition. Conditions and fields are CP932 bytes, while the
 * comparison form is UTF-8.
 */
#include "text/WrittenName.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/common/Sjis.h"

namespace {

constexpr auto Bank = WrittenNameKind::Bank;
constexpr auto Branch = WrittenNameKind::Branch;

// The condition is built with kind and then looked for in field, so field may be longer. The kind
// decides which trailing word is dropped: 銀行 goes from a bank's condition but stays in a branch's.
struct FoldCase {
    const char* name;
    std::string condition;  // CP932
    WrittenNameKind kind;
    std::string field;  // CP932
    bool found;
};

// Many rules come with a row where they must not apply. が counts as ケ in 霞が関, with kanji on both
// sides, but not in 星がうら, where a kana follows.
std::vector<FoldCase> FoldCases() {
    return {
        {"full-width letters are ASCII", Sjis("JR奈良"), Branch, Sjis("ＪＲ奈良駅前"), true},
        {"ASCII is full-width letters", Sjis("三菱ＵＦＪ"), Bank, Sjis("三菱UFJ信託"), true},
        {"full-width digits", Sjis("第３"), Branch, Sjis("第3出張所"), true},
        {"case stays", Sjis("ｊｒ奈良"), Branch, Sjis("ＪＲ奈良駅前"), false},
        {"hiragana is katakana", Sjis("虎の門"), Branch, Sjis("虎ノ門"), true},
        {"katakana is hiragana", Sjis("溝ノ口"), Branch, Sjis("溝の口"), true},
        {"half-width katakana is full-width", Sjis("虎ﾉ門"), Branch, Sjis("虎ノ門"), true},
        {"a half-width voiced mark joins its kana", Sjis("ａｕｼﾞﾌﾞﾝ"), Bank, Sjis("ａｕじぶん"),
         true},
        {"a voiced kana alone in half-width", Sjis("ズ"), Branch, Sjis("ｽﾞ"), true},
        {"a voiced kana is not its plain one", Sjis("ズ"), Branch, Sjis("ｽ"), false},
        {"small kana are large", Sjis("西日本シテイ"), Bank, Sjis("西日本シティ"), true},
        {"small tsu is large", Sjis("ハッピー"), Branch, Sjis("ハツピー"), true},
        {"ga between kanji is ke", Sjis("霞が関"), Branch, Sjis("霞ケ関"), true},
        {"ga between kanji is small ke", Sjis("霞が関"), Branch, Sjis("霞ヶ関"), true},
        {"small ke between kanji is ke", Sjis("阿佐ヶ谷"), Branch, Sjis("阿佐ケ谷"), true},
        {"ke between kanji is small ke", Sjis("茅ケ崎"), Branch, Sjis("茅ヶ崎"), true},
        {"small ka between kanji is ke", Sjis("八十八ヵ所"), Branch, Sjis("八十八ケ所"), true},
        {"ke at the condition's edge may be between kanji", Sjis("霞ヶ"), Branch, Sjis("霞が関"),
         true},
        {"ke at the edge is plain ke elsewhere", Sjis("ヶ丘"), Branch, Sjis("ケ丘"), true},
        {"ga outside kanji stays ga", Sjis("あがた"), Branch, Sjis("アケタ"), false},
        {"ga after a kanji and before kana stays ga", Sjis("星がうら"), Branch, Sjis("星ケうら"),
         false},
        {"old kanji is its common form", Sjis("埼玉県"), Bank, Sjis("埼玉縣信金"), true},
        {"variant kanji is its common form", Sjis("鹿島"), Branch, Sjis("鹿嶋南"), true},
        {"both forms of one variant pair", Sjis("諌早"), Branch, Sjis("諫早中央"), true},
        {"trailing 銀行 of a bank", Sjis("三井住友銀行"), Bank, Sjis("三井住友"), true},
        {"銀行 stays in a branch", Sjis("三井住友銀行"), Branch, Sjis("三井住友"), false},
        {"銀行 alone stays", Sjis("銀行"), Bank, Sjis("三井住友"), false},
        {"信用金庫 is 信金", Sjis("埼玉県信用金庫"), Bank, Sjis("埼玉縣信金"), true},
        {"信用組合 is 信組", Sjis("新潟県信用組合"), Bank, Sjis("新潟縣信組"), true},
        {"農業協同組合 is 農協", Sjis("大阪北部農業協同組合"), Bank, Sjis("大阪北部農協"), true},
        {"労働金庫 is 労金", Sjis("中央労働金庫"), Bank, Sjis("中央労金"), true},
        {"信用農業協同組合連合会 is 信連", Sjis("北海道信用農業協同組合連合会"), Bank,
         Sjis("北海道信連"), true},
        {"trailing 支店 of a branch", Sjis("渋谷駅前支店"), Branch, Sjis("渋谷駅前"), true},
        {"支店 stays in a bank", Sjis("渋谷駅前支店"), Bank, Sjis("渋谷駅前"), false},
        {"出張所 stays", Sjis("町村会館出張所"), Branch, Sjis("町村会館"), false},
        // 表 is 95 5C and ポ is 83 7C: their trail bytes are ASCII \ and |.
        {"never half of 表", Sjis("\\示"), Branch, Sjis("表示"), false},
        {"never half of 予", Sjis("\\備"), Branch, Sjis("予備"), false},
        {"never half of ポ", Sjis("|ン"), Branch, Sjis("ポン"), false},
        {"a 0x5C trail byte is found as its character", Sjis("表示"), Branch, Sjis("新表示"), true},
        {"an ASCII backslash is found as itself", Sjis("\\示"), Branch, Sjis("A\\示"), true},
        {"a different name", Sjis("虎ノ門"), Branch, Sjis("虎門"), false},
    };
}

TEST(WrittenCondition, FindsTheFieldInComparisonForm) {
    for (const FoldCase& c : FoldCases()) {
        const WrittenCondition condition(c.condition, c.kind);
        // The rows that expect false matter as much as the others: a fold that is too wide would
        // pass every true row.
        EXPECT_EQ(condition.FoundIn(c.field), c.found) << c.name;
        // A scan that looks for the anchors first must never pass over a field that matches.
        if (c.found && !condition.Anchors().empty()) {
            // The anchors are looked for in the raw CP932 field, not in its comparison form. 虎ﾉ門
            // does not occur as bytes in 虎ノ門, so an anchor has to stop before a character with a
            // second spelling. One anchor found is enough, since the anchors are alternatives.
            EXPECT_TRUE(std::any_of(
                condition.Anchors().begin(), condition.Anchors().end(),
                [&](const std::string& anchor) { return c.field.find(anchor) != c.field.npos; }))
                << c.name;
        }
    }
}

TEST(WrittenCondition, EveryVariantFindsItsCommonFormAndBack) {
    for (const KanjiVariant& pair : KanjiVariants()) {
        const std::string variant = Sjis(pair.variant);
        const std::string common = Sjis(pair.common);
        EXPECT_TRUE(WrittenCondition(common, Branch).FoundIn(variant)) << pair.variant;
        EXPECT_TRUE(WrittenCondition(variant, Branch).FoundIn(common)) << pair.variant;
        // If both sides gave the same bytes, the two searches above would succeed without any
        // folding.
        EXPECT_NE(variant, common);
    }
}

// A trailing 銀行 or 支店 is dropped before the runs are measured, so 三菱UFJ銀行 yields 三菱. In 東京霞が関 the
// run before が has three kanji and wins over what follows. An empty list means that no byte string
// can rule a field out, and the full comparison has to decide.
TEST(WrittenCondition, AnchorsAreTheLongestRunWrittenOneWay) {
    struct Case {
        std::string condition;
        WrittenNameKind kind;
        std::vector<std::string> anchors;
    };
    const Case cases[] = {
        // 駅 is also written 驛, so the run ends before it.
        {Sjis("渋谷駅前支店"), Branch, {Sjis("渋谷")}},
        {Sjis("三菱UFJ銀行"), Bank, {Sjis("三菱")}},
        {Sjis("虎ノ門"), Branch, {Sjis("虎")}},
        {Sjis("東京霞が関"), Branch, {Sjis("東京霞")}},
        // 県 is also written 縣: both are anchors.
        {Sjis("県"), Bank, {Sjis("県"), Sjis("縣")}},
        // Kana and letters have single-byte forms, which stand in every kana field.
        {Sjis("ｼﾞﾌﾞﾝ"), Bank, {}},
        {Sjis("ＪＲ"), Branch, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> anchors = WrittenCondition(c.condition, c.kind).Anchors();
        // Both lists are sorted because the order of the anchors is left open; 県 and 縣 may come
        // either way round.
        std::sort(anchors.begin(), anchors.end());
        std::vector<std::string> expected = c.anchors;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(anchors, expected) << Cp932ToUtf8(c.condition);
    }
}

// U+FFFE stands for a が, ヶ or ケ between two kanji, so these spellings compare equal there; 々
// counts as a kanji. At the start of ヶ関 no kanji precedes, and the plain ケ is written. A lead byte
// without its trail byte becomes U+FFFD.
TEST(WrittenComparisonForm, WritesEachCharacterInOneForm) {
    struct Case {
        std::string in;  // CP932
        std::string out;
    };
    const Case cases[] = {
        {Sjis("ｶﾞｷﾞﾊﾟｳﾞ"), "ガギパヴ"},
        {Sjis("か゛は゜"), "ガパ"},
        {Sjis("ＡＢ　１２（）"), "AB 12()"},
        {Sjis("ぁァｧっャ"), "アアアツヤ"},
        {Sjis("霞ヶ関・霞が浦"), "霞\uFFFE関・霞\uFFFE浦"},
        {Sjis("ヶ関"), "ケ関"},
        {Sjis("佐々ケ谷"), "佐々\uFFFE谷"},
        {Sjis("國縣"), "国県"},
        {"\x81", "\uFFFD"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WrittenComparisonForm(c.in), c.out) << Cp932ToUtf8(c.in);
    }
}

// One full-width character is enough to make a condition a written one, as in ﾄｳｷﾖｳ霞, while
// half-width kana and ASCII alone leave it a kana one. The lead byte 0x88 counts only with a valid
// trail byte; 0x20 is below the CP932 trail range, so that pair is not a character.
TEST(IsWrittenName, TellsAWrittenConditionFromAKanaOne) {
    struct Case {
        std::string text;
        bool written;
    };
    const Case cases[] = {
        {Sjis("虎ノ門"), true},   {Sjis("々"), true},
        {Sjis("ＪＲ"), true},     {Sjis("みずほ"), true},
        {Sjis("ミズホ"), true},   {Sjis("ﾐｽﾞﾎ"), false},
        {Sjis("JR ｴｷ-1"), false}, {"", false},
        {"\x88", false},          {"\x88\x20", false},
        {Sjis("ﾄｳｷﾖｳ霞"), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsWrittenName(c.text), c.written) << Cp932ToUtf8(c.text);
    }
}

}  // namespace
