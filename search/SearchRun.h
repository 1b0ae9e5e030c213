#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "search/DataFile.h"
#include "search/Matching.h"

/// One match as shown in the result grid, in column order: bank code (at least 4 digits), bank
/// name, branch code (at least 3 digits), branch name; names as stored. Then the written bank and
/// branch names (fields 4 and 5) as stored, empty where the line has none.
struct ResultRow {
    std::string bankCode;
    std::string bankName;
    std::string branchCode;
    std::string branchName;
    std::string bankWrittenName{};
    std::string branchWrittenName{};

    bool operator==(const ResultRow&) const = default;
};

/// Receives each match with its row number (0, 1, 2 …) as the run finds it.
using RowReceiver = std::function<void(int rowNumber, const ResultRow& row)>;

/// Searches the directory file beside the executable with the conditions as typed and hands every
/// matching record on in file order. Returns the number of rows; throws SearchError when a step
/// fails, after handing on the rows before it.
int RunSearch(const SearchConditions& typed, const RowReceiver& receiver);

/// The same search on the directory file at dataPath, read in blocks of blockSize bytes (any size
/// gives the same rows and failures; tests and fuzzers choose tiny ones).
int RunSearch(const std::string& dataPath, const SearchConditions& typed,
              const RowReceiver& receiver, std::size_t blockSize = DataFile::DefaultBlockSize,
              NameRules rules = NameRules::AsEntered);

/// The search the window and the tool make of what a user entered: the conditions as entered
/// and, when that finds no row and a kana name is set, once more with kana read as a document
/// writes it (ﾐﾂｲｽﾐﾄﾓｷﾞﾝｺｳ, ｼﾌﾞﾔｼﾃﾝ, spaces inside). Returns the number of rows; throws
/// SearchError as RunSearch does.
int LookUp(const std::string& dataPath, const SearchConditions& typed, const RowReceiver& receiver);

/// The same on the directory file beside the executable.
int LookUp(const SearchConditions& typed, const RowReceiver& receiver);
