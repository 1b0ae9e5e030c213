/*
 * Runs whole searches over small data files and checks the rows, their count and the failure text
 * that come out. Each test writes its lines as CP932 into a temporary directory, searches that
 * path through one helper and compares the outcome with rows built by another. File contents,
 * conditions and expected rows are thus compared in CP932, while failure messages are compared in
 * UTF-8.
 */
#include "search/SearchRun.h"

#include <gtest/gtest.h>

#include <vector>

#include "search/SearchError.h"
#include "tests/common/SearchOutcome.h"
#include "tests/common/Sjis.h"
#include "tests/common/TempDir.h"

namespace {

using Outcome = SearchOutcome;

// The run's outcome with its failure in UTF-8, as the checks below spell it.
Outcome Search(const std::string& path, std::string_view bankCode = "",
               std::string_view bankName = "", std::string_view branchCode = "",
               std::string_view branchName = "") {
    // The conditions go on unconverted, so a caller with kana must wrap it in Sjis first; ASCII
    // codes need no conversion.
    Outcome outcome = CollectSearch(path, {std::string(bankCode), std::string(bankName),
                                           std::string(branchCode), std::string(branchName)});
    outcome.failure = Cp932ToUtf8(outcome.failure);
    return outcome;
}

// Codes are given as the search shows them, already padded ("0001", "002"). The written names
// after the four fields stay empty.
ResultRow Row(std::string_view bankCode, std::string_view bankName, std::string_view branchCode,
              std::string_view branchName) {
    return {std::string(bankCode), Sjis(bankName), std::string(branchCode), Sjis(branchName)};
}

class RunSearchTest : public ::testing::Test {
protected:
    // The name is fixed, so a second call within a test puts new contents under the same path.
    std::string WriteData(std::string_view utf8Lines) {
        return m_dir.Write("BankData.csv", Sjis(utf8Lines));
    }
    TempDir m_dir;
};

// Padding fills bank codes to four digits and branch codes to three, with the sign outside the
// count: -5 becomes -0005, " 7" becomes 007, and 12345 stays whole. The repeated line must appear
// twice.
TEST_F(RunSearchTest, NoConditionsListsEveryRecordInFileOrder) {
    const auto path =
        WriteData("1,ｱｲｳ,2,ｴｵ\r\n12345,ｱ,1234,ｲ,extra\r\n1,ｱｲｳ,2,ｴｵ\r\n-5,ﾏｲﾅｽ, 7,ｽﾍﾟｰｽ\r\n");
    const Outcome outcome = Search(path);
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.count, 4);
    const std::vector<ResultRow> expected = {
        Row("0001", "ｱｲｳ", "002", "ｴｵ"),
        // Field 4 is the bank's written name, which rows carry beside the four shown texts.
        {"12345", Sjis("ｱ"), "1234", Sjis("ｲ"), "extra", ""},
        Row("0001", "ｱｲｳ", "002", "ｴｵ"),
        Row("-0005", "ﾏｲﾅｽ", "007", "ｽﾍﾟｰｽ"),
    };
    EXPECT_EQ(outcome.rows, expected);
}

TEST_F(RunSearchTest, ConditionsAreNormalizedButFieldsAreNot) {
    const auto path = WriteData("10,ｷﾖｳﾄ,1,ｾﾝﾀ-\r\n11,ｷｮｳﾄ,1,ｾﾝﾀｰ\r\n12,ｷﾖｳﾄ,2,ｾﾝﾀ-\r\n");
    const Outcome outcome = Search(path, "", Sjis("ｷｮｳ"), "1", Sjis("ｾﾝﾀｰ"));
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.rows, (std::vector<ResultRow>{Row("0010", "ｷﾖｳﾄ", "001", "ｾﾝﾀ-")}));
}

// The branch name D rules out the xx line and the empty line, so their codes never raise an error.
// The last line counts without a line break.
TEST_F(RunSearchTest, NonIntegerCodeInARejectedLineIsHarmless) {
    const auto path = WriteData("1,A,1,B\r\nxx,A,yy,B\r\n\r\n2,C,2,D");
    const Outcome outcome = Search(path, "", "", "", "D");
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.rows, (std::vector<ResultRow>{Row("0002", "C", "002", "D")}));
}

struct FailureCase {
    const char* name;
    std::string_view data;
    std::string_view failure;
    int rowsBefore;
};

// Quotes belong to the field, and a trailing space fails although a leading one passes. The good
// third lines must not be reached.
const FailureCase FailureCases[] = {
    {"empty line stops a search for everything", "1,A,1,B\r\n\r\n2,C,2,D\r\n",
     "'' は整数ではありません", 1},
    {"quoted code", "1,A,1,B\r\n\"0002\",C,2,D\r\n", "'\"0002\"' は整数ではありません", 1},
    {"bad branch code after a good bank code", "1,A,1,B\r\n2,C,2 ,D\r\n3,E,3,F\r\n",
     "'2 ' は整数ではありません", 1},
    {"first line", "x,A,1,B\r\n", "'x' は整数ではありません", 0},
    {"field named as stored", "1,A,1,B\r\n2,C,ｲﾁ,D\r\n", "'ｲﾁ' は整数ではありません", 1},
};

TEST_F(RunSearchTest, FailureKeepsTheRowsBeforeItAndStops) {
    for (const auto& c : FailureCases) {
        const Outcome outcome = Search(WriteData(c.data));
        EXPECT_EQ(outcome.failure, c.failure) << c.name;
        EXPECT_EQ(static_cast<int>(outcome.rows.size()), c.rowsBefore) << c.name;
    }
}

TEST_F(RunSearchTest, MissingFileFailsWithNoRows) {
    const Outcome outcome = Search(m_dir.File("BankData.csv"));
    EXPECT_EQ(outcome.failure, "ファイルが見つかりません");
    EXPECT_TRUE(outcome.rows.empty());
}

TEST_F(RunSearchTest, NothingFoundIsNoFailure) {
    // No code here equals 9999, so the last file is read through and still yields zero rows.
    for (const std::string_view data : {"", "\x1A", "1,A,1,B\r\n2,C,2,D"}) {
        const Outcome outcome = Search(WriteData(data), "9999");
        EXPECT_EQ(outcome.failure, "");
        EXPECT_EQ(outcome.count, 0);
    }
}

TEST_F(RunSearchTest, EachRunReadsTheFileAnew) {
    const auto path = WriteData("1,A,1,B\r\n");
    EXPECT_EQ(Search(path).count, 1);
    WriteData("1,A,1,B\r\n2,C,2,D\r\n");
    EXPECT_EQ(Search(path).count, 2);
}

}  // namespace
