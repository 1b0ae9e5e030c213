#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "search/SearchError.h"
#include "search/SearchRun.h"

/// What one run of RunSearch handed on and how it ended.
struct SearchOutcome {
    std::vector<ResultRow> rows;
    int count = -1;
    std::string failure;  // CP932; empty when the run succeeded
    int failureRowCount = -1;

    bool operator==(const SearchOutcome&) const = default;
};

/// Prints an outcome where a check of it fails.
inline std::ostream& operator<<(std::ostream& out, const SearchOutcome& outcome) {
    out << outcome.rows.size() << " rows, count " << outcome.count << ", failure '"
        << outcome.failure << "' after " << outcome.failureRowCount;
    return out;
}

/// The four conditions of a search, as typed (CP932).
struct SearchQuery {
    std::string_view bankCode, bankName, branchCode, branchName;
};

/// Runs RunSearch on the file at path and collects what it hands on; each row must come with the
/// number of its place.
inline SearchOutcome CollectSearch(const std::string& path, const SearchQuery& query = {},
                                   const ScanOptions& options = {}) {
    SearchOutcome outcome;
    try {
        outcome.count = RunSearch(
            path, query.bankCode, query.bankName, query.branchCode, query.branchName,
            [&](int number, const ResultRow& row) {
                EXPECT_EQ(number, static_cast<int>(outcome.rows.size()));
                outcome.rows.push_back(row);
            },
            options);
    } catch (const SearchError& error) {
        outcome.failure = error.what();
        outcome.failureRowCount = error.RowCount();
    }
    return outcome;
}
