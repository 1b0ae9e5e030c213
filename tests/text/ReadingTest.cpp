/*
 * Checks two steps of matching a bank or branch name from a document against directory kana. The
 * reading tests reduce the Latin and the kana spelling to keys and compare those, whole or as a
 * part of a longer field's key; a cheaper test, MayHold, is held to one promise, that it never
 * turns away a field whose key does match. The word tests cut names into a core, a kind or a
 * shorter form, and split a line that holds both bank and branch. Kana for the reading keys goes
 * through Sjis() first, while the word functions get the literals as written.
 */
#include "text/Reading.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/common/Sjis.h"
#include "text/NameWords.h"

namespace {

// A Latin name as documents print it, and the directory's kana it must or must not read as.
struct ReadingCase {
    const char* latin;
    const char* kana;
    // False rows demand that the keys differ; what the quick test says about them is not checked,
    // since it may let a wrong field through.
    bool same;
};

// Several spellings share one kana so that they are also tied to each other: Tokyo, Toukyou and
// Tohkyoh must all give the key of ﾄｳｷﾖｳ. The false rows guard the other side, where folding too
// much would make different names equal.
const ReadingCase ReadingCases[] = {
    // Long vowels left out, written ou, oo, oh, or as the directory writes them.
    {"Tokyo", "ﾄｳｷﾖｳ", true},
    {"Toukyou", "ﾄｳｷﾖｳ", true},
    {"Tohkyoh", "ﾄｳｷﾖｳ", true},
    {"TOKYO", "ﾄｳｷﾖｳ", true},
    {"Kyoto", "ｷﾖｳﾄ", true},
    {"Chuo", "ﾁﾕｳｵｳ", true},
    {"Chuoh", "ﾁﾕｳｵｳ", true},
    {"Kobe", "ｺｳﾍﾞ", true},
    {"Osaka", "ｵｵｻｶ", true},
    {"Ohashi", "ｵｵﾊｼ", true},
    {"Oohashi", "ｵｵﾊｼ", true},
    {"Ohno", "ｵｵﾉ", true},
    {"Shinjoh", "ｼﾝｼﾞﾖｳ", true},
    {"Niigata", "ﾆｲｶﾞﾀ", true},
    {"Keio", "ｹｲｵｳ", true},
    {"Center", "ｾﾝﾀ-", false},
    {"Senta", "ｾﾝﾀ-", true},
    // A large ﾔ ﾕ ﾖ after an i-kana reads either way.
    {"Kiyosato", "ｷﾖｻﾄ", true},
    {"Kyosato", "ｷﾖｻﾄ", true},
    {"Miyazaki", "ﾐﾔｻﾞｷ", true},
    {"Jiyugaoka", "ｼﾞﾕｳｶﾞｵｶ", true},
    // Hepburn, Kunrei and the input methods' spellings.
    {"Shinjuku", "ｼﾝｼﾞﾕｸ", true},
    {"Sinzyuku", "ｼﾝｼﾞﾕｸ", true},
    {"shinnjuku", "ｼﾝｼﾞﾕｸ", true},
    {"Fukuoka", "ﾌｸｵｶ", true},
    {"Hukuoka", "ﾌｸｵｶ", true},
    {"Tsukiji", "ﾂｷﾁﾞ", true},
    {"Sangenjaya", "ｻﾝｹﾞﾝﾁﾞﾔﾔ", true},
    {"Kichijoji", "ｷﾁｼﾞﾖｳｼﾞ", true},
    {"Marunouchi", "ﾏﾙﾉｳﾁ", true},
    // m before b, m and p; a doubled consonant is the small tsu the directory writes large.
    {"Shimbashi", "ｼﾝﾊﾞｼ", true},
    {"Gumma", "ｸﾞﾝﾏ", true},
    {"Nihombashi", "ﾆﾎﾝﾊﾞｼ", true},
    {"Hokkaido", "ﾎﾂｶｲﾄﾞｳ", true},
    {"Sapporo", "ｻﾂﾎﾟﾛ", true},
    {"Hatchobori", "ﾊﾂﾁﾖｳﾎﾞﾘ", true},
    // Spaces, hyphens and apostrophes are no part of the reading.
    {"Shin-Osaka", "ｼﾝｵｵｻｶ", true},
    {"Shin'yokohama", "ｼﾝﾖｺﾊﾏ", true},
    {"SHINJUKU CHUO", "ｼﾝｼﾞﾕｸﾁﾕｳｵｳ", true},
    // Different names stay different.
    {"Shibuya", "ｼﾌﾞﾔ", true},
    {"Shibuya", "ｼﾌﾞｴ", false},
    {"Kyoto", "ｷﾀ", false},
    {"Osaka", "ｵｶｻﾞｷ", false},
    {"Gunma", "ｸﾞﾝﾀﾞｲ", false},
    {"Hokkaido", "ﾎｸﾄ", false},
};

TEST(Reading, LatinAndKanaReadAlike) {
    for (const ReadingCase& c : ReadingCases) {
        const std::string kana = KanaReadingKey(Sjis(c.kana));
        const std::string latin = LatinReadingKey(c.latin);
        // Compares two truth values, so a failure would not show the keys by itself; the message
        // adds them.
        EXPECT_EQ(latin == kana, c.same)
            << c.latin << " / " << c.kana << ": " << latin << " " << kana;
        // Whatever the key holds, the quick test never turns a matching field away.
        if (latin == kana) {
            EXPECT_TRUE(MayHold(KanaIn(Sjis(c.kana)), KanaNeededFor(latin))) << c.latin;
        }
    }
}

// A wrong rejection would lose a match without a trace, so this goes through the parts
// exhaustively.
TEST(Reading, QuickTestNeverRejectsAFieldThatHoldsTheKey) {
    // Every part of every key of a few fields must pass the quick test against its field.
    for (const char* kana : {"ﾄｳｷﾖｳｴｲｷﾞﾖｳﾌﾞ", "ｼﾝｼﾞﾕｸﾁﾕｳｵｳ", "ﾎﾂｶｲﾄﾞｳｼﾝｷﾝ", "ｻﾝｹﾞﾝﾁﾞﾔﾔ",
                             "ﾐﾂﾋﾞｼﾕ-ｴﾌｼﾞｴｲ", "ｺﾝﾋﾞﾆATM", "ｷﾞﾖｷﾖｳ", "ﾆｼﾆﾂﾎﾟﾝｼﾃｲ"}) {
        // KanaIn takes the field's own bytes, KanaNeededFor a piece of the key: the two sides
        // start from different forms of the text.
        const std::string field = Sjis(kana);
        const std::string key = KanaReadingKey(field);
        for (std::size_t at = 0; at < key.size(); ++at) {
            // A key of 4 bytes gives 4 + 3 + 2 + 1 = 10 parts. Cuts fall anywhere, even inside a
            // syllable, so what a part needs must hold for a partial spelling too. The empty part
            // is left out.
            for (std::size_t length = 1; at + length <= key.size(); ++length) {
                const std::string part = key.substr(at, length);
                EXPECT_TRUE(MayHold(KanaIn(field), KanaNeededFor(part))) << kana << ": " << part;
            }
        }
    }
    // Without this line a MayHold that accepts everything would pass.
    EXPECT_FALSE(MayHold(KanaIn(Sjis("ﾄｳｷﾖｳ")), KanaNeededFor(LatinReadingKey("Osaka"))));
}

TEST(Reading, CapitalsAreAlsoSpeltOutByTheirLetters) {
    const std::vector<std::string> keys = LatinReadingKeys("Mitsubishi UFJ");
    const std::string field = KanaReadingKey(Sjis("ﾐﾂﾋﾞｼﾕ-ｴﾌｼﾞｴｲ"));
    // One matching key is enough, and it may stand anywhere in the field's key.
    EXPECT_TRUE(std::any_of(keys.begin(), keys.end(),
                            [&](const std::string& k) { return field.find(k) != field.npos; }));
    // The capital M that starts a word is not spelt out; with ufj in lowercase a single key
    // remains.
    EXPECT_EQ(LatinReadingKeys("Mitsubishi ufj").size(), 1U);
    // The key at index 1 is the spelt-out one. It must start the field's key, at 0, with ｼﾝﾀｸ left
    // over behind it.
    EXPECT_EQ(KanaReadingKey(Sjis("ｴｽｴﾑﾋﾞ-ｼ-ｼﾝﾀｸ")).find(LatinReadingKeys("SMBC")[1]), 0U);
}

struct BankNameCase {
    const char* text;
    const char* core;
    BankKind kind;
};

// The longer word has to win: taking only 銀行 off 三井住友信託銀行 would leave 信託 in the core and give Bank
// instead of Trust. Company forms such as 株式会社 or Ltd. go without setting a kind. 銀行 alone stays
// whole with kind None, so the core does not end up empty.
TEST(NameWords, BankNamesLoseTheirWords) {
    const BankNameCase cases[] = {
        {"三井住友銀行", "三井住友", BankKind::Bank},
        {"三井住友信託銀行", "三井住友", BankKind::Trust},
        {"三井住友", "三井住友", BankKind::None},
        {"株式会社みずほ銀行", "みずほ", BankKind::Bank},
        {"(株)みずほ銀行", "みずほ", BankKind::Bank},
        {"岡崎 信用金庫", "岡崎", BankKind::Shinkin},
        {"岡崎信金", "岡崎", BankKind::Shinkin},
        {"ＪＡ東京みどり", "東京みどり", BankKind::Nokyo},
        {"JAさがみ", "さがみ", BankKind::Nokyo},
        {"ﾐﾂｲｽﾐﾄﾓｷﾞﾝｺｳ", "ﾐﾂｲｽﾐﾄﾓ", BankKind::Bank},
        {"ｶ)ﾐﾂｲｽﾐﾄﾓｷﾞﾝｺｳ", "ﾐﾂｲｽﾐﾄﾓ", BankKind::Bank},
        {"ｵｶｻﾞｷｼﾝﾖｳｷﾝｺ", "ｵｶｻﾞｷ", BankKind::Shinkin},
        {"Mizuho Bank", "Mizuho", BankKind::Bank},
        {"MUFG Bank, Ltd.", "MUFG", BankKind::Bank},
        {"The Bank of Yokohama, Ltd.", "Yokohama", BankKind::Bank},
        {"Sumitomo Mitsui Banking Corporation", "Sumitomo Mitsui", BankKind::Bank},
        {"Sumitomo Mitsui Trust Bank, Limited", "Sumitomo Mitsui", BankKind::Trust},
        {"Okazaki Shinkin Bank", "Okazaki", BankKind::Shinkin},
        {"JA Sagami", "Sagami", BankKind::Nokyo},
        {"銀行", "銀行", BankKind::None},
    };
    for (const BankNameCase& c : cases) {
        const BankNameParts parts = SplitBankName(c.text);
        EXPECT_EQ(parts.core, c.core) << c.text;
        EXPECT_EQ(parts.kind, c.kind) << c.text;
    }
}

TEST(NameWords, BranchNamesLoseTheirWords) {
    const struct {
        const char* text;
        const char* core;
        // A second, looser form to look for, empty when there is none: 本店営業部 keeps its core and
        // offers 本店.
        const char* shorter;
    } cases[] = {
        {"渋谷駅前支店", "渋谷駅前", ""},
        {"〇一八店", "〇一八", ""},
        {"本店", "本店", ""},
        {"本店営業部", "本店営業部", "本店"},
        {"ｼﾌﾞﾔｼﾃﾝ", "ｼﾌﾞﾔ", ""},
        {"Shinjuku Branch", "Shinjuku", ""},
        {"Shinjuku Br.", "Shinjuku", ""},
        {"Head Office", "honten", ""},
        {"Osaka Main Office", "Osaka honten", "Osaka"},
    };
    for (const auto& c : cases) {
        const BranchNameParts parts = SplitBranchName(c.text);
        EXPECT_EQ(parts.core, c.core) << c.text;
        EXPECT_EQ(parts.shorter, c.shorter) << c.text;
    }
}

// The cut may fall at a space, a comma or no separator at all, so the words decide. In "Mizuho
// Bank, Ltd., Shinjuku Branch" it is the second comma, and the space in 岡崎 信用金庫 divides nothing,
// as both halves belong to one bank.
TEST(NameWords, OneLineHoldsBothNames) {
    const struct {
        const char* line;
        const char* bank;  // nullptr: the line holds one name
        const char* branch;
    } cases[] = {
        {"三井住友銀行　渋谷駅前支店", "三井住友銀行", "渋谷駅前支店"},
        {"三井住友銀行渋谷駅前支店", "三井住友銀行", "渋谷駅前支店"},
        {"Mizuho Bank, Shinjuku Branch", "Mizuho Bank", "Shinjuku Branch"},
        {"Mizuho Bank, Ltd., Shinjuku Branch", "Mizuho Bank, Ltd.", "Shinjuku Branch"},
        {"Mizuho Bank Shinjuku Branch", "Mizuho Bank", "Shinjuku Branch"},
        {"Mizuho Shinjuku Branch", "Mizuho", "Shinjuku Branch"},
        {"ﾐﾂｲｽﾐﾄﾓｷﾞﾝｺｳ ｼﾌﾞﾔｼﾃﾝ", "ﾐﾂｲｽﾐﾄﾓｷﾞﾝｺｳ", "ｼﾌﾞﾔｼﾃﾝ"},
        {"ゆうちょ銀行 〇一八店", "ゆうちょ銀行", "〇一八店"},
        {"ＪＡ東京みどり 本店", "ＪＡ東京みどり", "本店"},
        {"Japan Post Bank Head Office", "Japan Post Bank", "Head Office"},
        {"The Bank of Yokohama, Yokohama Ekimae Branch", "The Bank of Yokohama",
         "Yokohama Ekimae Branch"},
        {"三井住友銀行", nullptr, nullptr},
        {"岡崎 信用金庫", nullptr, nullptr},
        {"信金中央金庫", nullptr, nullptr},
        {"The Bank of Yokohama", nullptr, nullptr},
        {"渋谷駅前支店", nullptr, nullptr},
        {"Shinjuku Branch", nullptr, nullptr},
        {"Head Office", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const auto split = SplitNamesLine(c.line);
        // An assertion, since it must end the test on a mismatch: a line that split against
        // expectation would otherwise be compared with a null bank and branch below.
        ASSERT_EQ(split.has_value(), c.bank != nullptr) << c.line;
        if (split) {
            EXPECT_EQ(split->bank, c.bank) << c.line;
            EXPECT_EQ(split->branch, c.branch) << c.line;
        }
    }
}

}  // namespace
