#pragma once

// Comparing a new directory file with the current one, record by record.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "import/ImportError.h"

/// One record of a directory file as stored (CP932): its codes and its names.
struct DirectoryRecord {
    /// Field 0.
    std::string bankCode;
    /// Field 2.
    std::string branchCode;
    /// The fields that hold names, in file order: 1 and 3, then 4 and 5 where the line has them.
    std::vector<std::string> names;
};

/// A record whose codes stay and whose names change.
struct RenamedRecord {
    /// The record in the current file.
    DirectoryRecord before;
    /// The record in the new file.
    DirectoryRecord after;
};

/// What a new directory file changes against the current one, record by record (matched by bank
/// and branch code; names compared where both records have them).
struct DirectoryChanges {
    /// Records of the current file (non-empty lines up to a Ctrl-Z).
    std::size_t currentRecords = 0;
    /// Records of the new file.
    std::size_t newRecords = 0;
    /// Records only the new file has.
    std::size_t added = 0;
    /// Records only the current file has.
    std::size_t removed = 0;
    /// Records whose names differ.
    std::size_t renamed = 0;
    /// The first MaxListed added records, by code.
    std::vector<DirectoryRecord> addedListed;
    /// The first MaxListed removed records, by code.
    std::vector<DirectoryRecord> removedListed;
    /// The first MaxListed renamed records, by code.
    std::vector<RenamedRecord> renamedListed;
};

/// Compares two directory files' bytes by the search's line and field rules.
DirectoryChanges CompareDirectories(std::string_view current, std::string_view next);

/// The least share of the current file's records, in percent, that a new file must keep to
/// replace it without --allow-shrink.
inline constexpr std::size_t MinKeptPercent = 90;

/// Whether the new file has fewer than MinKeptPercent of the current file's records.
bool Shrinks(const DirectoryChanges& changes);
