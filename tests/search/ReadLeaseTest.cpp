// The read lease and the checks that a file was not written to while a search read it.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "search/DataFile.h"
#include "search/FastScan.h"
#include "search/SearchError.h"
#include "search/SearchRun.h"
#include "tests/common/Leases.h"
#include "tests/common/Sjis.h"
#include "tests/common/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view Lines = "0001,ｱ,001,ｲ\r\n0002,ｳ,002,ｴ\r\n0003,ｵ,003,ｶ\r\n";

struct Outcome {
    std::vector<std::string> bankCodes;
    std::string failure;  // UTF-8
};

Outcome Search(const std::string& path, const std::function<void(int)>& onRow = {},
               std::size_t blockSize = DataFile::DefaultBlockSize) {
    Outcome outcome;
    try {
        RunSearch(
            path, {},
            [&](int number, const ResultRow& row) {
                outcome.bankCodes.push_back(row.bankCode);
                if (onRow) {
                    onRow(number);
                }
            },
            blockSize);
    } catch (const SearchError& error) {
        outcome.failure = Cp932ToUtf8(error.what());
    }
    return outcome;
}

std::string Describe(const Outcome& outcome) {
    std::string text;
    for (const auto& code : outcome.bankCodes) {
        text += code + " ";
    }
    return text + "| " + outcome.failure;
}

// A writer's open that must not wait: fails with EWOULDBLOCK while a lease is held.
int TryOpenForWriting(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    const int err = errno;
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    return err;
}

// Whether SIGIO has its default action, which would end the program.
bool SigioDefault() {
    struct sigaction action {};
    ::sigaction(SIGIO, nullptr, &action);
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

TEST(ReadLease, FileOpenForWritingElsewhereIsASharingViolation) {
    TempDir dir;
    const std::string path = dir.Write("BankData.csv", Sjis(Lines));
    for (const int mode : {O_WRONLY, O_RDWR, O_WRONLY | O_APPEND}) {
        const int writer = ::open(path.c_str(), mode | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        const Outcome outcome = Search(path);
        EXPECT_EQ(outcome.failure, "I/O エラー (32)") << mode;
        EXPECT_TRUE(outcome.bankCodes.empty());
        ::close(writer);
        EXPECT_EQ(Search(path).bankCodes.size(), 3U) << "once the writer has closed";
    }
}

TEST(ReadLease, HeldForTheReadAndReleasedHoweverItEnds) {
    struct Case {
        const char* name;
        std::string lines;
        bool receiverThrows;
        std::string failure;
    };
    const Case cases[] = {
        {"the read ends normally", std::string(Lines), false, ""},
        {"a conversion failure", std::string(Lines) + "x,ｱ,1,ｲ\r\n", false,
         "'x' は整数ではありません"},
        {"the receiver fails", std::string(Lines), true, "stop"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.Write("BankData.csv", Sjis(c.lines));
        bool leasedDuringRead = true;
        bool handledDuringRead = true;
        std::string failure;
        try {
            RunSearch(path, {}, [&](int, const ResultRow&) {
                leasedDuringRead = leasedDuringRead && Leased(path);
                handledDuringRead = handledDuringRead && !SigioDefault();
                if (c.receiverThrows) {
                    throw SearchError("stop");
                }
            });
        } catch (const SearchError& error) {
            failure = Cp932ToUtf8(error.what());
        }
        EXPECT_EQ(failure, c.failure) << c.name;
        EXPECT_TRUE(leasedDuringRead) << c.name;
        EXPECT_TRUE(handledDuringRead) << c.name << ": a lease break would end the program";
        EXPECT_FALSE(Leased(path)) << c.name << ": the lease outlived the read";
        EXPECT_EQ(TryOpenForWriting(path), 0) << c.name;
        EXPECT_TRUE(SigioDefault()) << c.name << ": the signal kept the search's handler";
    }
}

// A writer that comes while the search reads never waits for it: the lease is given up the moment
// it is broken, the writer goes on, and the search ends in the sharing failure (a new file renamed
// over the old one breaks nothing: the search reads the file it opened). The rows handed on before
// come from what was read before the writer could write.
TEST(ReadLease, WriterGoesOnAtOnceAndTheReadFails) {
    struct Case {
        const char* name;
        std::string data;
        std::function<void(const std::string& path)> write;
        std::string expected;
    };
    const auto openForWriting = [](const std::string& path) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        ::close(fd);
    };
    const auto change = [](FileChange how) {
        return [how](const std::string& path) { ChangeFile(path, how); };
    };
    const std::string lines(Lines);
    // A Ctrl-Z ends the data before the end of the file; the check is made there too.
    const std::string ctrlZ = lines + "\x1A" + "0009,x,009,y\r\n";
    const Case cases[] = {
        {"opened for writing", lines, openForWriting, "0001 0002 0003 | I/O エラー (32)"},
        {"truncated", lines, change(FileChange::Truncated), "0001 0002 0003 | I/O エラー (32)"},
        {"grown", lines, change(FileChange::Grown), "0001 0002 0003 | I/O エラー (32)"},
        {"grown, data ended by a Ctrl-Z", ctrlZ, change(FileChange::Grown),
         "0001 0002 0003 | I/O エラー (32)"},
        {"replaced by a rename", lines, change(FileChange::Replaced), "0001 0002 0003 | "},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.Write("BankData.csv", Sjis(c.data));
        double writerMs = -1;
        const Outcome outcome = Search(path, [&](int number) {
            if (number != 0) {
                return;
            }
            // Another thread, as another program would be; joined here, so it must not wait
            // for the read to end.
            const auto start = Clock::now();
            std::thread([&] { c.write(path); }).join();
            writerMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        });
        EXPECT_EQ(Describe(outcome), c.expected) << c.name;
        EXPECT_GE(writerMs, 0) << c.name;
        EXPECT_LT(writerMs, 1000) << c.name << ": the writer waited for the read";
        EXPECT_TRUE(SigioDefault()) << c.name;
    }
}

// Runs body in a child process as the unprivileged user "nobody" and returns what it printed;
// the file system sees a user who does not own root's files, so no lease is granted.
std::string AsNobody(const std::function<std::string()>& body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return "pipe failed";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string result = "cannot become nobody";
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            result = body();
        }
        if (::write(pipeFds[1], result.data(), result.size()) < 0) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string result;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        result.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return result;
}

// Without a lease, a file written while it is read ends in the sharing failure at the end of the
// read, or at the Ctrl-Z that ends its data: the rows handed on before it may come from either
// version of the file (the failure says the result is not to be trusted), but a line cut short is
// never handed on. A new file renamed over the old one is no change: the search reads the file
// it opened.
TEST(ReadLease, WithoutALeaseAChangedFileFailsCleanly) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a file another user can read but does not own";
    }
    const std::string lines = Sjis(Lines);
    const std::string ctrlZ = lines + "\x1A" + "0009,x,009,y\r\n";
    const auto grow = [](const std::string& path, const std::string&) {
        std::ofstream(path, std::ios::binary | std::ios::app) << "0004,a,004,b\r\n";
    };
    struct Case {
        const char* name;
        std::string data;
        std::function<void(const std::string& path, const std::string& dir)> change;
        std::string expected;
    };
    const Case cases[] = {
        {"no change", lines, [](const std::string&, const std::string&) {}, "0001 0002 0003 | "},
        {"truncated in a line", lines,
         [](const std::string& path, const std::string&) { (void)::truncate(path.c_str(), 20); },
         "0001 | I/O エラー (32)"},
        {"grown", lines, grow, "0001 0002 0003 0004 | I/O エラー (32)"},
        {"grown, data ended by a Ctrl-Z", ctrlZ, grow, "0001 0002 0003 | I/O エラー (32)"},
        {"no change, data ended by a Ctrl-Z", ctrlZ, [](const std::string&, const std::string&) {},
         "0001 0002 0003 | "},
        {"rewritten in place", lines,
         [](const std::string& path, const std::string&) {
             std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
             file.seekp(29);
             file << "9";
         },
         "0001 0002 0903 | I/O エラー (32)"},
        {"replaced by a renamed file", lines,
         [](const std::string& path, const std::string& dir) {
             std::ofstream(dir + "/new", std::ios::binary) << "0009,x,009,y\r\n";
             (void)::rename((dir + "/new").c_str(), path.c_str());
         },
         "0001 0002 0003 | "},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.Write("BankData.csv", c.data);
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
        const std::string result = AsNobody([&] {
            bool leased = false;
            // Small blocks, so the change lands while most of the file is still unread.
            const Outcome outcome = Search(
                path,
                [&](int number) {
                    if (number == 0) {
                        leased = Leased(path);
                        c.change(path, dir.Path());
                    }
                },
                8);
            return (leased ? std::string("leased ") : std::string()) + Describe(outcome);
        });
        EXPECT_EQ(result, c.expected) << c.name;
    }
}

}  // namespace
