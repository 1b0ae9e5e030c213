#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/Reference.h"
#include "search/Matching.h"
#include "search/SearchRun.h"
#include "tests/common/SearchOutcome.h"
#include "tests/common/Sjis.h"
#include "tests/common/TempDir.h"

namespace {

// Lines of the directory as the importer writes them: four kana fields, then the written bank
// and branch names.
constexpr std::string_view SixFieldLines[] = {
    "0001,ﾐｽﾞﾎ,046,ﾄﾗﾉﾓﾝ,みずほ,虎ノ門",
    "0005,ﾐﾂﾋﾞｼﾕ-ｴﾌｼﾞｴｲ,041,ﾄﾗﾉﾓﾝ,三菱ＵＦＪ,虎ノ門",
    "0005,ﾐﾂﾋﾞｼﾕ-ｴﾌｼﾞｴｲ,133,ｵﾓﾃｻﾝﾄﾞｳ,三菱ＵＦＪ,表参道",
    "0005,ﾐﾂﾋﾞｼﾕ-ｴﾌｼﾞｴｲ,332,ﾄﾗﾉﾓﾝﾁﾕｳｵｳ,三菱ＵＦＪ,虎ノ門中央",
    "0009,ﾐﾂｲｽﾐﾄﾓ,234,ｼﾌﾞﾔｴｷﾏｴ,三井住友,渋谷駅前",
    "0009,ﾐﾂｲｽﾐﾄﾓ,639,ｶｽﾐｶﾞｾｷ,三井住友,霞が関",
    "0017,ｻｲﾀﾏﾘｿﾅ,490,ｶｽﾐｶﾞｾｷ,埼玉りそな,霞ケ関",
    "0138,ﾖｺﾊﾏ,512,ﾐｿﾞﾉｸﾁ,横浜,溝の口",
    "0162,ﾅﾝﾄ,040,JRﾅﾗｴｷﾏｴ,南都,ＪＲ奈良駅前",
    "0190,ﾆｼﾆﾂﾎﾟﾝｼﾃｲ,101,ﾊｶﾀ,西日本シティ,博多",
    "1250,ｻｲﾀﾏｹﾝｼﾝｷﾝ,031,ｶｺﾞﾊﾗ,埼玉縣信金,籠原",
    "1253,ﾊﾝﾉｳｼﾝｷﾝ,036,ｶｽﾐｶﾞｾｷ,飯能信金,霞ヶ関",
    "1680,ｺｳﾍﾞｼﾝｷﾝ,028,ﾎﾟ-ﾄｱｲﾗﾝﾄﾞ,神戸信金,ポートアイランド",
    "2963,ﾁﾕｳｵｳﾛｳｷﾝ,315,ｶｽﾐｶﾞｾｷ,中央労金,霞が関",
};

// The same directory as a program that knows four fields writes it.
std::string FileBytes(bool written) {
    std::string bytes;
    for (std::string_view line : SixFieldLines) {
        if (!written) {
            std::size_t at = 0;
            for (int comma = 0; comma < 4; ++comma) {
                at = line.find(',', at) + 1;
            }
            line = line.substr(0, at - 1);
        }
        bytes += Sjis(line) + "\r\n";
    }
    return bytes;
}

struct Case {
    const char* name;
    // Written conditions (UTF-8), and kana ones that find the same branches.
    const char* bank;
    const char* branch;
    const char* kanaBank;
    const char* kanaBranch;
    std::vector<std::string> codes;  // bank and branch code of each row
};

const Case Cases[] = {
    {"full-width letters are ASCII", "", "JR奈良", "", "JRﾅﾗ", {"0162 040"}},
    {"hiragana is katakana, 銀行 left out",
     "三菱UFJ銀行",
     "虎の門",
     "ﾐﾂﾋﾞｼﾕ-ｴﾌｼﾞｴｲ",
     "ﾄﾗﾉﾓﾝ",
     {"0005 041", "0005 332"}},
    {"katakana is hiragana", "", "溝ノ口", "", "ﾐｿﾞﾉｸﾁ", {"0138 512"}},
    {"small kana are large", "西日本シテイ", "", "ﾆｼﾆﾂﾎﾟﾝｼﾃｲ", "", {"0190 101"}},
    {"half-width kana with voiced marks", "", "ﾎﾟｰﾄアイランド", "", "ﾎﾟｰﾄｱｲﾗﾝﾄﾞ", {"1680 028"}},
    {"ケ ヶ が between kanji",
     "",
     "霞ヶ関",
     "",
     "ｶｽﾐｶﾞｾｷ",
     {"0009 639", "0017 490", "1253 036", "2963 315"}},
    {"old kanji", "埼玉県", "", "ｻｲﾀﾏｹﾝ", "", {"1250 031"}},
    {"信用金庫 as 信金", "飯能信用金庫", "", "ﾊﾝﾉｳｼﾝｷﾝ", "", {"1253 036"}},
    {"労働金庫 as 労金", "中央労働金庫", "霞が関", "ﾁﾕｳｵｳﾛｳｷﾝ", "ｶｽﾐｶﾞｾｷ", {"2963 315"}},
    {"銀行 and 支店 left out", "三井住友銀行", "渋谷駅前支店", "ﾐﾂｲｽﾐﾄﾓ", "ｼﾌﾞﾔｴｷﾏｴ", {"0009 234"}},
    {"a kana bank with a written branch", "ﾐｽﾞﾎ", "虎ノ門", "ﾐｽﾞﾎ", "ﾄﾗﾉﾓﾝ", {"0001 046"}},
    // 表 is 95 5C and ポ is 83 7C: a condition starting with \ or | is not their second half.
    {"never the half of 表", "", "\\参道", "", "\\ｻﾝﾄﾞｳ", {}},
    {"never the half of ポ", "", "|ートアイランド", "", "|-ﾄｱｲﾗﾝﾄﾞ", {}},
};

std::vector<std::string> Codes(const SearchOutcome& outcome) {
    std::vector<std::string> codes;
    for (const ResultRow& row : outcome.rows) {
        codes.push_back(row.bankCode + " " + row.branchCode);
    }
    return codes;
}

SearchConditions Typed(const char* bank, const char* branch) {
    return {"", Sjis(bank), "", Sjis(branch)};
}

// The rows a search gives under the four-field rules alone, every name compared as bytes with the
// kana fields: what the program answered before it knew written names.
SearchOutcome FourFieldAnswer(std::string_view bytes, const SearchConditions& typed) {
    SearchConditions conditions = MakeSearchConditions(typed);
    conditions.bankWritten.reset();
    conditions.branchWritten.reset();
    SearchOutcome outcome;
    for (const auto& row : reference::Run(bytes, conditions).rows) {
        outcome.rows.push_back({row[0], row[1], row[2], row[3]});
    }
    outcome.count = static_cast<int>(outcome.rows.size());
    return outcome;
}

class WrittenSearch : public ::testing::Test {
protected:
    void SetUp() override {
        m_six = m_dir.Write("six.csv", FileBytes(true));
        m_four = m_dir.Write("four.csv", FileBytes(false));
    }
    TempDir m_dir;
    std::string m_six;
    std::string m_four;
};

TEST_F(WrittenSearch, WrittenConditionsFindTheWrittenNames) {
    for (const Case& c : Cases) {
        const SearchConditions typed = Typed(c.bank, c.branch);
        const SearchOutcome outcome = CollectSearch(m_six, typed);
        EXPECT_EQ(Codes(outcome), c.codes) << c.name;
        EXPECT_EQ(outcome, ReferenceSearch(FileBytes(true), typed)) << c.name;
        // Lines and fields crossing block boundaries, and the anchors' scan, change nothing.
        for (const std::size_t blockSize : {1, 2, 7}) {
            EXPECT_EQ(CollectSearch(m_six, typed, blockSize), outcome) << c.name << blockSize;
        }
    }
}

TEST_F(WrittenSearch, KanaConditionsFindTheSameRowsInEitherFile) {
    for (const Case& c : Cases) {
        const SearchConditions typed = Typed(c.kanaBank, c.kanaBranch);
        EXPECT_EQ(Codes(CollectSearch(m_six, typed)), c.codes) << c.name;
        const SearchOutcome four = CollectSearch(m_four, typed);
        EXPECT_EQ(Codes(four), c.codes) << c.name;
        EXPECT_EQ(four, FourFieldAnswer(FileBytes(false), typed)) << c.name;
    }
}

TEST_F(WrittenSearch, AFourFieldFileAnswersAsItAlwaysDid) {
    for (const Case& c : Cases) {
        for (const SearchConditions& typed :
             {Typed(c.bank, c.branch), Typed(c.kanaBank, c.kanaBranch)}) {
            for (const std::size_t blockSize : {std::size_t{1}, DataFile::DefaultBlockSize}) {
                EXPECT_EQ(CollectSearch(m_four, typed, blockSize),
                          FourFieldAnswer(FileBytes(false), typed))
                    << c.name;
            }
        }
    }
}

TEST_F(WrittenSearch, RowsCarryTheWrittenNames) {
    const SearchOutcome outcome = CollectSearch(m_six, Typed("", "霞ヶ関"));
    std::vector<std::string> names;
    for (const ResultRow& row : outcome.rows) {
        names.push_back(Cp932ToUtf8(row.bankWrittenName + "," + row.branchWrittenName));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"三井住友,霞が関", "埼玉りそな,霞ケ関",
                                               "飯能信金,霞ヶ関", "中央労金,霞が関"}));
    EXPECT_EQ(CollectSearch(m_four, Typed("", "ｶｽﾐｶﾞｾｷ")).rows.front().branchWrittenName, "");
}

// A written field that is there but empty leaves the line to its kana field, as a missing one.
TEST_F(WrittenSearch, AnEmptyWrittenFieldIsTestedAsAFourFieldLine) {
    const std::string path = m_dir.Write(
        "mixed.csv", Sjis("0001,ﾐｽﾞﾎ,001,東京,,\r\n0001,ﾐｽﾞﾎ,002,ﾄｳｷﾖｳ,みずほ,東京\r\n"));
    EXPECT_EQ(Codes(CollectSearch(path, Typed("", "東京"))),
              (std::vector<std::string>{"0001 001", "0001 002"}));
}

}  // namespace
