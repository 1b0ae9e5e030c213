
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <sstream>
#include <vector>

#include "search/SampleStamp.h"
#include "tests/common/RunProgram.h"
#include "tests/common/SampleTime.h"
#include "tests/common/Sjis.h"
#include "tests/common/TempDir.h"

namespace {

using Result = ProgramResult;

// Runs the real tool with args and no standard input, capturing both output streams.
Result RunTool(const std::vector<std::string>& args, const Launch& launch = {}) {
    return RunProgram(SEARCH_TOOL, args, launch);
}

// The lines of the shipped directory, each split at its commas.
std::vector<std::vector<std::string>> ShippedRecords() {
    const std::string bytes = Slurp(SHIPPED_DATA);
    std::vector<std::vector<std::string>> records;
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = bytes.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "the last line has no CR LF";
        const std::string line = bytes.substr(start, end - start);
        std::vector<std::string> fields(1);
        for (const char c : line) {
            if (c == ',') {
                fields.emplace_back();
            } else {
                fields.back() += c;
            }
        }
        records.push_back(fields);
        start = end == std::string::npos ? bytes.size() : end + 2;
    }
    return records;
}

// What the tool prints for a record: the fields with tabs between them, in UTF-8.
std::string Printed(const std::vector<std::string>& record) {
    return Cp932ToUtf8(record[0] + "\t" + record[1] + "\t" + record[2] + "\t" + record[3]) + "\n";
}

TEST(SearchTool, ShippedDirectoryIsWholeAndWellFormed) {
    const auto records = ShippedRecords();
    ASSERT_GT(records.size(), 20000u);
    const auto isCode = [](const std::string& field, std::size_t width) {
        return field.size() == width && field.find_first_not_of("0123456789") == std::string::npos;
    };
    // Names hold printable ASCII and half-width katakana, already in the search's form.
    const auto isName = [](const std::string& field) {
        return !field.empty() && std::all_of(field.begin(), field.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return (byte >= 0x20 && byte < 0x7F) ||
                   (byte >= 0xA1 && byte <= 0xDF && byte != 0xA8 && byte != 0xAA &&
                    !(byte >= 0xAC && byte <= 0xB0));
        });
    };
    // Written names are CP932 text with at least one double-byte character each, so a search
    // for them is a written one.
    const auto isWritten = [](const std::string& field) {
        const bool doubleByte = std::any_of(field.begin(), field.end(), [](char c) {
            return IsCp932LeadByte(static_cast<unsigned char>(c));
        });
        return doubleByte && Cp932ToUtf8(field).find("\uFFFD") == std::string::npos &&
               std::none_of(field.begin(), field.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    };
    std::string all;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& r = records[i];
        ASSERT_EQ(r.size(), 6u) << "line " << i + 1;
        EXPECT_TRUE(isCode(r[0], 4) && isCode(r[2], 3)) << "line " << i + 1;
        EXPECT_TRUE(isName(r[1]) && isName(r[3])) << "line " << i + 1;
        EXPECT_TRUE(isWritten(r[4]) && isWritten(r[5])) << "line " << i + 1;
        if (i > 0) {
            EXPECT_LT(records[i - 1][0] + records[i - 1][2], r[0] + r[2]) << "line " << i + 1;
        }
        all += Printed(r);
    }
    // With no condition the search hands back every line, each as it is stored.
    const Result result = RunTool({});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out == all) << "the search did not return the whole directory";
}

TEST(SearchTool, AnswersFromTheShippedDirectoryBesideIt) {
    std::string expected;
    for (const auto& record : ShippedRecords()) {
        if (record[1].find(Sjis("ﾐｽﾞﾎ")) != std::string::npos &&
            record[3].find(Sjis("ｼﾝｼﾞﾕｸ")) != std::string::npos) {
            expected += Printed(record);
        }
    }
    EXPECT_NE(expected.find("0001\tﾐｽﾞﾎ\t"), std::string::npos) << expected;
    const Result result = RunTool({"--bank-name", "ﾐｽﾞﾎ", "--branch-name", "ｼﾝｼﾞｭｸ"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, "");
}

// A ゆうちょ 記号番号 in any condition finds bank 9900's branch it names, and every row gets the
// account type and number as two more fields; one that cannot be is a usage error saying why.
TEST(SearchTool, YuchoAccountGivesTheBranchTypeAndNumber) {
    struct Case {
        std::vector<std::string> args;
        const char* branch;
        const char* added;
    };
    const Case cases[] = {
        {{"--bank-code", "10170-12345671"}, "018", "\t普通\t1234567"},
        {{"--text", "10170-12345671"}, "018", "\t普通\t1234567"},
        {{"--text", "ゆうちょ銀行 記号 12340 番号 1234561"}, "238", "\t普通\t0123456"},
        {{"--branch-name", "記号 12340 番号 1234561"}, "238", "\t普通\t0123456"},
        {{"--bank-name", "ﾐｽﾞﾎ", "--branch-code", "００１５０－６－１２３４５６"},
         "019",
         "\t当座\t0123456"},
    };
    for (const Case& c : cases) {
        std::string expected;
        for (const auto& record : ShippedRecords()) {
            if (record[0] == "9900" && record[2] == c.branch) {
                std::string line = Printed(record);
                line.insert(line.size() - 1, c.added);
                expected += line;
            }
        }
        ASSERT_NE(expected, "") << c.branch;
        const Result result = RunTool(c.args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, expected) << c.args.back();
    }
    const Result refusedLine = RunTool({"--text", "10170-12345670"});
    EXPECT_EQ(refusedLine.status, 2);
    EXPECT_EQ(refusedLine.out, "");
    const Result refused = RunTool({"--bank-code", "10170-12345670"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(
        refused.err.find("通常貯金の番号は最後の数字が 1 です (12345670 は 0 で終わっています)"),
        std::string::npos)
        << refused.err;
}

// The shipped history of gone codes: every code of the releases since 2019-12 that the directory
// no longer lists, none that it lists, and where the merged banks went.
TEST(SearchTool, HistoryKnowsTheCodesGoneSince2019) {
    std::set<std::string> current;
    for (const auto& record : ShippedRecords()) {
        current.insert(record[0] + "," + record[2]);
        current.insert(record[0] + ",");
    }
    const Result all = RunTool({"--history"});
    ASSERT_EQ(all.status, 0) << all.err;
    std::size_t lines = 0;
    for (std::size_t start = 0; start < all.out.size(); ++lines) {
        const std::size_t end = all.out.find('\n', start);
        const std::string line = all.out.substr(start, end - start);
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = line.find('\t', tab1 + 1);
        const std::size_t tab3 = line.find('\t', tab2 + 1);
        const std::string codes =
            line.substr(0, tab1) + "," + line.substr(tab2 + 1, tab3 - tab2 - 1);
        EXPECT_FALSE(current.contains(codes)) << line;
        start = end + 1;
    }
    EXPECT_GE(lines, 1500u);
    const Result hokuetsu = RunTool({"--history", "--bank-code", "0141"});
    EXPECT_EQ(hokuetsu.status, 0) << hokuetsu.err;
    EXPECT_TRUE(hokuetsu.out.starts_with("0141\tﾎｸｴﾂ\t\t\t北越\t\t2019-12-17\t2020-04-20\t0140\t"))
        << hokuetsu.out;
    EXPECT_TRUE(hokuetsu.out.ends_with("\t2020-04 までの北越銀行。第四北越銀行 0140 へ\n"))
        << hokuetsu.out;
    EXPECT_NE(RunTool({"--history", "--bank-code", "0118"}).out.find("青森みちのく銀行 0117 へ"),
              std::string::npos);
    // A search that finds current rows prints them and nothing more.
    EXPECT_EQ(RunTool({"--history", "--bank-code", "0140", "--branch-code", "020"}).out,
              RunTool({"--bank-code", "0140", "--branch-code", "020"}).out);
    // Without --history the tool prints what it always printed: nothing.
    EXPECT_EQ(RunTool({"--bank-code", "0141"}).out, "");
}

// --version names the tool's version, the file it would search and where that file's data comes
// from: the shipped sample by its stamp read in the zone the tool runs in, any other file by its
// last-write time.
TEST(SearchTool, VersionDescribesTheDirectoryFile) {
    TempDir dir;
    const std::string copy = dir.Write("BankData.csv", Slurp(SHIPPED_DATA));
    // The sample's stamp as 09:00 Japan time (UTC+9, no summer time), as the package carries it.
    std::tm sample = SampleCalendarTime();
    const std::time_t japanSample = ::timegm(&sample) - 9 * 3600;
    const std::string sampleLine = "  同梱の見本: " + std::string(SampleDataSource) + " (" +
                                   std::string(SampleDataDate) + " のデータ)\n";
    // The same instant read in UTC: another hour, so not the sample there.
    char utcShown[32];
    std::tm utc{};
    ::gmtime_r(&japanSample, &utc);
    std::strftime(utcShown, sizeof utcShown, "%Y-%m-%d %H:%M", &utc);
    struct Case {
        std::string path;
        std::time_t stamp;  // 0: left as it is
        std::string zone;
        std::string described;
    };
    const Case cases[] = {
        {SHIPPED_DATA, 0, "Asia/Tokyo", sampleLine},
        {copy, japanSample, "Asia/Tokyo", sampleLine},
        {copy, japanSample, "UTC", "  最終更新: " + std::string(utcShown) + "\n"},
        {copy, 951827696, "UTC", "  最終更新: 2000-02-29 12:34\n"},
        {copy, 951827696, "Asia/Tokyo", "  最終更新: 2000-02-29 21:34\n"},
        {dir.File("missing.csv"), 0, "UTC", "  (ファイルがありません)\n"},
    };
    for (const Case& c : cases) {
        if (c.stamp != 0) {
            const timespec written{c.stamp, 0};
            const timespec times[] = {written, written};  // access and modification
            ASSERT_EQ(::utimensat(AT_FDCWD, c.path.c_str(), times, 0), 0);
        }
        const std::vector<std::string> args =
            c.path == SHIPPED_DATA ? std::vector<std::string>{"--version"}
                                   : std::vector<std::string>{"--data", c.path, "--version"};
        Launch launch;
        launch.environment = {"TZ=" + c.zone};
        const Result result = RunTool(args, launch);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "mitsuketarou-search " PROJECT_VERSION "\nデータ: " +
                                  (c.path == SHIPPED_DATA
                                       ? std::filesystem::path(SEARCH_TOOL).parent_path().string() +
                                             "/BankData.csv"
                                       : c.path) +
                                  "\n" + c.described)
            << c.path << " in " << c.zone;
    }
}

TEST(SearchTool, TakesUtf8ConditionsAndPrintsUtf8Rows) {
    TempDir dir;
    const auto data =
        dir.Write("data.csv", Sjis("1,ｷﾖｳﾄ,10,ｾﾝﾀ-\r\n2,ｵｵｻｶ,20,ｾﾝﾀ-\r\n3,ｷﾖｳﾄ,30,ﾎﾝﾃﾝ\r\n"));
    const Result result = RunTool({"--data", data, "--bank-name", "ｷｮｳ", "--branch-name", "ｾﾝﾀｰ"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "0001\tｷﾖｳﾄ\t010\tｾﾝﾀ-\n");
}

TEST(SearchTool, WrittenAddsTheWrittenNamesAsColumnsFiveAndSix) {
    TempDir dir;
    const auto data = dir.Write(
        "data.csv",
        Sjis("1,ﾐｽﾞﾎ,46,ﾄﾗﾉﾓﾝ,みずほ,虎ノ門\r\n2,ｷﾖｳﾄ,10,ﾎﾝﾃﾝ\r\n3,ｱ,1,ｲ,\x1B[31m,ﾃ\r\n"));
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{}, "0001\tﾐｽﾞﾎ\t046\tﾄﾗﾉﾓﾝ\n0002\tｷﾖｳﾄ\t010\tﾎﾝﾃﾝ\n0003\tｱ\t001\tｲ\n"},
        // A line without written names has the two columns empty; control characters are never
        // written out.
        {{"--written"},
         "0001\tﾐｽﾞﾎ\t046\tﾄﾗﾉﾓﾝ\tみずほ\t虎ノ門\n0002\tｷﾖｳﾄ\t010\tﾎﾝﾃﾝ\t\t\n"
         "0003\tｱ\t001\tｲ\t\uFFFD[31m\tﾃ\n"},
        {{"--branch-name", "虎の門", "--written"}, "0001\tﾐｽﾞﾎ\t046\tﾄﾗﾉﾓﾝ\tみずほ\t虎ノ門\n"},
        // A flag takes no value: the option after it is read as one.
        {{"--written", "--bank-code", "2"}, "0002\tｷﾖｳﾄ\t010\tﾎﾝﾃﾝ\t\t\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--data", data};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result result = RunTool(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
    }
}

// Names as printed on an invoice find their branches in the shipped directory.
TEST(SearchTool, FindsBranchesByTheirWrittenNames) {
    const auto codes = [](const Result& result) {
        std::vector<std::string> found;
        for (std::size_t start = 0; start < result.out.size();) {
            const std::size_t end = result.out.find('\n', start);
            const std::string line = result.out.substr(start, end - start);
            const std::size_t tab1 = line.find('\t');
            const std::size_t tab2 = line.find('\t', tab1 + 1);
            const std::size_t tab3 = line.find('\t', tab2 + 1);
            found.push_back(line.substr(0, tab1) + " " + line.substr(tab2 + 1, tab3 - tab2 - 1));
            start = end + 1;
        }
        return found;
    };
    EXPECT_EQ(codes(RunTool({"--bank-name", "三井住友銀行", "--branch-name", "渋谷駅前支店"})),
              std::vector<std::string>{"0009 234"});
    EXPECT_EQ(codes(RunTool({"--bank-name", "三菱UFJ銀行", "--branch-name", "虎の門"})),
              (std::vector<std::string>{"0005 041", "0005 332"}));
    // Every branch written 霞ケ関, 霞ヶ関 or 霞が関.
    std::vector<std::string> kasumigaseki;
    for (const auto& record : ShippedRecords()) {
        for (const char* written : {"霞ケ関", "霞ヶ関", "霞が関"}) {
            if (record.size() > 5 && record[5].find(Sjis(written)) != std::string::npos) {
                kasumigaseki.push_back(record[0] + " " + record[2]);
            }
        }
    }
    EXPECT_GE(kasumigaseki.size(), 3u);
    for (const char* typed : {"霞ヶ関", "霞ケ関", "霞が関"}) {
        EXPECT_EQ(codes(RunTool({"--branch-name", typed})), kasumigaseki) << typed;
    }
}

TEST(SearchTool, FailurePrintsTheRowsBeforeItAndTheMessage) {
    TempDir dir;
    const auto data = dir.Write("data.csv", Sjis("1,A,1,B\r\n2,C,2x,D\r\n3,E,3,F\r\n"));
    const Result result = RunTool({"--data", data});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "0001\tA\t001\tB\n");
    EXPECT_EQ(result.err, "mitsuketarou-search: " + data + ": '2x' は整数ではありません.\n");

    const Result missing = RunTool({"--data", dir.File("none.csv")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              "mitsuketarou-search: " + dir.File("none.csv") + ": ファイルが見つかりません.\n");
}

// The shipped directory saved with LF line ends, or as UTF-8 with its byte-order mark, prints what
// the shipped one prints; a UTF-8 line that CP932 cannot hold stops the tool and is named.
TEST(SearchTool, ReadsTheDirectoryAsEditorsAndSpreadsheetsSaveIt) {
    TempDir dir;
    const std::string shipped = Slurp(SHIPPED_DATA);
    std::string lf;
    for (const char c : shipped) {
        if (c != '\r') {
            lf += c;
        }
    }
    const std::string copies[] = {dir.Write("lf.csv", lf),
                                  dir.Write("utf8.csv", "\xEF\xBB\xBF" + Cp932ToUtf8(lf))};
    for (const std::vector<std::string>& query :
         {std::vector<std::string>{"--branch-name", "shibuya"},
          {"--bank-code", "0005"},
          {"--bank-name", "三井住友", "--written"}}) {
        std::vector<std::string> args = {"--data", SHIPPED_DATA};
        args.insert(args.end(), query.begin(), query.end());
        const Result expected = RunTool(args);
        ASSERT_EQ(expected.status, 0);
        ASSERT_GT(std::count(expected.out.begin(), expected.out.end(), '\n'), 10);
        for (const std::string& copy : copies) {
            args[1] = copy;
            const Result result = RunTool(args);
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.out, expected.out) << copy << " " << query.back();
        }
    }
    const auto bad = dir.Write("bad.csv",
                               "\xEF\xBB\xBF"
                               "1,A,1,B\n2,\xF0\x9F\x98\x80,2,D\n");
    const Result result = RunTool({"--data", bad});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "0001\tA\t001\tB\n");
    EXPECT_EQ(result.err,
              "mitsuketarou-search: " + bad +
                  ": データの 2 行目の文字 U+1F600 はシフト JIS (CP932) で書けません.\n");
}

TEST(SearchTool, NeverWritesControlCharactersFromTheFile) {
    TempDir dir;
    const auto data = dir.Write("data.csv", "1,\x1B]0;owned\x07,1,a\tb\x7F\r\n1,\x1B,x\r\n");
    const Result result = RunTool({"--data", data});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "0001\t\uFFFD]0;owned\uFFFD\t001\ta\uFFFDb\uFFFD\n");
    EXPECT_EQ(result.err, "mitsuketarou-search: " + data + ": 'x' は整数ではありません.\n");
    for (const char c : result.out + result.err) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte >= 0x20 || byte == '\n' || byte == '\t') << int(byte);
    }
}

TEST(SearchTool, UsageErrorsExitWithTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string_view problem;
    };
    const Case cases[] = {
        {{"--bank"}, "知らない指定です: --bank"},
        {{"--bank-code"}, "--bank-code には値が必要です"},
        {{"positional"}, "知らない指定です: positional"},
        {{"--bank-name", "한국"},
         "--bank-name の値に、シフト JIS で表せない文字 (U+D55C, U+AD6D) しかありません"},
        {{"--branch-name", "😀"},
         "--branch-name の値に、シフト JIS で表せない文字 (U+1F600) しかありません"},
        {{"--bank-code", " 😀\n"},
         "--bank-code の値に、シフト JIS で表せない文字 (U+1F600) しかありません"},
        {{"--branch-name", "\xFF"}, "--branch-name の値が UTF-8 ではありません"},
        // Overlong forms, encoded surrogates and values past U+10FFFF are not UTF-8 at all.
        {{"--bank-name", "\xC0\xAF"}, "--bank-name の値が UTF-8 ではありません"},
        {{"--bank-name", "\xE0\x80\xAF"}, "--bank-name の値が UTF-8 ではありません"},
        {{"--bank-name", "\xED\xA0\x80"}, "--bank-name の値が UTF-8 ではありません"},
        {{"--bank-name", "\xF4\x90\x80\x80"}, "--bank-name の値が UTF-8 ではありません"},
    };
    for (const auto& c : cases) {
        const Result result = RunTool(c.args);
        EXPECT_EQ(result.status, 2) << c.args[0];
        EXPECT_EQ(result.out, "") << c.args[0];
        EXPECT_TRUE(result.err.starts_with("mitsuketarou-search: " + std::string(c.problem) +
                                           "\n\n使い方: mitsuketarou-search"))
            << result.err;
    }
}

// Without --data the tool reads the BankData.csv in its own folder: the folder of the program
// file itself, also when it is started through a link in another folder (the installed layout),
// and never the one of the link or the current folder.
TEST(SearchTool, ReadsTheDirectoryBesideTheProgramItself) {
    TempDir dir;
    const std::filesystem::path program = dir.File("lib/mitsuketarou-search");
    std::filesystem::create_directories(program.parent_path());
    std::filesystem::create_directories(dir.File("bin"));
    std::filesystem::copy_file(SEARCH_TOOL, program);
    dir.Write("lib/BankData.csv", "1,beside,1,program\r\n");
    dir.Write("bin/BankData.csv", "2,beside,2,link\r\n");
    dir.Write("BankData.csv", "3,current,3,folder\r\n");
    const std::string link = dir.File("bin/mitsuketarou-search");
    std::filesystem::create_symlink("../lib/mitsuketarou-search", link);
    Launch inDir;
    inDir.folder = dir.Path();
    for (const std::string& started : {program.string(), link}) {
        const Result result = RunProgram(started, {}, inDir);
        EXPECT_EQ(result.status, 0) << started << ": " << result.err;
        EXPECT_EQ(result.out, "0001\tbeside\t001\tprogram\n") << started;
    }
}

TEST(SearchTool, BareFileNameIsLookedForInTheCurrentFolder) {
    TempDir dir;
    dir.Write("here.csv", Sjis("7,ｱ,8,ｲ\r\n"));
    Launch inDir;
    inDir.folder = dir.Path();
    const Result found = RunTool({"--data", "here.csv"}, inDir);
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out, "0007\tｱ\t008\tｲ\n");
    const Result missing = RunTool({"--data", "nope.csv"}, inDir);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "mitsuketarou-search: nope.csv: ファイルが見つかりません.\n");
}

// Rows that fill the output buffer several times over, and fields wider than the buffer itself,
// come out whole and in order.
TEST(SearchTool, LongOutputCrossesTheBufferIntact) {
    TempDir dir;
    std::string data;
    std::string expected;
    const std::string wideName(3 << 20, '\xB1');  // 3 MiB of ｱ, 9 MiB as UTF-8
    std::string wideUtf8;
    for (std::size_t i = 0; i < wideName.size(); ++i) {
        wideUtf8 += "ｱ";
    }
    for (int i = 0; i < 60000; ++i) {
        data += std::to_string(i % 10000) + ",\x8B\xE2\xB1," + std::to_string(i % 1000) + ",";
        char code[32];
        std::snprintf(code, sizeof code, "%04d\t銀ｱ\t%03d\t", i % 10000, i % 1000);
        expected += code;
        if (i == 30000) {
            data += wideName;
            expected += wideUtf8;
        } else {
            data += "\x83\x41";
            expected += "ア";
        }
        data += "\r\n";
        expected += "\n";
    }
    const Result result = RunTool({"--data", dir.Write("big.csv", data)});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.size(), expected.size());
    EXPECT_TRUE(result.out == expected);
}

TEST(SearchTool, WriteFailureSaysWhyAndExitsWithOne) {
    Launch full;
    full.stdoutPath = "/dev/full";
    const Result result = RunTool({}, full);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "mitsuketarou-search: 標準出力に書き込めません: " +
                              std::string(std::strerror(ENOSPC)) + "\n");

    const Result help = RunTool({"--help"}, full);
    EXPECT_EQ(help.status, 1);
    EXPECT_NE(help.err.find("標準出力に書き込めません"), std::string::npos);
}

TEST(SearchTool, ReaderThatLeavesEarlyEndsTheToolQuietly) {
    Launch gone;
    gone.closedPipe = true;
    const Result signalled = RunTool({}, gone);
    EXPECT_EQ(signalled.signal, SIGPIPE);
    EXPECT_EQ(signalled.err, "");

    gone.ignoreSigpipe = true;
    const Result ignored = RunTool({}, gone);
    EXPECT_EQ(ignored.status, 1);
    EXPECT_EQ(ignored.err, "");
}

// With one descriptor to spare (the data file's) the tool still converts every row: nothing it
// converts with needs a file once the search has started.
TEST(SearchTool, WorksWithOneSpareFileDescriptor) {
    const Result plain = RunTool({});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_FALSE(plain.out.empty());
    Launch few;
    few.fileLimit = 4;
    const Result limited = RunTool({}, few);
    EXPECT_EQ(limited.status, 0) << limited.err;
    EXPECT_EQ(limited.out, plain.out);
}

}  // namespace

// Names typed in romaji or kana are searched as their half-width spelling; --raw turns that off.
TEST(SearchTool, ConvertsRomajiAndKanaNamesUnlessRaw) {
    TempDir dir;
    const auto data =
        dir.Write("data.csv", Sjis("1,ﾐｽﾞﾎ,5,ｼﾝｼﾞﾕｸ\r\n2,ﾌｱｲﾙ,6,ﾌｱﾐﾘ-\r\n3,ﾐﾂｲ,7,ｼﾝｼﾞﾕｸﾁﾕｳｵｳ\r\n"
                                   "4,ｷﾝﾕｳ,8,ﾎﾝﾃﾝ\r\n"));
    struct Case {
        std::vector<std::string> typed;
        std::vector<std::string> halfWidth;  // the same search spelt as the directory spells it
    };
    const Case cases[] = {
        {{"--branch-name", "shinjuku"}, {"--branch-name", "ｼﾝｼﾞﾕｸ"}},
        {{"--branch-name=sinzyuku"}, {"--branch-name", "ｼﾝｼﾞﾕｸ"}},
        {{"--bank-name", "みずほ"}, {"--bank-name", "ﾐｽﾞﾎ"}},
        {{"--bank-name", "fa"}, {"--bank-name", "ﾌｱ"}},
        {{"--bank-name", "ファイル", "--branch-name", "famiri-"}, {"--branch-name", "ﾌｱﾐﾘｰ"}},
        {{"--bank-name", "kin'yuu"}, {"--bank-name", "ｷﾝﾕｳ"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> typed = {"--data", data};
        typed.insert(typed.end(), c.typed.begin(), c.typed.end());
        std::vector<std::string> halfWidth = {"--data", data, "--raw"};
        halfWidth.insert(halfWidth.end(), c.halfWidth.begin(), c.halfWidth.end());
        const Result converted = RunTool(typed);
        const Result expected = RunTool(halfWidth);
        EXPECT_EQ(converted.status, 0) << converted.err;
        EXPECT_NE(expected.out, "") << c.typed.back();
        EXPECT_EQ(converted.out, expected.out) << c.typed.back();
    }
    // --raw takes the name as it stands, wherever it comes among the options.
    EXPECT_EQ(RunTool({"--data", data, "--branch-name", "shinjuku", "--raw"}).out, "");
    EXPECT_EQ(RunTool({"--raw", "--data", data, "--bank-name", "みずほ"}).out, "");
}

// Every word in Latin letters the shipped directory holds, typed in capitals, finds every row
// whose name holds it: capitals are searched as written first, even where the word also reads as
// romaji (DANDAN, USEN, ANA).
TEST(SearchTool, LatinWordsOfTheDirectoryFindTheirRows) {
    const auto records = ShippedRecords();
    std::set<std::pair<std::size_t, std::string>> words;  // (name field, word)
    for (const auto& record : records) {
        for (const std::size_t field : {1u, 3u}) {
            const std::string& name = record[field];
            for (std::size_t i = 0; i < name.size();) {
                std::size_t end = i;
                while (end < name.size() && std::isupper(static_cast<unsigned char>(name[end]))) {
                    ++end;
                }
                if (end > i) {
                    words.insert({field, name.substr(i, end - i)});
                }
                i = end + 1;
            }
        }
    }
    ASSERT_TRUE(words.count({3, "VIVION"}) && words.count({3, "DANDAN"}));
    for (const auto& [field, word] : words) {
        std::string rows;
        for (const auto& record : records) {
            if (record[field].find(word) != std::string::npos) {
                rows += Printed(record);
            }
        }
        const std::string option = field == 1 ? "--bank-name" : "--branch-name";
        // Every row that holds the word as written, and those whose kana read as it (UFJ spelt
        // out as ﾕ-ｴﾌｼﾞｴｲ).
        const Result result = RunTool({option, word});
        EXPECT_EQ(result.status, 0) << result.err;
        for (std::size_t at = 0, end = 0; at < rows.size(); at = end + 1) {
            end = rows.find('\n', at);
            EXPECT_NE(result.out.find(rows.substr(at, end - at + 1)), std::string::npos)
                << option << " " << word << ": " << rows.substr(at, end - at);
        }
    }
}

// Names as invoices, statements and English documents write them find their branch: every row
// is of the bank the name says (where it says one), and the branch is among them.
TEST(SearchTool, DocumentNamesFindTheirBranch) {
    struct Case {
        std::vector<std::string> args;
        std::string bank;    // every row's bank code, or "" for any bank
        std::string branch;  // a row's branch kana (CP932 as written here)
        int count = -1;      // the rows, where the case fixes them
    };
    const Case cases[] = {
        {{"--branch-name", "Tokyo"}, "", "ﾄｳｷﾖｳ"},
        {{"--branch-name", "TOKYO"}, "", "ﾄｳｷﾖｳ"},
        {{"--branch-name", "Tōkyō"}, "", "ﾄｳｷﾖｳ"},
        {{"--branch-name", "SHINJUKU CHUO"}, "", "ｼﾝｼﾞﾕｸﾁﾕｳｵｳ"},
        {{"--branch-name", "Chuoh"}, "", "ﾁﾕｳｵｳ"},
        {{"--branch-name", "Oohashi"}, "", "ｵｵﾊｼ"},
        {{"--branch-name", "Shimbashi"}, "", "ｼﾝﾊﾞｼ"},
        {{"--branch-name", "Nihombashi"}, "", "ﾆﾎﾝﾊﾞｼ"},
        {{"--branch-name", "Sangenjaya"}, "", "ｻﾝｹﾞﾝﾁﾞﾔﾔ"},
        {{"--branch-name", "Tsukiji"}, "", "ﾂｷﾁﾞ"},
        {{"--bank-name", "Kyoto", "--branch-name", "Kyoto Ekimae"}, "", "ｷﾖｳﾄｴｷﾏｴ"},
        {{"--bank-name", "Mizuho Bank", "--branch-name", "Shinjuku Branch"}, "0001", "ｼﾝｼﾞﾕｸ"},
        {{"--bank-name", "MUFG Bank, Ltd.", "--branch-name", "Shinjuku"}, "0005", "ｼﾝｼﾞﾕｸ"},
        {{"--bank-name", "Sumitomo Mitsui Banking Corporation", "--branch-name", "Shibuya"},
         "0009",
         "ｼﾌﾞﾔ"},
        {{"--bank-name", "Japan Post Bank", "--branch-name", "〇一八"}, "9900", "ｾﾞﾛｲﾁﾊﾁ", 1},
        {{"--bank-name", "Rakuten Bank", "--branch-name", "Head Office"}, "0036", "ﾎﾝﾃﾝ"},
        {{"--bank-name", "ＪＡ東京みどり"}, "5072", "ﾎﾝﾃﾝ"},
        {{"--bank-name", "JAさがみ"}, "5131", ""},
        {{"--text", "ゆうちょ銀行 〇一八店"}, "9900", "ｾﾞﾛｲﾁﾊﾁ", 1},
        {{"--text", "ﾐﾂｲｽﾐﾄﾓｷﾞﾝｺｳ ｼﾌﾞﾔｼﾃﾝ"}, "0009", "ｼﾌﾞﾔ"},
        {{"--text", "三井住友銀行　渋谷駅前支店"}, "0009", "ｼﾌﾞﾔｴｷﾏｴ", 1},
        {{"--text", "Mizuho Bank, Shinjuku Branch"}, "0001", "ｼﾝｼﾞﾕｸ"},
        {{"--text", "楽天銀行 本店営業部"}, "0036", "ﾎﾝﾃﾝ", 1},
        {{"--bank-name", "岡崎 信用金庫"}, "1552", "ﾎﾝﾃﾝ", 101},
        {{"--bank-name", "三井住友 銀行"}, "0009", "", 567},
        {{"--bank-name", "三井住友銀行"}, "0009", "", 567},
        {{"--bank-name", "株式会社みずほ銀行", "--branch-name", "丸之内"}, "0001", "ﾏﾙﾉｳﾁ"},
        {{"--bank-name", "千葉銀行"}, "0134", ""},
        {{"--bank-name", "ｵｶｻﾞｷｼﾝﾖｳｷﾝｺ"}, "1552", "ﾎﾝﾃﾝ", 101},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--data", SHIPPED_DATA};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result result = RunTool(args);
        const std::string shown = c.args.back();
        ASSERT_EQ(result.status, 0) << shown << ": " << result.err;
        const std::string branch = Cp932ToUtf8(Sjis(c.branch));
        int rows = 0;
        bool branchFound = c.branch.empty();
        for (std::size_t at = 0, end = 0; at < result.out.size(); at = end + 1, ++rows) {
            end = result.out.find('\n', at);
            const std::string row = result.out.substr(at, end - at);
            const std::size_t tab = row.find('\t');
            const std::size_t branchTab = row.rfind('\t');
            if (!c.bank.empty()) {
                EXPECT_EQ(row.substr(0, tab), c.bank) << shown << ": " << row;
            }
            branchFound = branchFound || row.substr(branchTab + 1) == branch;
        }
        EXPECT_TRUE(branchFound) << shown;
        EXPECT_GT(rows, 0) << shown;
        if (c.count >= 0) {
            EXPECT_EQ(rows, c.count) << shown;
        }
    }
    // Without the kind, a name still lists every bank that bears it.
    const Result both = RunTool({"--data", SHIPPED_DATA, "--bank-name", "三井住友"});
    EXPECT_NE(both.out.find("0294\t"), std::string::npos);
}

// The options take their values as the window's boxes take a paste: each case finds what its
// plain half-width spelling finds (with --raw), on the shipped directory.
TEST(SearchTool, ValuesAreEnteredAsTheBoxesEnterThem) {
    struct Case {
        std::vector<std::string> entered;
        std::vector<std::string> plain;
        std::string_view warning = {};  // what standard error says, if anything
        // Letters read by their reading find more: the plain spelling's rows are among them.
        bool more = false;
    };
    const Case cases[] = {
        {{"--bank-code", "０００５"}, {"--bank-code", "0005"}},
        {{"--bank-code", " 0005\r\n"}, {"--bank-code", "0005"}},
        {{"--bank-name", "ﾐｽﾞﾎ　"}, {"--bank-name", "ﾐｽﾞﾎ"}},
        {{"--branch-name", "ｼﾝｼﾞｭｸ\n"}, {"--branch-name", "ｼﾝｼﾞﾕｸ"}},
        {{"--branch-name", "ｼﾝ😀ｼﾞｭｸ"},
         {"--branch-name", "ｼﾝｼﾞﾕｸ"},
         "mitsuketarou-search: --branch-name の値から、シフト JIS で表せない文字 (U+1F600) を除いて"
         "探します\n"},
        {{"--branch-name", "shinjuku\nshibuya"},
         {"--branch-name", "ｼﾝｼﾞﾕｸ"},
         "mitsuketarou-search: --branch-name の値は、最初の行だけで探します\n"},
        {{"--branch-name", "ｓｈｉｎｊｕｋｕ"}, {"--branch-name", "ｼﾝｼﾞﾕｸ"}},
        {{"--branch-name", "SHINJUKU"}, {"--branch-name", "ｼﾝｼﾞﾕｸ"}},
        {{"--branch-name", "Shinjuku"}, {"--branch-name", "ｼﾝｼﾞﾕｸ"}},
        {{"--branch-name", "tōkyō"}, {"--branch-name", "ﾄｳｷﾖｳ"}},
        {{"--bank-name", "Ōsaka"}, {"--bank-name", "ｵｵｻｶ"}},
        {{"--bank-name", "ＵＦＪ"}, {"--bank-name", "UFJ"}, {}, true},
        {{"--branch-name", "t'i-"}, {"--branch-name", "ﾃｲ-"}, {}, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> plain = {"--raw"};
        plain.insert(plain.end(), c.plain.begin(), c.plain.end());
        const Result entered = RunTool(c.entered);
        const Result expected = RunTool(plain);
        EXPECT_EQ(entered.status, 0) << entered.err;
        if (c.more) {
            EXPECT_GT(entered.out.size(), expected.out.size()) << c.entered.back();
            for (std::size_t at = 0, end = 0; at < expected.out.size(); at = end + 1) {
                end = expected.out.find('\n', at);
                EXPECT_NE(entered.out.find(expected.out.substr(at, end - at + 1)),
                          std::string::npos)
                    << c.entered.back();
            }
        } else {
            EXPECT_EQ(entered.out, expected.out) << c.entered.back();
        }
        EXPECT_EQ(entered.err, c.warning) << c.entered.back();
        EXPECT_NE(expected.out, "") << c.plain.back();
    }
}

// The help's option list and the options the tool takes are the same: each option the help
// lists (with a value where it shows one) runs a search, and one it does not list is refused.
TEST(SearchTool, HelpListsTheOptionsTheToolTakes) {
    TempDir dir;
    // Every condition of "1" finds the one line.
    const auto data = dir.Write("data.csv", "1,1,1,1\r\n");
    // And --history alone lists the one gone code beside it.
    dir.Write("BankHistory.csv", "1,1,,,,,2019-12-17,2019-12-17,,,,,,\r\n");
    const Result help = RunTool({"--help"});
    ASSERT_EQ(help.status, 0);
    std::vector<std::string> listed;
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
        const auto start = line.find_first_not_of(' ');
        if (start == 2 && line.compare(2, 2, "--") == 0) {
            const std::string option = line.substr(2, line.find(' ', 2) - 2);
            const bool takesValue = line.size() > 2 + option.size() + 1 &&
                                    line[2 + option.size()] == ' ' &&
                                    line[2 + option.size() + 1] != ' ';
            listed.push_back(option);
            std::vector<std::string> args = {"--data", data, option};
            if (takesValue) {
                args.push_back(option == "--data" ? data : "1");
            }
            const Result run = RunTool(args);
            EXPECT_EQ(run.status, 0) << option << ": " << run.err;
            EXPECT_NE(run.out, "") << option;
        }
    }
    for (const std::string option : {"--data", "--bank-code", "--bank-name", "--branch-code",
                                     "--branch-name", "--raw", "--help"}) {
        EXPECT_NE(std::find(listed.begin(), listed.end(), option), listed.end())
            << option << " is not in the help";
    }
    EXPECT_EQ(RunTool({"--data", data, "--branch"}).status, 2);
}
