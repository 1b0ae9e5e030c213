#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

TEST(SearchTool, AnswersFromTheShippedSampleBesideIt) {
    const Result result = RunTool({"--bank-code", "0001", "--branch-code=001"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "0001\tﾐｽﾞﾎ\t001\tﾄｳｷﾖｳｴｲｷﾞﾖｳﾌﾞ\n");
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

TEST(SearchTool, HelpDescribesTheNameConversion) {
    const Result help = RunTool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--raw"), std::string::npos);
    EXPECT_NE(help.out.find("shinjuku"), std::string::npos);
}
