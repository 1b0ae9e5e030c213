/*
 * Runs a search from typed conditions to result rows: the conditions are prepared under the given
 * name rules, the data file is scanned, and each matching line goes to the receiver as a numbered
 * row. LookUp goes through RunSearch and repeats it under other name rules when the first pass
 * finds nothing.
 */
#include "search/SearchRun.h"

#include "search/CodeDisplay.h"
#include "search/DataFile.h"
#include "search/FastScan.h"
#include "search/Matching.h"

namespace {

constexpr int BankCodeDigits = 4;
constexpr int BranchCodeDigits = 3;

// Makes row from a matching line; row's strings keep their storage from one row to the next.
void MakeRow(std::string_view line, ResultRow& row) {
    // One pass over the line gives the same fields as ExtractField would, one by one.
    std::string_view fields[6];
    // The six slots must reach the written names, fields 4 and 5.
    ExtractFields(line, FieldSeparator, fields, 6);
    ShowCodeField(fields[0], BankCodeDigits, row.bankCode);
    row.bankName = fields[1];
    ShowCodeField(fields[2], BranchCodeDigits, row.branchCode);
    row.branchName = fields[3];
    row.bankWrittenName = fields[BankWrittenField];
    row.branchWrittenName = fields[BranchWrittenField];
}

}  // namespace

int RunSearch(const SearchConditions& typed, const RowReceiver& receiver) {
    return RunSearch(DataFilePath(), typed, receiver);
}

int RunSearch(const std::string& dataPath, const SearchConditions& typed,
              const RowReceiver& receiver, std::size_t blockSize, NameRules rules) {
    const SearchConditions conditions = MakeSearchConditions(typed, rules);
    int count = 0;
    // One row serves the whole scan, so a receiver that keeps a match must copy it.
    ResultRow row;
    DataFile file(dataPath);
    ScanMatchingLines(file, conditions, blockSize, [&](std::string_view line) {
        MakeRow(line, row);
        receiver(count, row);
        ++count;
    });
    return count;
}

int LookUp(const std::string& dataPath, const SearchConditions& typed,
           const RowReceiver& receiver) {
    const int count = RunSearch(dataPath, typed, receiver);
    // The second pass starts only after zero rows, so no row number reaches the receiver twice.
    if (count > 0 || !HasKanaName(typed)) {
        return count;
    }
    return RunSearch(dataPath, typed, receiver, DataFile::DefaultBlockSize, NameRules::AsDocument);
}

int LookUp(const SearchConditions& typed, const RowReceiver& receiver) {
    return LookUp(DataFilePath(), typed, receiver);
}
