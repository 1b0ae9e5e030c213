#pragma once

#include <cstddef>
#include <cstdint>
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

/// The largest package member or source file the import reads (the real data is a few MiB).
inline constexpr std::uintmax_t MaxInputBytes = 64 * 1024 * 1024;

/// The deepest nesting of JSON arrays and objects the import reads (the real data has four).
inline constexpr int MaxJsonDepth = 32;

/// The most bad records, or changed records of each kind, that one message or report lists.
inline constexpr std::size_t MaxListed = 20;

/// text cut to its first maxChars characters with "…" after them, so that a field of any length
/// keeps a message readable; bytes that are not UTF-8 count one character each.
std::string Abridged(std::string_view text, std::size_t maxChars = 64);

/// The problems found in a source: the first MaxListed messages, and how many there were.
class ProblemList {
public:
    /// Notes one problem.
    void Add(std::string message);
    /// Notes one problem whose message make() gives, made only while the list has room (a
    /// source of millions of bad entries is counted, not spelt out).
    template <typename MakeMessage>
    void Note(MakeMessage&& make) {
        if (m_listed.size() < MaxListed) {
            m_listed.push_back(make());
        }
        ++m_count;
    }
    /// How many problems were noted.
    std::size_t Count() const { return m_count; }
    /// The first MaxListed of them.
    const std::vector<std::string>& Listed() const { return m_listed; }

private:
    std::vector<std::string> m_listed;
    std::size_t m_count = 0;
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
    /// The banks in source order; a bank or branch with a problem of its own is left out.
    std::vector<SourceBank> banks;
    /// Problems found while reading (no kana, no branch list, codes that differ from their keys).
    ProblemList problems;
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
/// branch's written names as fields 4 and 5. Throws ImportError listing the bad records (bank and
/// branch codes, the character) when any record is bad, and when the source holds no bank or no
/// branch.
Directory BuildDirectory(const ImportSource& source, const ImportProgress& progress = {});

/// The file a TARGET names: a link is followed (to its end, also when that file does not exist
/// yet), so the file it points to is the one read and replaced and the link stays. Throws
/// ImportError for a link that cannot be followed.
std::string ResolveTarget(const std::string& target);

/// What the file to be replaced holds now, for the comparison with the new one.
struct CurrentDirectory {
    /// The file exists.
    bool exists = false;
    /// Its bytes were read; when not, reason says why (too large, unreadable).
    bool read = false;
    /// The file's bytes.
    std::string bytes;
    /// Why an existing file was not read.
    std::string reason;
};

/// Reads the file target names now (through links), at most MaxInputBytes of it. Throws
/// ImportError when it is a folder or not a regular file, which no import may replace.
CurrentDirectory ReadCurrentDirectory(const std::string& target);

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

/// Replaces target with bytes: written beside it under a temporary name, flushed to disk and
/// renamed over it only when complete, keeping the target's permissions. A link is followed as
/// ResolveTarget says. Throws ImportError and leaves the target as it was on failure.
void WriteDirectoryFile(const std::string& target, std::string_view bytes);

/// Removes the temporary file of a WriteDirectoryFile in progress, if any. Safe to call from a
/// signal handler, so that a program ended by a signal leaves nothing beside its target.
void RemovePendingWrite() noexcept;
