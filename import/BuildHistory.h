#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "import/ImportError.h"
#include "import/ImportSource.h"

// The history of gone codes: every bank and branch code that a past release of the data listed
// and the newest one does not, with its names, the first and last release that listed it, and
// where it went where the releases show it. Written as BankHistory.csv beside BankData.csv; its
// lines are read by search/History.h.

/// One release of the data, as read by ReadImportSource.
struct HistoryRelease {
    /// The date of its data, YYYY-MM-DD, from the package's version (1.0.0-pYYYYMMDD).
    std::string date;
    /// What was read.
    ImportSource source;
};

/// The date of a release's data from its description ("zengin-code 1.0.0-p20260824" gives
/// 2026-08-24). Throws ImportError when the version names no date.
std::string ReleaseDate(std::string_view description);

/// The history file built from the releases.
struct HistoryFile {
    /// The file's bytes: CP932, CR LF line ends.
    std::string bytes;
    /// Banks gone, with a record each.
    std::size_t goneBanks = 0;
    /// Branch codes gone (within banks that remain, and those of the banks gone).
    std::size_t goneBranches = 0;
    /// Gone codes that have a successor the releases show.
    std::size_t withSuccessor = 0;
    /// Records left out because a name has no form in the file (reported, never fatal).
    ProblemList problems;
};

/// Builds the history from releases in any order (sorted by date here; two of the same date are
/// an ImportError, and so are fewer than two). The newest is what "gone" is measured against.
HistoryFile BuildHistory(std::vector<HistoryRelease> releases);
