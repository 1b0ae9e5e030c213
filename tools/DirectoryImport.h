#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

/// A failed import: the message says what is wrong and where (UTF-8, for the terminal).
class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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
    /// The banks in source order.
    std::vector<SourceBank> banks;
    /// Problems found while reading (duplicate keys, codes that differ from their keys).
    std::vector<std::string> problems;
};

/// Reads an npm package (.tgz or its unpacked folder with lib/zengin-data.js) or a source-data
/// folder (data/banks.json and data/branches/NNNN.json). Throws ImportError.
ImportSource ReadImportSource(const std::string& path);

/// Parses the JSON object of a lib/zengin-data.js (behind "module.exports ="); what the bytes
/// came from is named by origin in messages. Throws ImportError.
ImportSource ParseZenginData(std::string_view script, const std::string& origin);

/// A name in the directory's form, CP932: half-width katakana with ﾞ ﾟ apart, large kana for
/// small ones and "-" for the long-vowel mark, ASCII for full-width letters, digits and signs.
/// Throws ImportError naming the first character that has no such form, or a comma.
std::string DirectoryName(std::string_view kana);

/// A written name in the directory's form: CP932, as written; empty for an empty name. Throws
/// ImportError naming the first character CP932 cannot hold, a control character, or a comma.
std::string WrittenDirectoryName(std::string_view name);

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
/// branch's written names as fields 4 and 5. Throws ImportError listing
/// the bad records (bank and branch codes, the character) when any record is bad.
Directory BuildDirectory(const ImportSource& source, const ImportProgress& progress = {});

/// Replaces target with bytes: written beside it under a temporary name, flushed to disk and
/// renamed over it only when complete, keeping the target's permissions. Throws ImportError and
/// leaves the target as it was on failure.
void WriteDirectoryFile(const std::string& target, std::string_view bytes);
