/*
 * Checks how a bank name typed in Latin letters is matched against half-width kana fields, and how
 * bank codes, bank kinds and English names select one another.
 */
#include "search/ReadingCondition.h"

#include <gtest/gtest.h>

#include "tests/common/Sjis.h"

namespace {

TEST(ReadingCondition, AKeyStartingWithAVowelStartsAtAKana) {
    // Akita is not the "akita" inside Miyazaki Taiyo's reading, but is after ﾝ and another kana.
    const ReadingCondition akita({LatinReadingKey("Akita")}, false);
    // The sounds a-ki-ta do occur here, but that first a is the vowel of ｻﾞ, so a match would
    // begin in the middle of a kana.
    EXPECT_FALSE(akita.FoundIn(Sjis("ﾐﾔｻﾞｷﾀｲﾖｳ")));
    EXPECT_TRUE(akita.FoundIn(Sjis("ｼﾝｱｷﾀ")));
    EXPECT_TRUE(akita.FoundIn(Sjis("ｷﾀｱｷﾀ")));
    EXPECT_TRUE(akita.FoundIn(Sjis("ｱｷﾀ")));
}

TEST(ReadingCondition, AWholeNameIsTheWholeField) {
    const ReadingCondition too({LatinReadingKey("Too Shinkin")}, true);
    EXPECT_TRUE(too.FoundIn(Sjis("ﾄｳｼﾝｷﾝ")));
    // With true as the second argument the ﾐ in front is enough to refuse the field, however alike
    // the endings are.
    EXPECT_FALSE(too.FoundIn(Sjis("ﾐﾄｼﾝｷﾝ")));
}

TEST(ReadingCondition, BankKindsComeFromTheCodes) {
    const struct {
        const char* code;
        BankKind kind;
    } cases[] = {
        {"0009", BankKind::Bank},     {"9900", BankKind::Bank},  {"1552", BankKind::Shinkin},
        {"2011", BankKind::Shinkumi}, {"2963", BankKind::Rokin}, {"5072", BankKind::Nokyo},
        {"9481", BankKind::Gyokyo},   {"9999", BankKind::None},  {"12", BankKind::None},
    };
    for (const auto& c : cases) {
        // 9900 is a bank but 9999 has no kind, so a leading 9 decides nothing; the two-digit 12
        // has none either.
        EXPECT_EQ(KindOfBankCode(c.code), c.kind) << c.code;
    }
    EXPECT_TRUE(CodeMayBeOfKind("0294", BankKind::Trust));
    EXPECT_FALSE(CodeMayBeOfKind("1552", BankKind::Bank));
}

TEST(ReadingCondition, EnglishNamesGiveTheirBanksCodes) {
    const struct {
        const char* core;
        BankKind kind;
        std::vector<std::string> codes;
    } cases[] = {
        {"MUFG", BankKind::Bank, {"0005"}},
        {"Sumitomo Mitsui", BankKind::Bank, {"0009"}},
        {"Sumitomo Mitsui", BankKind::Trust, {"0294"}},
        {"Sumitomo Mitsui", BankKind::None, {"0009", "0294"}},
        {"Japan Post", BankKind::Bank, {"9900"}},
        {"Shizuoka", BankKind::Bank, {"0149"}},
        {"Nowhere", BankKind::Bank, {}},
    };
    for (const auto& c : cases) {
        // The vectors compare in order, so with BankKind::None, which leaves the kind open, 0009
        // must come before 0294.
        EXPECT_EQ(EnglishNameCodes(c.core, c.kind), c.codes) << c.core;
    }
}

}  // namespace
