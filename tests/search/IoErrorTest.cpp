/*
 * Checks on Linux that each way an open can fail reaches the user as the right message. Most cases
 * use real paths, modes and file types and go through DataFile; the last test hands errno values
 * straight to the mapping function. Messages are thrown in CP932 and compared in UTF-8. Two tests
 * touch state of the whole process, the current folder and the user id, so one changes back at its
 * end and the other works in a child process.
 */
#include "search/IoError.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "search/DataFile.h"
#include "search/SearchError.h"
#include "tests/common/TempDir.h"
#include "text/Cp932.h"

namespace {

// Returns the failure's message in UTF-8, or "opened", so that one table can hold both failing and
// succeeding paths.
std::string OpenFailure(const std::string& path) {
    try {
        DataFile file(path);
    } catch (const SearchError& error) {
        return Cp932ToUtf8(error.what());
    }
    return "opened";
}

TEST(OpenFailure, NamesWhatWentWrongWithThePath) {
    TempDir dir;
    dir.Write("plain", "x");
    ASSERT_EQ(::mkdir(dir.File("BankData.csv").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    // The link names itself, so resolving it never ends and the system gives up with ELOOP.
    ASSERT_EQ(::symlink("loop", dir.File("loop").c_str()), 0);

    struct Case {
        std::string path;
        std::string_view message;
    };
    // The name of 5000 letters is beyond the 255 bytes Linux file systems commonly allow for one
    // name, so it fails as a bad name and not as a missing file.
    const Case cases[] = {
        {dir.File("missing.csv"), "ファイルが見つかりません"},
        {dir.File("no-such-folder/BankData.csv"), "不正なファイル名です"},
        {dir.File("plain/BankData.csv"), "不正なファイル名です"},
        {dir.File("loop"), "不正なファイル名です"},
        {dir.Path() + "/" + std::string(5000, 'a'), "不正なファイル名です"},
        {"", "不正なファイル名です"},
        {dir.File("BankData.csv"), "ファイルへのアクセスが拒否されました"},
        {dir.File("fifo"), "ファイルへのアクセスが拒否されました"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OpenFailure(c.path), c.message) << c.path.substr(0, 200);
    }
}

// A relative name is looked up from the current folder, whether or not it has a folder part.
TEST(OpenFailure, RelativeNamesStartInTheCurrentFolder) {
    TempDir dir;
    dir.Write("plain", "x");
    ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0700), 0);
    // With a null buffer, getcwd allocates the result itself, which is why it is freed below.
    char* before = ::getcwd(nullptr, 0);
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);

    struct Case {
        std::string path;
        std::string_view message;
    };
    const Case cases[] = {
        {"nope.csv", "ファイルが見つかりません"},
        {"./nope.csv", "ファイルが見つかりません"},
        {"sub/nope.csv", "ファイルが見つかりません"},
        {"no-such-folder/nope.csv", "不正なファイル名です"},
        {"plain/nope.csv", "不正なファイル名です"},
        {"plain", "opened"},
    };
    for (const auto& c : cases) {
        // EXPECT and not ASSERT: a failed ASSERT would return from the test and leave later tests
        // in the temporary folder.
        EXPECT_EQ(OpenFailure(c.path), c.message) << c.path;
    }
    // The result is kept and asserted last, so the buffer is freed even if the change back fails.
    const int back = ::chdir(before);
    std::free(before);
    ASSERT_EQ(back, 0);
}

TEST(OpenFailure, UnreadableFileIsAccessDenied) {
    TempDir dir;
    const std::string path = dir.Write("BankData.csv", "1,a,1,b");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    if (::geteuid() != 0) {
        EXPECT_EQ(OpenFailure(path), "ファイルへのアクセスが拒否されました");
        return;
    }
    // Root reads files whatever their mode, so the open is tried as an ordinary user.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it. The child leaves through _exit, so it never runs the parent's remaining tests or
        // exit handlers; its code is 2 if the user could not be changed, 1 for a wrong message, 0
        // for the right one.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(2);
        }
        ::_exit(OpenFailure(path) == "ファイルへのアクセスが拒否されました" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so this must hold before WEXITSTATUS is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Errors that cannot be brought about on purpose in a test still have to reach the right text.
TEST(SystemErrorMessage, MapsErrnoOntoTheMessages) {
    struct Case {
        int err;
        std::string_view message;
    };
    // ENOENT alone does not tell a missing file from a missing folder; the path passed along
    // decides, and here its folder exists.
    const Case cases[] = {
        {EMFILE, "オープンしたファイルが多すぎます"},
        {ENFILE, "オープンしたファイルが多すぎます"},
        {EACCES, "ファイルへのアクセスが拒否されました"},
        {EPERM, "ファイルへのアクセスが拒否されました"},
        {EIO, "I/O エラー (5)"},
        {ENXIO, "I/O エラー (6)"},
        {ETXTBSY, "I/O エラー (26)"},
        {ENOENT, "ファイルが見つかりません"},  // /tmp exists
        {ENOTDIR, "不正なファイル名です"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp932ToUtf8(SystemErrorMessage(c.err, "/tmp/BankData.csv")), c.message) << c.err;
    }
}

}  // namespace
