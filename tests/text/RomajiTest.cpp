/*
 * Checks how typed romaji becomes half-width kana, and how names in kana are brought to the same
 * spelling. ConvertRomaji splits its input into resolved kana and a tail that further letters
 * could still change; FinishRomaji converts the text as if no more letters will come. Each romaji
 * case runs through two tests, once as a whole and once letter by letter with the tail carried
 * from call to call. ToNameKana has a table of its own.
 */
#include "text/Romaji.h"

#include <gtest/gtest.h>

namespace {

// For nihon, kana is ﾆﾎ, pending is n and finished is ﾆﾎﾝ. So finished is not always kana followed
// by pending: a last n turns into ﾝ, while other waiting letters stay as typed.
struct RomajiCase {
    const char* name;
    std::string_view typed;
    std::string_view kana;      // what has resolved
    std::string_view pending;   // the tail still waiting
    std::string_view finished;  // everything once typing is over
};

// Small a, u and o come out large while small i and e stay small, so fa is ﾌｱ but fi is ﾌｨ. A
// letter that cannot begin a syllable with what follows moves to kana unchanged, so it does not
// hold up the rest: in qx the q is settled and the x still waits.
const RomajiCase RomajiCases[] = {
    {"plain syllables", "shinjuku", "ｼﾝｼﾞｭｸ", "", "ｼﾝｼﾞｭｸ"},
    {"hepburn and kunrei shi", "shisi", "ｼｼ", "", "ｼｼ"},
    {"hepburn and kunrei chi", "chiti", "ﾁﾁ", "", "ﾁﾁ"},
    {"hepburn and kunrei tsu", "tsutu", "ﾂﾂ", "", "ﾂﾂ"},
    {"hepburn and kunrei fu", "fuhu", "ﾌﾌ", "", "ﾌﾌ"},
    {"hepburn and kunrei ji", "jizi", "ｼﾞｼﾞ", "", "ｼﾞｼﾞ"},
    {"ja, jya, zya", "jajyazya", "ｼﾞｬｼﾞｬｼﾞｬ", "", "ｼﾞｬｼﾞｬｼﾞｬ"},
    {"sha, sya", "shasya", "ｼｬｼｬ", "", "ｼｬｼｬ"},
    {"cha, tya, cya", "chatyacya", "ﾁｬﾁｬﾁｬ", "", "ﾁｬﾁｬﾁｬ"},
    {"y-combinations", "kyanyuryo", "ｷｬﾆｭﾘｮ", "", "ｷｬﾆｭﾘｮ"},
    {"fa fi fe fo write the directory's large a and o", "fafifefo", "ﾌｱﾌｨﾌｪﾌｵ", "", "ﾌｱﾌｨﾌｪﾌｵ"},
    {"fairu", "fairu", "ﾌｱｲﾙ", "", "ﾌｱｲﾙ"},
    {"v combinations", "vavivuvevo", "ｳﾞｱｳﾞｨｳﾞｳﾞｪｳﾞｵ", "", "ｳﾞｱｳﾞｨｳﾞｳﾞｪｳﾞｵ"},
    {"t and d combinations", "thidhutwu", "ﾃｨﾃﾞｭﾄｳ", "", "ﾃｨﾃﾞｭﾄｳ"},
    {"small u becomes large", "wha", "ｳｱ", "", "ｳｱ"},
    {"spellings only some tables know", "fwaqwiyihwe", "ﾌｱｸｨｲﾌｪ", "", "ﾌｱｸｨｲﾌｪ"},
    {"doubled consonant", "gakkou", "ｶﾞｯｺｳ", "", "ｶﾞｯｺｳ"},
    {"doubled consonant before y", "hakkyou", "ﾊｯｷｮｳ", "", "ﾊｯｷｮｳ"},
    {"hepburn tch", "hatchou", "ﾊｯﾁｮｳ", "", "ﾊｯﾁｮｳ"},
    {"xtu and ltu", "xtultsu", "ｯｯ", "", "ｯｯ"},
    {"small y-kana", "xyalyuxyo", "ｬｭｮ", "", "ｬｭｮ"},
    {"small vowels keep i and e small", "xaxilulelo", "ｱｨｳｪｵ", "", "ｱｨｳｪｵ"},
    {"kana with no half-width form", "xkaxkewyixwa", "ｶｹｲﾜ", "", "ｶｹｲﾜ"},
    {"long vowel", "se-ta-", "ｾｰﾀｰ", "", "ｾｰﾀｰ"},
    {"n before a vowel starts na", "kana", "ｶﾅ", "", "ｶﾅ"},
    {"n before y starts nya", "konya", "ｺﾆｬ", "", "ｺﾆｬ"},
    {"nn", "konnya", "ｺﾝﾔ", "", "ｺﾝﾔ"},
    {"n apostrophe", "kin'yuu", "ｷﾝﾕｳ", "", "ｷﾝﾕｳ"},
    {"n before a consonant", "shinbashi", "ｼﾝﾊﾞｼ", "", "ｼﾝﾊﾞｼ"},
    {"n before the long vowel", "n-", "ﾝｰ", "", "ﾝｰ"},
    {"trailing n waits, then is n", "nihon", "ﾆﾎ", "n", "ﾆﾎﾝ"},
    {"trailing ny waits", "ny", "", "ny", "ﾝy"},
    {"consonant waits", "shink", "ｼﾝ", "k", "ｼﾝk"},
    {"two letters wait", "sh", "", "sh", "sh"},
    {"xts waits", "xts", "", "xts", "xts"},
    {"doubled consonant waits for its syllable", "kk", "ｯ", "k", "ｯk"},
    {"letters that start nothing stay", "qx", "q", "x", "qx"},
    {"a consonant before a vowel-less letter stays", "kq", "k", "q", "kq"},
    {"tc waits for tch", "tc", "", "tc", "tc"},
    {"apostrophe outside n stays", "a'", "ｱ'", "", "ｱ'"},
    {"empty", "", "", "", ""},
};

class RomajiTest : public testing::TestWithParam<RomajiCase> {};

TEST_P(RomajiTest, ResolvesAsAnInputMethodTable) {
    const RomajiCase& c = GetParam();
    const RomajiSplit split = ConvertRomaji(c.typed);
    EXPECT_EQ(split.kana, c.kana);
    EXPECT_EQ(split.pending, c.pending);
    EXPECT_EQ(FinishRomaji(c.typed), c.finished);
}

// Typing letter by letter and carrying only the unresolved tail gives what the whole text gives:
// the edit box relies on it.
TEST_P(RomajiTest, LetterByLetterGivesTheSame) {
    const RomajiCase& c = GetParam();
    std::string kana;
    std::string pending;
    for (const char letter : c.typed) {
        pending += letter;
        RomajiSplit split = ConvertRomaji(pending);
        kana += split.kana;
        // The old tail was part of the text just converted, so it is replaced; appending would
        // count its letters twice. With kk, the second letter yields ｯ and leaves one k to start
        // the next syllable.
        pending = split.pending;
    }
    EXPECT_EQ(kana, c.kana);
    EXPECT_EQ(kana + FinishRomaji(pending), c.finished);
}

INSTANTIATE_TEST_SUITE_P(Cases, RomajiTest, testing::ValuesIn(RomajiCases),
                         [](const testing::TestParamInfo<RomajiCase>& info) {
                             std::string name;
                             for (const char c : std::string_view(info.param.name)) {
                                 // GoogleTest takes only letters, digits and underscores here, and
                                 // isalnum is undefined for a negative char, hence the cast.
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             // The index keeps names unique even if two of them become equal once
                             // their other characters are underscores.
                             return name + "_" + std::to_string(info.index);
                         });

struct KanaCase {
    const char* name;
    std::string_view in;
    std::string_view out;
};

// Here ヱ and ヶ, which ToHalfWidth keeps, become ｴ and ｹ. Small a is enlarged only when it was
// full-width: in ﾌｧぁ the ｧ stays and the ぁ becomes ｱ.
const KanaCase NameKanaCases[] = {
    {"hiragana", "みずほ", "ﾐｽﾞﾎ"},
    {"katakana with small a and o", "ファイル ウォーク", "ﾌｱｲﾙ ｳｵｰｸ"},
    {"small kana the search form mends stay", "キョウティェッ", "ｷｮｳﾃｨｪｯ"},
    {"half-width text is left as it is", "ﾌｧｲﾙｼﾝｼﾞｭｸ", "ﾌｧｲﾙｼﾝｼﾞｭｸ"},
    {"mixed half- and full-width", "ﾌｧぁ", "ﾌｧｱ"},
    {"full-width ASCII", "ＪＡ１２３", "JA123"},
    {"kana with no half-width form", "ゐヱヵヶゎ", "ｲｴｶｹﾜ"},
    {"ASCII and kanji kept", "abc漢", "abc漢"},
};

TEST(NameKanaTest, HalfWidthInTheDirectorysForm) {
    for (const KanaCase& c : NameKanaCases) {
        EXPECT_EQ(ToNameKana(c.in), c.out) << c.name;
    }
}

}  // namespace
