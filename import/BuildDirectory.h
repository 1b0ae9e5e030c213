#pragma once

// Building the directory file from a source: every record checked, one line per branch.

#include <cstddef>
#include <functional>
#include <string>

#include "import/ImportSource.h"

/// The whole directory file of a source, checked and sorted by bank and branch code.
struct Directory {
    /// The file's bytes: CP932, CR LF line ends.
    std::string bytes;
    /// Banks in the source.
    std::size_t bankCount = 0;
    /// Branches, one line each.
    std::size_t branchCount = 0;
};

/// Called now and then while a directory is built, with the banks done so far and in all.
using ImportProgress = std::function<void(std::size_t done, std::size_t total)>;

/// Checks every record and builds the file: one CR LF line per branch, with the bank's and the
/// branch's written names as fields 4 and 5. Throws ImportError listing the bad records (bank and
/// branch codes, the character) when any record is bad, and when the source holds no bank or no
/// branch.
Directory BuildDirectory(const ImportSource& source, const ImportProgress& progress = {});
