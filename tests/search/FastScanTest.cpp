#include "search/FastScan.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "search/SearchError.h"
#include "search/SearchRun.h"
#include "tests/common/SearchOutcome.h"
#include "tests/common/TempDir.h"
#include "text/Cp932.h"

namespace {

// ｼﾝｼﾞﾕｸ, ｼﾝ, ｱｲ, ﾐｽﾞﾎ in CP932.
const std::string Shinjuku = "\xBC\xDD\xBC\xDE\xD5\xB8";
const std::string Shin = "\xBC\xDD";
const std::string Ai = "\xB1\xB2";
const std::string Mizuho = "\xD0\xBD\xDE\xCE";

const SearchConditions Queries[] = {
    {"", "", "", ""},
    {"", "", "", Shinjuku},
    {"", "", "", Shin},
    {"0001", "", "", ""},
    {"1", "", "", ""},
    {"", Mizuho, "005", ""},
    {"0005", "", "", Shin},
    {"", "", "", "\n"},
    {"", "", "", std::string("\n1", 2)},
    {"", "", "", "1\r"},
    {"", Ai, "", ""},
    {"", "-", "", "\xB0"},
    {"", "", "", std::string("\0", 1)},
    {"", "\x1A", "", ""},
    {"9999", "", "", ""},
};

// Files where lines, line ends, Ctrl-Z and NUL fall in awkward places for a block-wise scan.
const std::string Files[] = {
    "",
    "\x1A",
    "\r\n",
    "\r\r\r",
    "0001," + Mizuho + ",001," + Shinjuku + "\r\n0001," + Mizuho + ",005," + Shin + "\r\n",
    "0001," + Mizuho + ",001," + Shinjuku + "\r\n\r\n0005,A,2," + Shinjuku + "\r\n",
    "0005,A,1," + Shin + "\n1\r\n0005,B,2,\n1" + Shin + "\r\r\n1,C,3," + Shinjuku,
    "1,A,1,B\n\r\n\n0005,X,1," + Shin + "\r\x1A" + "0001,A,1," + Shinjuku + "\r\n",
    "0001,A,1," + Shin + "\x1A\r\n0001,B,1," + Shin,
    std::string("0001,\0") + Ai + ",1," + Shin + "\r\n0001," + Ai + "\0,2,\0" + Shin + "\r\n" +
        std::string("0001,\0,3,") + Ai + "\r",
    "0001," + Ai + ",x," + Shin + "\r\n0001," + Ai + ",7," + Shinjuku + "\r\n",
    "0001," + Mizuho + ",005,ok\r\n 0005," + Mizuho + ",005,no\r\n0005," + Mizuho + ",005,last",
    "\n0001," + Ai + ",\n,\n1\r\n\n1\r1,-,2,\xB0\r\n",
    // Saved by a spreadsheet as UTF-8 with its byte-order mark and LF line ends; then with a line
    // that is not UTF-8 after the first, and one CP932 cannot hold.
    "\xEF\xBB\xBF" + Cp932ToUtf8("0001," + Mizuho + ",001," + Shinjuku + "\n0005," + Ai + ",005," +
                                 Shin + "\n\n0001,A,x," + Shin + "\n"),
    "\xEF\xBB\xBF" + Cp932ToUtf8("0005," + Ai + ",1," + Shin + "\n") + "0005,\xB1,2," + Shin +
        "\r\n" + Cp932ToUtf8("0005," + Ai + ",3," + Shin),
    "\xEF\xBB\xBF" + Cp932ToUtf8("0005," + Ai + ",1," + Shin + "\r") + "\n0005,\xF0\x9F\x98\x80\n",
};

const std::size_t BlockSizes[] = {1, 2, 3, 7, 64 * 1024};

class FastScanTest : public ::testing::Test {
protected:
    // Every query on the file, in blocks of every given size, against the restatement.
    void ExpectReferenceResults(const std::string& bytes,
                                const std::vector<std::size_t>& blockSizes) {
        const std::string path = m_dir.Write("BankData.csv", bytes);
        for (const SearchConditions& query : Queries) {
            const SearchOutcome expected = ReferenceSearch(bytes, query);
            for (const std::size_t blockSize : blockSizes) {
                EXPECT_EQ(CollectSearch(path, query, blockSize), expected)
                    << "block " << blockSize << " query '" << query.bankCode << "' '"
                    << query.bankName << "' '" << query.branchCode << "' '" << query.branchName
                    << "' file '" << bytes << "'";
            }
        }
    }

    TempDir m_dir;
};

TEST_F(FastScanTest, AgreesWithTheReferenceForEveryBlockSize) {
    for (const std::string& bytes : Files) {
        ExpectReferenceResults(bytes, {std::begin(BlockSizes), std::end(BlockSizes)});
    }
}

TEST_F(FastScanTest, AgreesWithABlockBoundaryAtEveryByte) {
    const std::string& bytes = Files[7];
    std::vector<std::size_t> sizes;
    for (std::size_t size = 1; size <= bytes.size() + 1; ++size) {
        sizes.push_back(size);
    }
    ExpectReferenceResults(bytes, sizes);
}

// Random files of directory-like lines whose bytes, line ends and conditions come from a small
// alphabet, with now and then a stray byte, and files of bytes of that alphabet in any order,
// against the restatement.
TEST_F(FastScanTest, AgreesOnGeneratedFiles) {
    const std::string alphabet = std::string(",\r\n\x1A\x00 0125", 10) + "\xB1\xB2\xB0\xAF\xDE";
    std::mt19937 random(20261218);
    const auto below = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    const auto pick = [&](std::string_view from, std::size_t maxLength) {
        std::string bytes(below(maxLength + 1), ' ');
        for (char& c : bytes) {
            c = from[below(from.size())];
        }
        return bytes;
    };
    const std::string_view digits = "0125";
    const std::string_view kana = "\xB1\xB2\xB0\xAF\xDE-";
    const std::string_view lineEnds[] = {"\r\n", "\r\n", "\r", "\n", "\r\r\n"};
    const std::string path = m_dir.File("BankData.csv");
    for (int round = 0; round < 500; ++round) {
        // Every fifth file is bytes of the alphabet in any order.
        std::string bytes = round % 5 == 0 ? pick(alphabet, 120) : std::string();
        for (std::size_t line = round % 5 == 0 ? 0 : below(12); line > 0; --line) {
            bytes +=
                pick(digits, 2) + "," + pick(kana, 3) + "," + pick(digits, 2) + "," + pick(kana, 3);
            if (below(4) == 0) {
                bytes += pick(alphabet, 3);
            }
            bytes += lineEnds[below(std::size(lineEnds))];
        }
        // Conditions are pieces of the file, so that lines match.
        const auto condition = [&] {
            if (below(2) == 0 || bytes.empty()) {
                return std::string();
            }
            const std::size_t at = below(bytes.size());
            return bytes.substr(at, 1 + below(3));
        };
        m_dir.Write("BankData.csv", bytes);
        const std::string c[4] = {condition(), condition(), condition(), condition()};
        const SearchConditions query{c[0], c[1], c[2], c[3]};
        const SearchOutcome expected = ReferenceSearch(bytes, query);
        for (const std::size_t blockSize : BlockSizes) {
            ASSERT_EQ(CollectSearch(path, query, blockSize), expected)
                << "round " << round << " block " << blockSize;
        }
    }
}

// After the scan stops, the file's next bytes are the ones after the last block it read: it read
// no further than the block holding the Ctrl-Z or the failing line.
TEST_F(FastScanTest, ReadsNothingAfterACtrlZOrAFailure) {
    struct StopCase {
        const char* name;
        std::string bytes;
        bool failAtMatch;
        std::size_t blockSize;
        std::string unread;
    };
    const StopCase cases[] = {
        {"Ctrl-Z",
         "1,A\r\n2\x1A"
         "3456789",
         false, 4, "456789"},
        {"Ctrl-Z at a block's start",
         "1,A\r\n\x1A"
         "3456789",
         false, 5, "789"},
        {"failure", "1,A\r\n2,B\r\n3,A\r\nxyz", true, 3, "\n3,A\r\nxyz"},
    };
    for (const StopCase& c : cases) {
        const std::string path = m_dir.Write("BankData.csv", c.bytes);
        DataFile file(path);
        const SearchConditions conditions{"", "", "", ""};
        try {
            ScanMatchingLines(file, conditions, c.blockSize, [&](std::string_view line) {
                if (c.failAtMatch && line.size() > 2 && line[2] == 'B') {
                    throw SearchError("stop");
                }
            });
            EXPECT_FALSE(c.failAtMatch) << c.name;
        } catch (const SearchError&) {
            EXPECT_TRUE(c.failAtMatch) << c.name;
        }
        std::string rest(64, '\0');
        rest.resize(file.ReadBytes(rest.data(), rest.size()));
        EXPECT_EQ(rest, c.unread) << c.name;
    }
}

// A line far longer than a block, with the condition at its very end.
TEST_F(FastScanTest, LongLineAcrossManyBlocks) {
    const std::string name(100000, '\xB1');
    const std::string bytes = "1,A\r\n2,B,3," + name + Shinjuku + "\r\n4,C,5," + Shin;
    const std::string path = m_dir.Write("BankData.csv", bytes);
    for (const std::size_t blockSize : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
        const SearchOutcome fast = CollectSearch(path, {"", "", "", Shinjuku}, blockSize);
        ASSERT_EQ(fast.count, 1) << blockSize;
        EXPECT_EQ(fast.rows[0].branchName, name + Shinjuku);
    }
}

}  // namespace
