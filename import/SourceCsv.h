#pragma once

// Reading a file of BankData.csv's shape, as the programs write it or as a spreadsheet or an
// editor saved it: a source to repair it from, and the check that a target is a directory.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/ImportSource.h"

/// One non-empty line of a directory file, its fields in UTF-8.
struct CsvRecord {
    /// The line's number, from 1.
    std::size_t line = 0;
    /// Its six fields (comma-separated; a field in double quotes is taken without them), the codes
    /// with their zeros, the written names empty where the line has only four.
    std::vector<std::string> fields;
    /// How many fields the line itself has (4 to 6).
    std::size_t given = 0;
};

/// The records of a directory file, and the first line that keeps it from being one.
struct DirectoryCsv {
    /// The records up to the first problem.
    std::vector<CsvRecord> records;
    /// Empty, or what is wrong and on which line ("3 行目: …").
    std::string problem;
};

/// Reads bytes of BankData.csv's shape: CP932, or UTF-8 after a byte-order mark (also without it
/// where the bytes are UTF-8 and not ASCII alone); lines end at CR LF, CR or LF, and a Ctrl-Z ends
/// the data. Each line needs four fields or six, its codes as digits, with their zeros or without
/// (up to four for a bank, three for a branch).
DirectoryCsv ReadDirectoryCsv(std::string_view bytes);

/// Whether path names a file to be read by ReadDirectoryCsv as a source (its name ends in .csv).
bool IsDirectoryCsvPath(const std::string& path);

/// The source a directory file gives, for BuildDirectory to write back in the directory's own form
/// (codes with their zeros, CP932, CR LF). Throws ImportError naming origin and the line when the
/// bytes are not a directory file.
ImportSource DirectoryCsvSource(std::string_view bytes, const std::string& origin);

/// Why bytes (a target about to be replaced) do not read as a bank directory, or nothing when they
/// do or hold no record at all.
std::optional<std::string> NotADirectory(std::string_view bytes);

/// bytes with their codes given their zeros, in CP932 with CR LF, for comparing a file that a
/// spreadsheet saved with the new one; bytes as they are when they do not read as a directory.
std::string CanonicalDirectory(std::string_view bytes);
