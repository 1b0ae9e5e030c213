// Failures of the system calls on the data file, anywhere in a read, through the stand-ins of
// SystemHook.h: each ends the search with its message and the rows found before it, or, where
// the system only asks to be called again, changes nothing.

#include "tests/search/SystemHook.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "search/SearchError.h"
#include "search/SearchRun.h"
#include "tests/common/Sjis.h"
#include "tests/common/TempDir.h"

namespace system_hook {

Stand& Stands() {
    static Stand stands;
    return stands;
}

int open(const char* path, int flags) {
    return Stands().open ? Stands().open(path, flags) : ::open(path, flags);
}

ssize_t read(int fd, void* buffer, std::size_t size) {
    return Stands().read ? Stands().read(fd, buffer, size) : ::read(fd, buffer, size);
}

int fstat(int fd, struct stat* info) {
    return Stands().fstat ? Stands().fstat(fd, info) : ::fstat(fd, info);
}

}  // namespace system_hook

namespace {

constexpr std::string_view Lines = "0001,ｱ,001,ｲ\r\n0002,ｳ,002,ｴ\r\n0003,ｵ,003,ｶ\r\n";

// Fails a call with err: -1 and errno.
int Fail(int err) {
    errno = err;
    return -1;
}

struct Case {
    const char* name;
    // Sets the stand-ins; reads counts the read calls made so far.
    void (*arrange)(system_hook::Stand& stand, int& reads);
    std::string expected;  // the bank codes handed on, "|" and the failure (UTF-8)
};

const Case Cases[] = {
    {"the second read fails",
     [](system_hook::Stand& stand, int& reads) {
         stand.read = [&reads](int fd, void* buffer, std::size_t size) -> ssize_t {
             return ++reads == 2 ? Fail(EIO) : ::read(fd, buffer, size);
         };
     },
     "0001 | I/O エラー (5)"},
    {"every read is interrupted once",
     [](system_hook::Stand& stand, int& reads) {
         stand.read = [&reads](int fd, void* buffer, std::size_t size) -> ssize_t {
             return ++reads % 2 == 1 ? Fail(EINTR) : ::read(fd, buffer, size);
         };
     },
     "0001 0002 0003 | "},
    {"reads of one byte",
     [](system_hook::Stand& stand, int&) {
         stand.read = [](int fd, void* buffer, std::size_t) { return ::read(fd, buffer, 1); };
     },
     "0001 0002 0003 | "},
    {"the state at the end cannot be read",
     [](system_hook::Stand& stand, int& reads) {
         stand.read = [&reads](int fd, void* buffer, std::size_t size) {
             const ssize_t count = ::read(fd, buffer, size);
             reads += count == 0;
             return count;
         };
         stand.fstat = [&reads](int fd, struct stat* info) {
             return reads > 0 ? Fail(EIO) : ::fstat(fd, info);
         };
     },
     "0001 0002 0003 | I/O エラー (5)"},
    {"no file descriptor left in the system",
     [](system_hook::Stand& stand, int&) {
         stand.open = [](const char*, int) { return Fail(ENFILE); };
     },
     "| オープンしたファイルが多すぎます"},
};

TEST(SystemCalls, FailuresInTheMiddleOfAReadEndTheSearch) {
    TempDir dir;
    const std::string path = dir.Write("BankData.csv", Sjis(Lines));
    for (const Case& c : Cases) {
        int reads = 0;
        system_hook::Stand& stand = system_hook::Stands();
        c.arrange(stand, reads);
        std::string result;
        std::string failure;
        try {
            // Blocks of 16 bytes: every line takes a read of its own or two.
            RunSearch(
                path, {}, [&](int, const ResultRow& row) { result += row.bankCode + " "; }, 16);
        } catch (const SearchError& error) {
            failure = Cp932ToUtf8(error.what());
        }
        stand = {};
        EXPECT_EQ(result + "| " + failure, c.expected) << c.name;
    }
}

}  // namespace
