#include "search/ReadLease.h"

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

Outcome Search(const std::string& path, const std::function<void(int)>& onRow = {}) {
    Outcome outcome;
    try {
        RunSearch(path, {}, [&](int number, const ResultRow& row) {
            outcome.bankCodes.push_back(row.bankCode);
            if (onRow) {
                onRow(number);
            }
        });
    } catch (const SearchError& error) {
        outcome.failure = Cp932ToUtf8(error.what());
    }
    return outcome;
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

bool SigioIgnored() {
    struct sigaction action {};
    ::sigaction(SIGIO, nullptr, &action);
    return action.sa_handler == SIG_IGN;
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
        int refusals = 0;
        bool ignoredDuringRead = false;
        std::string failure;
        try {
            RunSearch(path, {}, [&](int, const ResultRow&) {
                // The probe breaks the lease, which raises the lease-break signal in this
                // process; the run must go on untouched.
                refusals += TryOpenForWriting(path) == EWOULDBLOCK;
                ignoredDuringRead = SigioIgnored();
                if (c.receiverThrows) {
                    throw SearchError("stop");
                }
            });
        } catch (const SearchError& error) {
            failure = Cp932ToUtf8(error.what());
        }
        EXPECT_EQ(failure, c.failure) << c.name;
        EXPECT_GE(refusals, 1) << c.name;
        EXPECT_TRUE(ignoredDuringRead) << c.name;
        EXPECT_EQ(TryOpenForWriting(path), 0) << c.name << ": the lease outlived the read";
        EXPECT_FALSE(SigioIgnored()) << c.name << ": the signal stayed ignored";
    }
}

TEST(ReadLease, WriterWaitsUntilTheReadEnds) {
    TempDir dir;
    const std::string path = dir.Write("BankData.csv", Sjis(Lines));
    std::atomic<bool> opened = false;
    std::atomic<int> writerError = -1;
    std::thread writer;
    bool waitedDuringRead = false;
    const Outcome outcome = Search(path, [&](int number) {
        if (number != 0) {
            return;
        }
        writer = std::thread([&] {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            writerError = fd >= 0 ? 0 : errno;
            opened = true;
            if (fd >= 0) {
                ::close(fd);
            }
        });
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!Leased(path, "BREAKING") && Clock::now() < deadline) {
            std::this_thread::yield();
        }
        waitedDuringRead = Leased(path, "BREAKING") && !opened;
    });
    ASSERT_TRUE(writer.joinable());
    writer.join();
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.bankCodes.size(), 3U);
    EXPECT_TRUE(waitedDuringRead) << "the writer's open did not wait for the read";
    EXPECT_EQ(writerError, 0);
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

std::string Describe(const Outcome& outcome) {
    std::string text;
    for (const auto& code : outcome.bankCodes) {
        text += code + " ";
    }
    return text + "| " + outcome.failure;
}

// Without a lease, a file written while it is read either reads as it was when it was opened or
// ends in the sharing failure; a line cut short is never handed on.
TEST(ReadLease, WithoutALeaseAChangedFileFailsCleanly) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a file another user can read but does not own";
    }
    struct Case {
        const char* name;
        std::function<void(const std::string& path, const std::string& dir)> change;
        std::string expected;
    };
    const Case cases[] = {
        {"no change", [](const std::string&, const std::string&) {}, "0001 0002 0003 | "},
        {"truncated in a line",
         [](const std::string& path, const std::string&) { (void)::truncate(path.c_str(), 20); },
         "0001 | I/O エラー (32)"},
        {"grown",
         [](const std::string& path, const std::string&) {
             std::ofstream(path, std::ios::binary | std::ios::app) << "0004,a,004,b\r\n";
         },
         "0001 0002 0003 0004 | I/O エラー (32)"},
        {"rewritten in place",
         [](const std::string& path, const std::string&) {
             std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
             file.seekp(29);
             file << "9";
         },
         "0001 0002 0903 | I/O エラー (32)"},
        {"replaced by a renamed file",
         [](const std::string& path, const std::string& dir) {
             std::ofstream(dir + "/new", std::ios::binary) << "0009,x,009,y\r\n";
             (void)::rename((dir + "/new").c_str(), path.c_str());
         },
         "0001 0002 0003 | "},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.Write("BankData.csv", Sjis(Lines));
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
        const std::string result = AsNobody([&] {
            // Small blocks, so the change lands while most of the file is still unread.
            Outcome outcome;
            bool leased = true;
            try {
                DataFile file(path);
                ScanMatchingLines(file, {}, 8, [&](std::string_view line) {
                    outcome.bankCodes.emplace_back(ExtractField(line, FieldSeparator, 0));
                    if (outcome.bankCodes.size() == 1) {
                        leased = TryOpenForWriting(path) == EWOULDBLOCK;
                        c.change(path, dir.Path());
                    }
                });
            } catch (const SearchError& error) {
                outcome.failure = Cp932ToUtf8(error.what());
            }
            return (leased ? std::string("leased ") : std::string()) + Describe(outcome);
        });
        EXPECT_EQ(result, c.expected) << c.name;
    }
}

}  // namespace
