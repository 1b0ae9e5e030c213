// The importer's JSON input: whatever the file holds, reading it gives a source or an ImportError
// with a readable message, and nothing else; reading writes nothing; a source that passes the
// checks becomes a directory file that the search reads line by line with every code shown, and
// whose comparison with itself, with nothing and with the input's bytes as a current file adds
// up.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/FuzzInput.h"
#include "fuzz/Reference.h"
#include "import/BuildDirectory.h"
#include "import/CompareDirectories.h"
#include "import/ImportSource.h"
#include "search/CodeField.h"
#include "search/SearchError.h"
#include "text/Cp932.h"

namespace {

namespace fs = std::filesystem;

// A package folder whose lib/zengin-data.js is rewritten for every input.
class ScratchPackage {
public:
    ScratchPackage() {
        m_root =
            fs::temp_directory_path() / ("mitsuketarou-import-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(m_root / "lib");
    }
    ~ScratchPackage() {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    ScratchPackage(const ScratchPackage&) = delete;
    ScratchPackage& operator=(const ScratchPackage&) = delete;

    std::string Write(std::string_view script) {
        std::ofstream out(m_root / "lib" / "zengin-data.js", std::ios::binary | std::ios::trunc);
        out.write(script.data(), static_cast<std::streamsize>(script.size()));
        return m_root.string();
    }

    // Every file under the folder, with its size.
    std::string Listing() const {
        std::string listing;
        for (const auto& entry : fs::recursive_directory_iterator(m_root)) {
            listing += entry.path().string() + " " +
                       (entry.is_regular_file() ? std::to_string(entry.file_size()) : "-") + "\n";
        }
        return listing;
    }

private:
    fs::path m_root;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ScratchPackage package;
    FuzzInput input(data, size);
    // Most inputs get the script's opening, so the fuzzer spends its time inside the JSON.
    const bool bare = input.Byte() % 8 == 0;
    const std::string script = (bare ? "" : "module.exports = ") + std::string(input.Rest());
    const std::string folder = package.Write(script);
    const std::string before = package.Listing();

    ImportSource source;
    try {
        source = ReadImportSource(folder);
    } catch (const ImportError& error) {
        if (std::string_view(error.what()).empty() || package.Listing() != before) {
            FuzzFailure("a refused input without a message, or with a file written");
        }
        return 0;
    }
    if (package.Listing() != before) {
        FuzzFailure("reading the source wrote a file");
    }

    Directory directory;
    try {
        directory = BuildDirectory(source);
    } catch (const ImportError& error) {
        if (std::string_view(error.what()).empty()) {
            FuzzFailure("a refused source without a message");
        }
        return 0;
    }
    const std::string& bytes = directory.bytes;
    const DirectoryChanges same = CompareDirectories(bytes, bytes);
    if (same.added + same.removed + same.renamed != 0 || same.newRecords != directory.branchCount ||
        same.currentRecords != directory.branchCount) {
        FuzzFailure("a directory differs from itself");
    }
    if (CompareDirectories("", bytes).added != directory.branchCount) {
        FuzzFailure("against no file, every record is added");
    }
    // Records found in both files are counted once from each side.
    const DirectoryChanges against = CompareDirectories(script, bytes);
    if (against.newRecords - against.added != against.currentRecords - against.removed ||
        against.renamed > against.newRecords - against.added ||
        against.addedListed.size() != std::min(against.added, MaxListed) ||
        against.removedListed.size() != std::min(against.removed, MaxListed)) {
        FuzzFailure("the changes against another file do not add up");
    }
    if (!bytes.empty() && !bytes.ends_with("\r\n")) {
        FuzzFailure("the directory does not end with a line end");
    }
    const auto lines = reference::Lines(bytes);
    if (lines.size() != directory.branchCount) {
        FuzzFailure("one line per branch");
    }
    for (const auto& line : lines) {
        if (line.find_first_of(std::string("\n\0", 2)) != std::string::npos) {
            FuzzFailure("a stray LF or NUL in a line");
        }
        try {
            FormatCode(ConvertCodeField(reference::Field(line, 0)), 4);
            FormatCode(ConvertCodeField(reference::Field(line, 2)), 3);
        } catch (const SearchError&) {
            FuzzFailure("a code the search cannot show: " + line);
        }
        for (const int name : {1, 3, 4, 5}) {
            if (Cp932ToUtf8(reference::Field(line, name)).find("\xEF\xBF\xBD") !=
                std::string::npos) {
                FuzzFailure("a name that is not CP932 text");
            }
        }
    }
    return 0;
}
