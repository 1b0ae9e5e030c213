/*
 * Checks how typed conditions are prepared and compared with one line of the directory file.
 * NormalizeKana replaces single bytes, MakeSearchConditions applies it to the two names, and
 * MatchesConditions tests the prepared conditions against the line's fields. Only the typed side
 * is normalised, which decides several of the less obvious results below.
 */
#include "search/Matching.h"

#include <gtest/gtest.h>

#include "tests/common/Sjis.h"

namespace {

TEST(NormalizeKana, ReplacesTheSevenBytesOfItsTable) {
    struct Case {
        std::string in;
        std::string out;
    };
    // The replacement works on bytes and does not know two-byte characters, so a trail byte that
    // equals a small kana changes as well. 漢字 (8A BF 8E 9A) holds none of the seven bytes and
    // stays as it is.
    const Case cases[] = {
        {"\xA8", "\xB2"},  // ｨ → ｲ
        {"\xAA", "\xB4"},  // ｪ → ｴ
        {"\xAF", "\xC2"},  // ｯ → ﾂ
        {"\xAC", "\xD4"},  // ｬ → ﾔ
        {"\xAD", "\xD5"},  // ｭ → ﾕ
        {"\xAE", "\xD6"},  // ｮ → ﾖ
        {"\xB0", "-"},     // ｰ → -
        {Sjis("ｷｮｳﾄ"), Sjis("ｷﾖｳﾄ")},
        {Sjis("ｾﾝﾀｰ"), Sjis("ｾﾝﾀ-")},
        // ｧ ｩ ｫ are not in the table; neither are large kana, ASCII or the space.
        {Sjis("ｧｩｫｱｲ -1a"), Sjis("ｧｩｫｱｲ -1a")},
        // Trail bytes are replaced too: お (82 A8) becomes ご (82 B2).
        {Sjis("お"), Sjis("ご")},
        {Sjis("漢字"), Sjis("漢字")},
        {"", ""},
    };
    for (const auto& c : cases) {
        const std::string out = NormalizeKana(c.in);
        EXPECT_EQ(out, c.out) << Cp932ToUtf8(c.in);
        // One byte always replaces one byte, also for ｰ, which becomes the single byte "-".
        EXPECT_EQ(out.size(), c.in.size());
    }
}

TEST(NormalizeKana, LeavesEveryOtherByteAlone) {
    const std::string table = "\xA8\xAA\xAF\xAC\xAD\xAE\xB0";
    // The counter is an int because a char could not reach 256 and end the loop.
    for (int b = 0; b < 256; ++b) {
        const std::string in(1, static_cast<char>(b));
        // Searching for a std::string lets byte 0 count as a one-byte text; as a C string it would
        // be empty and found at once, and so be skipped.
        if (table.find(in) == std::string::npos) {
            EXPECT_EQ(NormalizeKana(in), in) << b;
        }
    }
}

struct MatchCase {
    const char* name;
    SearchConditions conditions;  // as typed
    std::string line;
    bool matches;
};

// Codes must equal their field as text, names need only be contained in theirs, and all set
// conditions must hold together. An empty condition is not tested, so it also passes on a line
// without that field, while a set one fails there.
std::vector<MatchCase> MatchCases() {
    const std::string line = Sjis("0001,ﾐｽﾞﾎ,001,ﾄｳｷﾖｳｴｲｷﾞﾖｳﾌﾞ");
    return {
        {"no conditions", {}, line, true},
        {"no conditions, empty line", {}, "", true},
        {"bank code equal", {"0001", "", "", ""}, line, true},
        {"bank code is text, not a number", {"1", "", "", ""}, line, false},
        {"bank code 0001 against field 1", {"0001", "", "", ""}, "1,A,1,B", false},
        {"bank code prefix is not equal", {"000", "", "", ""}, line, false},
        {"branch code equal", {"", "", "001", ""}, line, true},
        {"branch code differs", {"", "", "002", ""}, line, false},
        {"bank name contained", {"", Sjis("ｽﾞ"), "", ""}, line, true},
        {"bank name equals the field", {"", Sjis("ﾐｽﾞﾎ"), "", ""}, line, true},
        {"bank name longer than the field", {"", Sjis("ﾐｽﾞﾎﾐ"), "", ""}, line, false},
        {"small kana typed finds the large form", {"", "", "", Sjis("ﾄｳｷｮｳ")}, line, true},
        {"small kana in the file never matches",
         {"", "", "", Sjis("ｷｮｳ")},
         Sjis("1,A,1,ｷｮｳ"),
         false},
        {"long vowel typed finds the hyphen", {"", "", "", Sjis("ｾﾝﾀｰ")}, Sjis("1,A,1,ｾﾝﾀ-"), true},
        {"trailing space counts", {"", Sjis("ﾐｽﾞﾎ "), "", ""}, line, false},
        {"space in place", {"", Sjis("ﾎ "), "", ""}, Sjis("1,ﾐｽﾞﾎ ﾃｽﾄ,1,B"), true},
        {"all four set", {"0001", Sjis("ﾐｽﾞﾎ"), "001", Sjis("ﾄｳｷﾖｳ")}, line, true},
        {"one of four fails", {"0001", Sjis("ﾐｽﾞﾎ"), "002", Sjis("ﾄｳｷﾖｳ")}, line, false},
        {"missing field fails a set name", {"", "", "", Sjis("ｱ")}, "1,A", false},
        {"missing field fails a set code", {"", "", "1", ""}, "1,A", false},
        {"kana keep their width", {"", Sjis("ｱ"), "", ""}, "1,A,1,B", false},
        {"Latin letters are read whatever their case", {"", "a", "", ""}, "1,A,1,B", true},
        // 銀 is 8B E2; its trail byte alone is found inside the field.
        {"contained at a byte offset inside a character",
         {"", "\xE2", "", ""},
         Sjis("1,銀,1,B"),
         true},
        {"name search stays in its own field", {"", "B", "", ""}, "1,A,1,B", false},
        {"full-width お searched as ご", {"", Sjis("お"), "", ""}, Sjis("1,ご,1,B"), true},
        {"full-width お does not find お", {"", Sjis("お"), "", ""}, Sjis("1,お,1,B"), false},
    };
}

TEST(MatchesConditions, TestsEachSetConditionAgainstItsField) {
    for (const auto& c : MatchCases()) {
        // The conditions pass through MakeSearchConditions first, but the line is used as it
        // stands. Typed ｷｮｳ is therefore searched as ｷﾖｳ and misses a line that holds ｷｮｳ itself;
        // likewise お (82 A8) is searched as 82 B2 and finds only ご.
        EXPECT_EQ(MatchesConditions(MakeSearchConditions(c.conditions), c.line), c.matches)
            << c.name;
    }
}

TEST(MakeSearchConditions, NormalizesOnlyTheNames) {
    // The order is bank code, bank name, branch code, branch name. Both codes hold a byte that
    // NormalizeKana would replace, ｰ and ｯ, so normalising them by mistake would show.
    const SearchConditions s =
        MakeSearchConditions({Sjis("ｰ"), Sjis("ｷｮｳ"), Sjis("ｯ"), Sjis("ｾﾝﾀｰ")});
    EXPECT_EQ(s.bankCode, Sjis("ｰ"));
    EXPECT_EQ(s.bankName, Sjis("ｷﾖｳ"));
    EXPECT_EQ(s.branchCode, Sjis("ｯ"));
    EXPECT_EQ(s.branchName, Sjis("ｾﾝﾀ-"));
}

}  // namespace
