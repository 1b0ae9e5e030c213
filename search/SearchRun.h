#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "search/DataFile.h"

/// One match as shown in the result grid, in column order: bank code (at least 4 digits), bank
/// name, branch code (at least 3 digits), branch name; names as stored.
struct ResultRow {
    std::string bankCode;
    std::string bankName;
    std::string branchCode;
    std::string branchName;

    bool operator==(const ResultRow&) const = default;
};

/// Receives each match with its row number (0, 1, 2 …) as the run finds it.
using RowReceiver = std::function<void(int rowNumber, const ResultRow& row)>;

/// How a run reads the file: the fast scan or the plain line-by-line reference.
enum class ScanPath { Fast, Plain };

/// Reading options of a run, for tests, fuzzers and benchmarks.
struct ScanOptions {
    std::size_t blockSize = DataFile::DefaultBlockSize;
    ScanPath path = ScanPath::Fast;
};

/// Searches the directory file beside the executable with the conditions as typed and hands every
/// matching record on in file order. Returns the number of rows; throws SearchError, carrying the
/// rows handed on so far, when a step fails.
int RunSearch(std::string_view bankCode, std::string_view bankName, std::string_view branchCode,
              std::string_view branchName, const RowReceiver& receiver);

/// The same search on the directory file at dataPath.
int RunSearch(const std::string& dataPath, std::string_view bankCode, std::string_view bankName,
              std::string_view branchCode, std::string_view branchName,
              const RowReceiver& receiver);

/// The same search read as options say; every choice gives the same rows and failures.
int RunSearch(const std::string& dataPath, std::string_view bankCode, std::string_view bankName,
              std::string_view branchCode, std::string_view branchName, const RowReceiver& receiver,
              const ScanOptions& options);
