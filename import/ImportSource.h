#pragma once

// Reading a source: an npm package (.tgz or its unpacked folder), a source-data folder, or a file
// of BankData.csv's shape.

#include <string>
#include <string_view>
#include <vector>

#include "import/ImportError.h"

/// One branch as the source gives it: codes and kana as written there (UTF-8).
struct SourceBranch {
    /// The branch code as written in the source (its "code", or its key).
    std::string code;
    /// The branch name in full-width katakana.
    std::string kana;
    /// The branch name as written (its "name": kanji and kana), empty when the source has none.
    std::string name;
};

/// One bank as the source gives it, with its branches in source order.
struct SourceBank {
    /// The bank code as written in the source.
    std::string code;
    /// The bank name in full-width katakana.
    std::string kana;
    /// The bank name as written, empty when the source has none.
    std::string name;
    /// The bank's branches.
    std::vector<SourceBranch> branches;
};

/// Everything read from a source, not yet checked.
struct ImportSource {
    /// Package name and version for the report, e.g. "zengin-code 1.0.0-p20260824".
    std::string description;
    /// The banks in source order; a bank or branch with a problem of its own is left out.
    std::vector<SourceBank> banks;
    /// Problems found while reading (no kana, no branch list, codes that differ from their keys).
    ProblemList problems;
};

/// Reads an npm package (.tgz or its unpacked folder with lib/zengin-data.js), a source-data
/// folder (data/banks.json and data/branches/NNNN.json) or a file of BankData.csv's shape (its
/// name ending in .csv). Throws ImportError.
ImportSource ReadImportSource(const std::string& path);

/// Parses the JSON object of a lib/zengin-data.js (behind "module.exports ="); what the bytes
/// came from is named by origin in messages. Throws ImportError.
ImportSource ParseZenginData(std::string_view script, const std::string& origin);
