#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// The byte that divides a directory line into fields.
inline constexpr char FieldSeparator = ',';

/// The byte that ends a directory line; a line feed right after it belongs to the line end.
inline constexpr char LineEnd = '\r';

/// The line feed: it ends a line too where no CR stands right before it.
inline constexpr char LineFeed = '\n';

/// The byte (Ctrl-Z) that ends the data: nothing after it is read.
inline constexpr char DataEnd = '\x1A';

/// Name of the directory file, looked for in the executable's folder.
inline constexpr std::string_view DataFileName = "BankData.csv";

/// The running executable's folder, ending in its separator ('/', or '\\' on Windows); empty when
/// the executable's path cannot be found. Paths are the system's bytes on Linux and UTF-8 on
/// Windows.
std::string ProgramFolder();

/// Full path of the directory file: ProgramFolder() followed by DataFileName; empty when the
/// folder is unknown.
std::string DataFilePath();

/// The index-th field of line divided at separator (from 0); empty when the line has no such
/// field. The field ends early at a NUL byte.
std::string_view ExtractField(std::string_view line, char separator, int index);

/// Fields 0 to count - 1 of line in one pass, each exactly as ExtractField gives it.
void ExtractFields(std::string_view line, char separator, std::string_view* fields, int count);

/// The lines of a whole file held in memory, divided as the scan divides a file: a line ends at
/// a CR (an LF right after it belongs to the line end) or at a lone LF, a Ctrl-Z ends the data,
/// and a line end at the very end opens no further line. Empty lines are kept.
std::vector<std::string_view> DataLines(std::string_view bytes);

/// The directory file, open for reading with writers kept out (a read lease on Linux, a share
/// mode that lets others only read on Windows). A record ends at CR (with one LF right
/// after it belonging to the line end) or at a lone LF; Ctrl-Z ends the data. The reader that
/// divides the bytes into records is ScanMatchingLines.
///
/// On Linux, another process's open of the file for writing (or its truncation) while the lease
/// is held takes the lease away at once: the writer goes on and the read ends in
/// "I/O エラー (32)". Where the system grants no lease, the file's size and last-write time at the
/// end of the read tell whether someone wrote to it meanwhile.
class DataFile {
public:
    /// Block size of the reads; memory use is one block plus the longest line.
    static constexpr std::size_t DefaultBlockSize = 64 * 1024;

    /// Opens path for reading and keeps writers out until it is closed. Throws SearchError when it
    /// cannot be opened, is not a regular file or is open for writing elsewhere
    /// ("I/O エラー (32)").
    explicit DataFile(const std::string& path);
    ~DataFile();
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    /// Reads up to size raw bytes of the file into buffer; returns 0 at the end of the file, once
    /// CheckUnchanged has passed. Throws SearchError on a read error, and "I/O エラー (32)" once a
    /// writer has taken the lease away.
    std::size_t ReadBytes(char* buffer, std::size_t size);

    /// Throws SearchError "I/O エラー (32)" when the file was written to since it was opened: its
    /// lease taken away, or its size or last-write time changed. A reader that ends before the end
    /// of the file (at a Ctrl-Z) calls it itself.
    void CheckUnchanged() const;

private:
    // The open file as the system holds it (DataFilePosix.cpp, DataFileWin32.cpp).
    struct SystemFile;

    std::string m_path;
    std::unique_ptr<SystemFile> m_file;
};
