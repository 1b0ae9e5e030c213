// The directory file's Linux rules: what is not a regular file, and the program's own path.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "search/DataFile.h"
#include "search/SearchError.h"
#include "tests/common/TempDir.h"

namespace {

TEST(DataFile, RefusesWhatIsNotARegularFile) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    EXPECT_THROW(DataFile(dir.File("fifo")), SearchError);
    EXPECT_THROW(DataFile(dir.Path()), SearchError);
}

TEST(DataFilePath, IsBesideTheExecutable) {
    char exe[4096];
    const auto length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(length, 0);
    std::string expected(exe, static_cast<std::size_t>(length));
    expected = expected.substr(0, expected.rfind('/') + 1) + "BankData.csv";
    EXPECT_EQ(DataFilePath(), expected);
}

}  // namespace
