// The directory file's Linux rules: what is not a regular file. (The program's own path is
// checked through the search tool, started from its folder and through a link.)

#include <sys/stat.h>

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

}  // namespace
