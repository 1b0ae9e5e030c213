#include "search/SearchRun.h"

#include "search/CodeDisplay.h"
#include "search/DataFile.h"
#include "search/FastScan.h"
#include "search/Matching.h"
#include "search/SearchError.h"

namespace {

constexpr int BankCodeDigits = 4;
constexpr int BranchCodeDigits = 3;

// Makes row from a matching line; row's strings keep their storage from one row to the next.
void MakeRow(std::string_view line, ResultRow& row) {
    // One pass over the line gives the same fields as ExtractField would, one by one.
    std::string_view fields[4];
    ExtractFields(line, FieldSeparator, fields, 4);
    ShowCodeField(fields[0], BankCodeDigits, row.bankCode);
    row.bankName = fields[1];
    ShowCodeField(fields[2], BranchCodeDigits, row.branchCode);
    row.branchName = fields[3];
}

}  // namespace

int RunSearch(std::string_view bankCode, std::string_view bankName, std::string_view branchCode,
              std::string_view branchName, const RowReceiver& receiver) {
    return RunSearch(DataFilePath(), bankCode, bankName, branchCode, branchName, receiver);
}

int RunSearch(const std::string& dataPath, std::string_view bankCode, std::string_view bankName,
              std::string_view branchCode, std::string_view branchName,
              const RowReceiver& receiver) {
    return RunSearch(dataPath, bankCode, bankName, branchCode, branchName, receiver, {});
}

int RunSearch(const std::string& dataPath, std::string_view bankCode, std::string_view bankName,
              std::string_view branchCode, std::string_view branchName, const RowReceiver& receiver,
              const ScanOptions& options) {
    const SearchConditions conditions =
        MakeSearchConditions(bankCode, bankName, branchCode, branchName);
    int count = 0;
    ResultRow row;
    const auto handOn = [&](std::string_view line) {
        MakeRow(line, row);
        receiver(count, row);
        ++count;
    };
    try {
        DataFile file(dataPath, options.blockSize);
        if (options.path == ScanPath::Fast) {
            ScanMatchingLines(file, conditions, options.blockSize, handOn);
            return count;
        }
        // The reference: every line read on its own and tested in full.
        std::string line;
        while (file.ReadLine(line)) {
            if (MatchesConditions(conditions.bankCode, conditions.bankName, conditions.branchCode,
                                  conditions.branchName, line)) {
                handOn(line);
            }
        }
    } catch (const SearchError& error) {
        throw SearchError(error.what(), count);
    }
    return count;
}
