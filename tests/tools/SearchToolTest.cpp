#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "Sjis.h"
#include "TempDir.h"

namespace {

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the real tool with args and no standard input, capturing both output streams.
Result RunTool(const std::vector<std::string>& args) {
    TempDir capture;
    const std::string outPath = capture.File("out");
    const std::string errPath = capture.File("err");
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(SEARCH_TOOL));
        for (const auto& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(SEARCH_TOOL, argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(outPath), Slurp(errPath)};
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
    std::string all;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& r = records[i];
        ASSERT_EQ(r.size(), 4u) << "line " << i + 1;
        EXPECT_TRUE(isCode(r[0], 4) && isCode(r[2], 3)) << "line " << i + 1;
        EXPECT_TRUE(isName(r[1]) && isName(r[3])) << "line " << i + 1;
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

TEST(SearchTool, TakesUtf8ConditionsAndPrintsUtf8Rows) {
    TempDir dir;
    const auto data =
        dir.Write("data.csv", Sjis("1,ｷﾖｳﾄ,10,ｾﾝﾀ-\r\n2,ｵｵｻｶ,20,ｾﾝﾀ-\r\n3,ｷﾖｳﾄ,30,ﾎﾝﾃﾝ\r\n"));
    const Result result = RunTool({"--data", data, "--bank-name", "ｷｮｳ", "--branch-name", "ｾﾝﾀｰ"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "0001\tｷﾖｳﾄ\t010\tｾﾝﾀ-\n");
}

TEST(SearchTool, FailurePrintsTheRowsBeforeItAndTheMessage) {
    TempDir dir;
    const auto data = dir.Write("data.csv", Sjis("1,A,1,B\r\n2,C,2x,D\r\n3,E,3,F\r\n"));
    const Result result = RunTool({"--data", data});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "0001\tA\t001\tB\n");
    EXPECT_EQ(result.err, "'2x' は整数ではありません.\n");

    const Result missing = RunTool({"--data", dir.File("none.csv")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "ファイルが見つかりません.\n");
}

TEST(SearchTool, NeverWritesControlCharactersFromTheFile) {
    TempDir dir;
    const auto data = dir.Write("data.csv", "1,\x1B]0;owned\x07,1,a\tb\x7F\r\n1,\x1B,x\r\n");
    const Result result = RunTool({"--data", data});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "0001\t\uFFFD]0;owned\uFFFD\t001\ta\uFFFDb\uFFFD\n");
    EXPECT_EQ(result.err, "'x' は整数ではありません.\n");
    for (const char c : result.out + result.err) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte >= 0x20 || byte == '\n' || byte == '\t') << int(byte);
    }
}

TEST(SearchTool, UsageErrorsExitWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"--bank"},
        {"--bank-code"},
        {"positional"},
        {"--bank-name", "한국"},
        {"--branch-name", "\xFF"},
    };
    for (const auto& args : cases) {
        const Result result = RunTool(args);
        EXPECT_EQ(result.status, 2) << args[0];
        EXPECT_EQ(result.out, "") << args[0];
        EXPECT_NE(result.err.find("使い方: mitsuketarou-search"), std::string::npos) << args[0];
    }
    const Result help = RunTool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--branch-name"), std::string::npos);
}

}  // namespace
