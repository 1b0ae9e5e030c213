/*
 * Checks what the history file says about bank and branch codes that no longer exist, and where
 * that file is looked for. Most cases write one fixture, look up typed conditions in it and
 * compare the described results as UTF-8 text. A missing or unreadable history must give an empty
 * result, not an error.
 */
#include "search/History.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/Sjis.h"
#include "tests/common/TempDir.h"

namespace {

// Takes UTF-8 and stores it as Shift JIS. The stream is a temporary, so the file is complete and
// closed on return.
void Write(const std::string& path, const std::string& utf8) {
    std::ofstream(path, std::ios::binary) << Sjis(utf8);
}

// Seven of the ten lines count as records. The "#" line is none, 9999 has a date without a day,
// and 9998 breaks off after two fields.
const char* const Fixture =
    "#,2019-12-17,2026-08-24,16\r\n"
    "0001,ﾐｽﾞﾎ,123,ｼﾌﾞﾔ,みずほ,渋谷,2019-12-17,2022-04-25,0001,456,みずほ,渋谷中央,確実,支店名\r\n"
    "0118,ﾐﾁﾉｸ,,,みちのく,,2019-12-17,2022-04-25,0117,,青森みちのく,,確実,名称\r\n"
    "0118,ﾐﾁﾉｸ,001,ﾎﾝﾃﾝ,みちのく,本店,2019-12-17,2022-04-25,,,,,,\r\n"
    "0141,ﾎｸｴﾂ,,,北越,,2019-12-17,2020-04-20,0140,,第四北越,,確実,名称\r\n"
    "0141,ﾎｸｴﾂ,020,ﾅｶﾞｵｶ,北越,長岡本店営業部,2019-12-17,2020-04-20,0140,020,第四北越,"
    "長岡本店営業部,確実,支店名\r\n"
    "0544,ﾁﾕｳｷﾖｳ,,,中京,,2019-12-17,2022-04-25,0542,,あいち,,推定,支店名 44/87\r\n"
    "3124,ﾆｲｶﾂﾌﾟ,,,新冠町農協,,2019-12-17,2019-12-17,,,,,,\r\n"
    "9999,ｺﾜﾚ,,,壊れ,,2019-12,2019-12-17,,,,,,\r\n"
    "9998,ｺﾜﾚ\r\n";

// What the history says for conditions, each gone code as the window says it, one a line.
std::string Said(const std::string& path, const SearchConditions& typed) {
    std::string said;
    // One line is added for each result, so an unexpected extra record changes the text as well.
    for (const GoneCode& gone : LookUpHistory(path, typed)) {
        said += Cp932ToUtf8(DescribeGoneCode(gone)) + "\n";
    }
    return said;
}

struct Case {
    SearchConditions typed;
    const char* said;
};

TEST(History, SaysWhereAGoneCodeWent) {
    const TempDir dir;
    Write(dir.File("BankHistory.csv"), Fixture);
    const std::string path = dir.File("BankHistory.csv");
    // A bank condition alone gives only the bank's own record: 0118 yields one line although its
    // branch 001 is in the fixture too. The day is dropped from dates, so 2020-04-20 reads
    // 2020-04. A bank name is found by its kana or its kanji. Where the bank code stays the same,
    // as for 0001, only the new branch is named.
    const Case cases[] = {
        {{"0141", "", "", ""}, "2020-04 までの北越銀行。第四北越銀行 0140 へ\n"},
        {{"0118", "", "", ""}, "2022-04 までのみちのく銀行。青森みちのく銀行 0117 へ\n"},
        {{"0141", "", "020", ""},
         "2020-04 までの北越銀行 長岡本店営業部 020。第四北越銀行 長岡本店営業部 0140-020 へ\n"},
        {{"0001", "", "123", ""}, "2022-04 までのみずほ銀行 渋谷 123。渋谷中央 456 へ\n"},
        {{"0544", "", "", ""},
         "2022-04 までの中京銀行。あいち銀行 0542 へ (推定: 支店名 44/87 が一致)\n"},
        {{"3124", "", "", ""}, "2019-12 までの新冠町農協。移った先はデータにありません\n"},
        {{"", Sjis("ﾎｸｴﾂ"), "", ""}, "2020-04 までの北越銀行。第四北越銀行 0140 へ\n"},
        {{"", Sjis("北越"), "", ""}, "2020-04 までの北越銀行。第四北越銀行 0140 へ\n"},
        {{"0118", "", "001", ""},
         "2022-04 までのみちのく銀行 本店 001。移った先はデータにありません\n"},
        // A code the history does not know, and damaged lines, say nothing.
        {{"0005", "", "", ""}, ""},
        {{"9999", "", "", ""}, ""},
        {{"9998", "", "", ""}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Said(path, c.typed), c.said) << c.typed.bankCode << " " << c.typed.branchCode;
    }
    // With no condition: every record, branches of gone banks too.
    EXPECT_EQ(LookUpHistory(path, {}, false).size(), 7u);
}

TEST(History, MissingOrUnreadableFileSaysNothing) {
    const TempDir dir;
    EXPECT_TRUE(LookUpHistory(dir.File("BankHistory.csv"), {"0141", "", "", ""}).empty());
    // Now the path exists but is a folder, so it cannot be read as a file.
    std::filesystem::create_directory(dir.File("BankHistory.csv"));
    EXPECT_TRUE(LookUpHistory(dir.File("BankHistory.csv"), {"0141", "", "", ""}).empty());
}

#ifndef _WIN32
TEST(History, LivesBesideTheDirectoryOrTheFileItsLinkNames) {
    const TempDir dir;
    std::filesystem::create_directories(dir.File("program"));
    std::filesystem::create_directories(dir.File("state"));
    Write(dir.File("state/BankData.csv"), "");
    std::filesystem::create_symlink(dir.File("state/BankData.csv"),
                                    dir.File("program/BankData.csv"));
    // No history exists in either folder yet, so the answer is the path beside the link itself.
    EXPECT_EQ(HistoryFilePath(dir.File("program/BankData.csv")),
              dir.File("program/BankHistory.csv"));
    Write(dir.File("state/BankHistory.csv"), "");
    // Once a history lies beside the link's target, that one is chosen.
    EXPECT_EQ(HistoryFilePath(dir.File("program/BankData.csv")), dir.File("state/BankHistory.csv"));
    // A bare file name stays relative, with no folder put before it.
    EXPECT_EQ(HistoryFilePath("BankData.csv"), "BankHistory.csv");
}
#endif

}  // namespace
