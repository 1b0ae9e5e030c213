// Faults and bad files as the command-line search meets them: a message on standard error,
// status 1, and nothing on standard output but the rows found before the failure.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "tests/common/Leases.h"
#include "tests/common/RunProgram.h"
#include "tests/common/Sjis.h"
#include "tests/common/TempDir.h"

namespace {

using Result = ProgramResult;

// Runs the tool with args, as the user "nobody" if asked, with NAME=value settings added to its
// environment, and waits at most 60 s for it; a tool that does not end by then is killed.
Result RunTool(const std::vector<std::string>& args, bool asNobody = false,
               const std::vector<std::string>& environment = {}) {
    Launch launch;
    launch.asNobody = asNobody;
    launch.environment = environment;
    launch.deadline = std::chrono::seconds(60);
    return RunProgram(SEARCH_TOOL, args, launch);
}

class ToolFault : public ::testing::Test {
protected:
    std::string Data(std::string_view cp932) { return m_dir.Write("BankData.csv", cp932); }
    TempDir m_dir;
};

TEST_F(ToolFault, EachFaultGivesItsMessage) {
    const std::string good = Data(Sjis("0001,ﾐｽﾞﾎ,001,ﾎﾝﾃﾝ\r\n"));
    const std::string unreadable = m_dir.Write("unreadable.csv", "0001,a,001,b\r\n");
    ASSERT_EQ(::chmod(unreadable.c_str(), 0), 0);
    ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(m_dir.File("folder.csv").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(m_dir.File("fifo.csv").c_str(), 0644), 0);
    const std::string badCode = m_dir.Write("bad.csv", Sjis("0001,ｱ,001,ｲ\r\n0002,ｳ,0O2,ｴ\r\n"));
    const std::string markup =
        m_dir.Write("markup.csv", "<i>1</i>\x1B]0;title\x07\x1B[2J,a,001,b\r\n");
    const int writer = ::open(good.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    struct Case {
        const char* name;
        std::string data;
        bool asNobody;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {"missing file", m_dir.File("missing.csv"), false, "", "ファイルが見つかりません.\n"},
        {"missing folder", m_dir.File("missing/BankData.csv"), false, "",
         "不正なファイル名です.\n"},
        {"a folder", m_dir.File("folder.csv"), false, "",
         "ファイルへのアクセスが拒否されました.\n"},
        {"a FIFO", m_dir.File("fifo.csv"), false, "", "ファイルへのアクセスが拒否されました.\n"},
        {"no read permission", unreadable, ::geteuid() == 0, "",
         "ファイルへのアクセスが拒否されました.\n"},
        {"open for writing elsewhere", good, false, "", "I/O エラー (32)\n"},
        {"code not an integer", badCode, false, "0001\tｱ\t001\tｲ\n",
         "'0O2' は整数ではありません.\n"},
        {"markup and terminal escapes", markup, false, "",
         "'<i>1</i>\uFFFD]0;title\uFFFD\uFFFD[2J' は整数ではありません.\n"},
    };
    for (const auto& c : cases) {
        const Result result = RunTool({"--data", c.data}, c.asNobody);
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(result.out, c.out) << c.name;
        EXPECT_EQ(result.err, c.err) << c.name;
    }
    ::close(writer);
    const Result after = RunTool({"--data", good});
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(after.out, "0001\tﾐｽﾞﾎ\t001\tﾎﾝﾃﾝ\n");
}

// Too many open files cannot be brought about for one open alone by a descriptor limit (loading
// the program needs a descriptor just as the search does), so a preloaded library fails the
// data file's open the way the system would.
TEST_F(ToolFault, TooManyOpenFiles) {
    const std::string path = Data("0001,a,001,b\r\n");
    const Result result = RunTool(
        {"--data", path}, false,
        {"LD_PRELOAD=" + std::string(OPEN_FAILURE_LIBRARY), "MITSUKETAROU_FAIL_OPEN=" + path,
         // The sanitizer build wants its runtime first; the preloaded library only wraps open.
         "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1:abort_on_error=1"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "オープンしたファイルが多すぎます.\n");
}

// A file truncated, grown or replaced while the tool reads it: the tool answers from the file as
// it was when it opened it (the writer waits for the read to end).
TEST_F(ToolFault, FileChangedDuringTheReadGivesTheFileAsOpened) {
    std::string bytes = Sjis("0001,ﾐｽﾞﾎ,001,ﾎﾝﾃﾝ\r\n");
    for (int i = 0; i < 400000; ++i) {
        bytes += "0002,A,002,B\r\n";
    }
    bytes += Sjis("0001,ﾐｽﾞﾎ,999,ｻｲｺﾞ\r\n");
    const std::string expected = "0001\tﾐｽﾞﾎ\t001\tﾎﾝﾃﾝ\n0001\tﾐｽﾞﾎ\t999\tｻｲｺﾞ\n";
    for (const FileChange change :
         {FileChange::Truncated, FileChange::Grown, FileChange::Replaced}) {
        const int k = static_cast<int>(change);
        bool changedDuringRead = false;
        for (int attempt = 0; attempt < 10 && !changedDuringRead; ++attempt) {
            const std::string path = Data(bytes);
            Result result;
            changedDuringRead = ChangedDuringRead(path, change, [&] {
                result = RunTool({"--data", path, "--bank-code", "0001"});
            });
            EXPECT_EQ(result.status, 0) << k << result.err;
            EXPECT_EQ(result.out, expected) << k;
        }
        EXPECT_TRUE(changedDuringRead) << k << ": the writer never started during the read";
    }
}

TEST_F(ToolFault, LongLineAndUndecodableBytes) {
    std::string bytes = Sjis("0001,ﾐｽﾞﾎ,001,ﾎﾝﾃﾝ,");
    bytes.append(100 * 1024 * 1024, 'x');
    bytes += "\r\n0002,\x82\x20\xFD\x1B[1m,002,\x83\r\n";
    const std::string path = Data(bytes);
    bytes = {};
    const Result all = RunTool({"--data", path});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out, "0001\tﾐｽﾞﾎ\t001\tﾎﾝﾃﾝ\n0002\t\uFFFD \uFFFD\uFFFD[1m\t002\t\uFFFD\n");
    // Matching is on the bytes as stored: the escape character is a condition like any other.
    const Result matched = RunTool({"--data", path, "--bank-name", "\x1B[1m"});
    EXPECT_EQ(matched.status, 0) << matched.err;
    EXPECT_EQ(matched.out, "0002\t\uFFFD \uFFFD\uFFFD[1m\t002\t\uFFFD\n");
}

}  // namespace
