// The search on arbitrary file bytes and conditions, read in blocks of a size the input chooses,
// against a whole-buffer restatement of the line, field and matching rules: the same records,
// fields, rows, failure and count.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "fuzz/Reference.h"
#include "search/DataFile.h"
#include "search/FastScan.h"
#include "search/Matching.h"
#include "search/SearchError.h"
#include "search/SearchRun.h"

namespace {

// Brackets keep the borders of the texts visible: {"a", ""} shows as "[a][]", so an empty record
// or field is not lost in a failure message.
std::string Show(const std::vector<std::string>& texts) {
    std::string shown;
    for (const auto& text : texts) {
        shown += "[" + text + "]";
    }
    return shown;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // libFuzzer calls this function many times in one process; being static, one scratch file
    // serves them all, and each run writes its own bytes before anything reads them.
    static ScratchFile scratch;
    FuzzInput input(data, size);
    // Mostly tiny blocks, where lines and line ends cross block boundaries all the time.
    const unsigned sizeByte = input.Byte();
    // Below 0xF0 the size is 1 to 16: byte 35 gives 1 + 35 % 16 = 4. The other sixteen values give
    // 8881 to 9436. The added 1 keeps the size from being 0.
    const std::size_t blockSize = sizeByte < 0xF0 ? 1 + sizeByte % 16 : 1 + sizeByte * 37;
    const std::string typed0 = input.Text(6);
    const std::string typed1 = input.Text(6);
    const std::string typed2 = input.Text(6);
    const std::string typed3 = input.Text(6);
    const std::string bytes(input.Rest());
    const std::string& path = scratch.Write(bytes);

    const reference::Text text = reference::Read(bytes);
    const std::vector<std::string>& lines = text.lines;
    {
        // Every record, as the scan divides the file with no condition set.
        DataFile file(path);
        std::vector<std::string> read;
        std::string failure;
        try {
            // Empty conditions let every record through. The view is copied into a string at once,
            // so read doesn't depend on the scan's buffer. Records delivered before an error stay
            // in read, just as reference::Read keeps the lines before the one it can't convert.
            ScanMatchingLines(file, {}, blockSize,
                              [&](std::string_view line) { read.emplace_back(line); });
        } catch (const SearchError& error) {
            failure = error.what();
        }
        if (read != lines || failure != text.failure) {
            FuzzFailure("records differ with block size " + std::to_string(blockSize) + ": " +
                        Show(read) + " [" + failure + "] vs " + Show(lines) + " [" + text.failure +
                        "]");
        }
    }
    for (const auto& line : lines) {
        // Goes past both ends on purpose: -1 must give an empty field, and so must an index beyond
        // the last one, such as 2 for "a,b".
        for (int index = -1; index < 6; ++index) {
            if (ExtractField(line, ',', index) != reference::Field(line, index)) {
                FuzzFailure("field " + std::to_string(index) + " of [" + line + "]");
            }
        }
    }

    const SearchConditions typed{typed0, typed1, typed2, typed3};
    // reference::Run wants conditions already in search form, while RunSearch below takes them as
    // typed.
    const reference::Search expected = reference::Run(bytes, MakeSearchConditions(typed));
    const std::string how = "block size " + std::to_string(blockSize) + ": ";
    std::vector<std::vector<std::string>> rows;
    std::string failure;
    int count = -1;
    try {
        count = RunSearch(
            path, typed,
            [&](int number, const ResultRow& row) {
                // Numbers start at 0, so before the push the size of rows is the number this row
                // must carry.
                if (number != static_cast<int>(rows.size())) {
                    FuzzFailure(how + "row numbers out of order");
                }
                rows.push_back({row.bankCode, row.bankName, row.branchCode, row.branchName,
                                row.bankWrittenName, row.branchWrittenName});
            },
            blockSize);
    } catch (const SearchError& error) {
        failure = error.what();
    }
    // Compared after a failure too: rows found ahead of a matching record with an unreadable code
    // still count.
    if (rows != expected.rows) {
        FuzzFailure(how + "rows differ: " + std::to_string(rows.size()) + " vs " +
                    std::to_string(expected.rows.size()));
    }
    if (failure != expected.failure) {
        FuzzFailure(how + "failure [" + failure + "] vs [" + expected.failure + "]");
    }
    // When RunSearch throws, count is still -1, so it is compared only after a search that ended
    // normally.
    if (failure.empty() && count != static_cast<int>(expected.rows.size())) {
        FuzzFailure(how + "count differs");
    }
    return 0;
}
