// The search on arbitrary file bytes and conditions, read in blocks of a size the input chooses,
// by the fast scan and by the plain line-by-line path, each against a whole-buffer restatement of
// the line, field and matching rules: the same rows, the same failure, the same count.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "fuzz/Reference.h"
#include "search/DataFile.h"
#include "search/Matching.h"
#include "search/SearchError.h"
#include "search/SearchRun.h"

namespace {

std::string Show(const std::vector<std::string>& texts) {
    std::string shown;
    for (const auto& text : texts) {
        shown += "[" + text + "]";
    }
    return shown;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ScratchFile scratch;
    FuzzInput input(data, size);
    // Mostly tiny blocks, where lines and line ends cross block boundaries all the time.
    const unsigned sizeByte = input.Byte();
    const std::size_t blockSize = sizeByte < 0xF0 ? 1 + sizeByte % 16 : 1 + sizeByte * 37;
    std::string typed[4];
    for (auto& condition : typed) {
        condition = input.Text(6);
    }
    const std::string bytes(input.Rest());
    const std::string& path = scratch.Write(bytes);

    const std::vector<std::string> lines = reference::Lines(bytes);
    {
        DataFile file(path, blockSize);
        std::vector<std::string> read;
        for (std::string line; file.ReadLine(line);) {
            read.push_back(line);
        }
        if (read != lines) {
            FuzzFailure("records differ with block size " + std::to_string(blockSize) + ": " +
                        Show(read) + " vs " + Show(lines));
        }
    }
    for (const auto& line : lines) {
        for (int index = -1; index < 6; ++index) {
            if (ExtractField(line, ',', index) != reference::Field(line, index)) {
                FuzzFailure("field " + std::to_string(index) + " of [" + line + "]");
            }
        }
    }

    const SearchConditions conditions =
        MakeSearchConditions(typed[0], typed[1], typed[2], typed[3]);
    const std::string formed[4] = {conditions.bankCode, conditions.bankName, conditions.branchCode,
                                   conditions.branchName};
    const reference::Search expected = reference::Run(bytes, formed);
    for (const ScanPath scanPath : {ScanPath::Fast, ScanPath::Plain}) {
        const std::string how = std::string(scanPath == ScanPath::Fast ? "fast" : "plain") +
                                " scan, block size " + std::to_string(blockSize) + ": ";
        std::vector<std::vector<std::string>> rows;
        std::string failure;
        int count = -1;
        int failureCount = -1;
        try {
            count = RunSearch(
                path, typed[0], typed[1], typed[2], typed[3],
                [&](int number, const ResultRow& row) {
                    if (number != static_cast<int>(rows.size())) {
                        FuzzFailure(how + "row numbers out of order");
                    }
                    rows.push_back({row.bankCode, row.bankName, row.branchCode, row.branchName});
                },
                ScanOptions{blockSize, scanPath});
        } catch (const SearchError& error) {
            failure = error.what();
            failureCount = error.RowCount();
        }
        if (rows != expected.rows) {
            FuzzFailure(how + "rows differ: " + std::to_string(rows.size()) + " vs " +
                        std::to_string(expected.rows.size()));
        }
        if (failure != expected.failure) {
            FuzzFailure(how + "failure [" + failure + "] vs [" + expected.failure + "]");
        }
        const int expectedCount = static_cast<int>(expected.rows.size());
        if ((failure.empty() ? count : failureCount) != expectedCount) {
            FuzzFailure(how + "count differs");
        }
    }
    return 0;
}
