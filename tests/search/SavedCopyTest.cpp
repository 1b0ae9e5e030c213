// Copies of the shipped directory as editors and spreadsheets save it: with LF line ends (a Linux
// editor, a git checkout, dos2unix), and as "CSV UTF-8" with its byte-order mark, with CR LF or
// LF. Each must give every search the rows the shipped file gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/common/SearchOutcome.h"
#include "tests/common/Sjis.h"
#include "tests/common/TempDir.h"

namespace {

std::string WithLfEnds(std::string bytes) {
    std::string out;
    for (const char c : bytes) {
        if (c != '\r') {
            out += c;
        }
    }
    return out;
}

TEST(SavedCopy, FindsWhatTheShippedDirectoryFinds) {
    const std::string shipped = Slurp(SHIPPED_SOURCE);
    ASSERT_GT(shipped.size(), 1000000u);
    ASSERT_EQ(shipped.find('\n'), shipped.find("\r\n") + 1);
    const std::string utf8 = "\xEF\xBB\xBF" + Cp932ToUtf8(shipped);
    ASSERT_EQ(Utf8ToCp932(utf8.substr(3)), shipped) << "the copy holds the same characters";
    const struct {
        const char* name;
        std::string bytes;
    } copies[] = {
        {"LF", WithLfEnds(shipped)},
        {"UTF-8 with BOM, CR LF", utf8},
        {"UTF-8 with BOM, LF", WithLfEnds(utf8)},
    };
    // No condition gives every record; then codes, kana names, a typed half-width spelling that
    // needs the search form, and written names.
    const SearchConditions queries[] = {
        {},
        {"0005", "", "", ""},
        {"", "", "001", ""},
        {"", "", "", Sjis("ｼﾌﾞﾔ")},
        {"", "", "", Sjis("ｼﾝｼﾞｭｸ")},
        {"0009", Sjis("ﾐﾂｲ"), "", Sjis("ｴｷﾏｴ")},
        {"", Sjis("三井住友"), "", Sjis("渋谷")},
        {"", "", "", Sjis("霞ヶ関")},
        {"9999", "", "", ""},
    };
    TempDir dir;
    const std::string shippedPath = dir.Write("shipped.csv", shipped);
    for (const auto& copy : copies) {
        const std::string path = dir.Write("BankData.csv", copy.bytes);
        for (const SearchConditions& query : queries) {
            const SearchOutcome expected = CollectSearch(shippedPath, query);
            ASSERT_TRUE(expected.failure.empty());
            EXPECT_EQ(CollectSearch(path, query), expected)
                << copy.name << ": '" << query.bankCode << "' '" << query.branchName << "'";
        }
        // Small blocks too, where a character of the UTF-8 text is cut at every block's end.
        EXPECT_EQ(CollectSearch(path, queries[3], 61), CollectSearch(shippedPath, queries[3]))
            << copy.name;
    }
    // The grid's count of the whole directory, so the copies are known to be read whole.
    EXPECT_EQ(CollectSearch(shippedPath, {}).count,
              static_cast<int>(std::count(shipped.begin(), shipped.end(), '\n')));
}

}  // namespace
