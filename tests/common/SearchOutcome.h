#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/Reference.h"
#include "search/Matching.h"
#include "search/SearchError.h"
#include "search/SearchRun.h"

/// What one run of RunSearch handed on and how it ended.
struct SearchOutcome {
    std::vector<ResultRow> rows;
    int count = -1;       // what the run returned; -1 when it failed
    std::string failure;  // CP932; empty when the run succeeded

    bool operator==(const SearchOutcome&) const = default;
};

/// Prints an outcome where a check of it fails.
inline std::ostream& operator<<(std::ostream& out, const SearchOutcome& outcome) {
    out << outcome.rows.size() << " rows, count " << outcome.count << ", failure '"
        << outcome.failure << "'";
    return out;
}

/// Runs RunSearch on the file at path with the conditions as typed and collects what it hands on;
/// each row must come with the number of its place.
inline SearchOutcome CollectSearch(const std::string& path, const SearchConditions& typed = {},
                                   std::size_t blockSize = DataFile::DefaultBlockSize) {
    SearchOutcome outcome;
    try {
        outcome.count = RunSearch(
            path, typed,
            [&](int number, const ResultRow& row) {
                EXPECT_EQ(number, static_cast<int>(outcome.rows.size()));
                outcome.rows.push_back(row);
            },
            blockSize);
    } catch (const SearchError& error) {
        outcome.failure = error.what();
    }
    return outcome;
}

/// What the search of a file holding bytes must give, by the slow restatement of the rules.
inline SearchOutcome ReferenceSearch(std::string_view bytes, const SearchConditions& typed = {}) {
    const reference::Search search = reference::Run(bytes, MakeSearchConditions(typed));
    SearchOutcome outcome;
    for (const auto& row : search.rows) {
        outcome.rows.push_back({row[0], row[1], row[2], row[3], row[4], row[5]});
    }
    outcome.failure = search.failure;
    outcome.count = search.failure.empty() ? static_cast<int>(search.rows.size()) : -1;
    return outcome;
}
