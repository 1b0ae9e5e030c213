// Faults and bad files as the command-line search meets them: a message on standard error that
// names the tool and the file, status 1, and nothing on standard output but the rows found before
// the failure.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "tests/common/Leases.h"
#include "tests/common/RunProgram.h"
#include "tests/common/Sjis.h"
#include "tests/common/TempDir.h"

namespace {

using Result = ProgramResult;
using Clock = std::chrono::steady_clock;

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
    const std::string escaped = m_dir.File("gone\x1B[2J.csv");
    struct Case {
        const char* name;
        std::string data;
        bool asNobody;
        std::string out;
        std::string err;  // after "mitsuketarou-search: " and the file's name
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
        EXPECT_EQ(result.err, "mitsuketarou-search: " + c.data + ": " + c.err) << c.name;
    }
    // The file's name is shown as safely as the file's text.
    const Result named = RunTool({"--data", escaped});
    EXPECT_EQ(named.status, 1);
    EXPECT_EQ(named.err, "mitsuketarou-search: " + m_dir.File("gone\uFFFD[2J.csv") +
                             ": ファイルが見つかりません.\n");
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
    EXPECT_EQ(result.err, "mitsuketarou-search: " + path + ": オープンしたファイルが多すぎます.\n");
}

// A file truncated, grown or replaced while the tool reads it. A writer never waits for the read:
// it takes the lease away, and the tool ends with the rows found before and the sharing failure. A
// new file renamed over the old one is no conflict: the tool answers from the file it opened.
TEST_F(ToolFault, FileChangedDuringTheRead) {
    std::string bytes = Sjis("0001,ﾐｽﾞﾎ,001,ﾎﾝﾃﾝ\r\n");
    for (int i = 0; i < 400000; ++i) {
        bytes += "0002,A,002,B\r\n";
    }
    bytes += Sjis("0001,ﾐｽﾞﾎ,999,ｻｲｺﾞ\r\n");
    const std::string first = "0001\tﾐｽﾞﾎ\t001\tﾎﾝﾃﾝ\n";
    const std::string whole = first + "0001\tﾐｽﾞﾎ\t999\tｻｲｺﾞ\n";
    for (const FileChange change :
         {FileChange::Truncated, FileChange::Grown, FileChange::Replaced}) {
        const int k = static_cast<int>(change);
        WriterMet met = WriterMet::ReadOver;
        for (int attempt = 0; attempt < 10 && met == WriterMet::ReadOver; ++attempt) {
            const std::string path = Data(bytes);
            Result result;
            met = ChangeDuringRead(path, change, [&] {
                result = RunTool({"--data", path, "--bank-code", "0001"});
            });
            if (met == WriterMet::ReadOver || change == FileChange::Replaced) {
                EXPECT_EQ(result.status, 0) << k << result.err;
                EXPECT_EQ(result.out, whole) << k;
            } else {
                // The writer may come before the first row is found, after it, or even after
                // the last one, before the end of the file is checked.
                EXPECT_EQ(result.status, 1) << k;
                EXPECT_TRUE(result.out.empty() || result.out == first || result.out == whole)
                    << k << result.out;
                EXPECT_EQ(result.err, "mitsuketarou-search: " + path + ": I/O エラー (32)\n") << k;
            }
        }
        EXPECT_EQ(met, WriterMet::TheRead) << k << ": the writer never started during the read";
    }
}

// A reader of the tool's output that stops reading leaves the tool blocked on a full pipe with
// the file open. A writer's open still goes on at once; once the reader reads again, the tool ends
// with the rows it found before and the sharing failure.
TEST_F(ToolFault, WriterNeverWaitsForAStalledReader) {
    std::string bytes;
    for (int i = 0; i < 200000; ++i) {
        bytes += Sjis("0001,ﾐｽﾞﾎ,001,ﾎﾝﾃﾝ\r\n");
    }
    const std::string path = Data(bytes);
    const ino_t inode = InodeOf(path);
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    Launch launch;
    launch.stdoutFd = ends[1];
    launch.deadline = std::chrono::seconds(60);
    Result result;
    std::thread tool([&] { result = RunProgram(SEARCH_TOOL, {"--data", path}, launch); });
    // The tool is stalled once the pipe has not a page free (rows do not fill it to the byte)
    // while it still holds its lease.
    const auto stalled = [&] {
        int queued = 0;
        return ::ioctl(ends[0], FIONREAD, &queued) == 0 &&
               queued > ::fcntl(ends[0], F_GETPIPE_SZ) - 4096 && Leased(inode);
    };
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!stalled() && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool wasStalled = stalled();
    const auto start = Clock::now();
    const int writer = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    const double waitedMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (writer >= 0) {
        ::close(writer);
    }
    std::string out;
    char buffer[65536];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(ends[0]);
    tool.join();
    ASSERT_TRUE(wasStalled) << "the tool never stalled on the pipe with its lease held";
    EXPECT_GE(writer, 0);
    EXPECT_LT(waitedMs, 1000) << "the writer waited for the tool";
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "mitsuketarou-search: " + path + ": I/O エラー (32)\n");
    // Whole rows, each the file's, and fewer than the file holds.
    const std::string row = "0001\tﾐｽﾞﾎ\t001\tﾎﾝﾃﾝ\n";
    const std::size_t rows = out.size() / row.size();
    EXPECT_LT(rows, 200000u);
    std::string expected;
    for (std::size_t i = 0; i < rows; ++i) {
        expected += row;
    }
    EXPECT_TRUE(out == expected) << out.size() << " bytes are not " << rows << " whole rows";
}

// A file whose one line is 10 MB (the tool's own output with tabs for its line ends: no comma, no
// line end) fails at once with a message of a line, the field cut to its start.
TEST_F(ToolFault, OneLineOfTenMegabytesGivesAShortMessage) {
    const std::string row = "0001\tﾐｽﾞﾎ\t001\tﾎﾝﾃﾝ\t";
    std::string bytes;
    while (bytes.size() < 10u << 20) {
        bytes += row;
    }
    const std::string path = Data(bytes);
    const auto start = Clock::now();
    const Result result = RunTool({"--data", path});
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // The field is the whole file read as CP932; at most 64 characters of it, each at most three
    // bytes of UTF-8, stand in the message.
    const std::string opening = "mitsuketarou-search: " + path + ": '0001\uFFFD";
    const std::string ending = "…' は整数ではありません.\n";
    EXPECT_EQ(result.err.substr(0, opening.size()), opening);
    EXPECT_TRUE(result.err.ends_with(ending)) << result.err;
    EXPECT_LE(result.err.size(), opening.size() + 3 * 64 + ending.size());
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line";
    RecordProperty("milliseconds", std::to_string(ms));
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
