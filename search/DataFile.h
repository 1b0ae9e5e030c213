#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// The byte that divides a directory line into fields.
inline constexpr char FieldSeparator = ',';

/// Name of the directory file, looked for in the executable's folder.
inline constexpr std::string_view DataFileName = "BankData.csv";

/// Full path of the directory file: the running executable's folder followed by DataFileName.
/// Empty when the executable's path cannot be found. Paths are the system's bytes on Linux and
/// UTF-8 on Windows.
std::string DataFilePath();

/// The index-th field of line divided at separator (from 0); empty when the line has no such
/// field. The field ends early at a NUL byte.
std::string_view ExtractField(std::string_view line, char separator, int index);

/// Fields 0 to count - 1 of line in one pass, each exactly as ExtractField gives it.
void ExtractFields(std::string_view line, char separator, std::string_view* fields, int count);

/// Reads the directory file record by record, one block at a time. A record ends at CR (with one
/// LF right after it belonging to the line end); a lone LF is data; Ctrl-Z ends the data.
class DataFile {
public:
    /// Block size of the reads; memory use is one block plus the longest line.
    static constexpr std::size_t DefaultBlockSize = 64 * 1024;

    /// Opens path for reading and keeps writers out until it is closed (a read lease on Linux, a
    /// share mode that allows only reading on Windows). Throws SearchError when it cannot be
    /// opened, is not a regular file or is open for writing elsewhere.
    explicit DataFile(const std::string& path, std::size_t blockSize = DefaultBlockSize);
    ~DataFile();
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    /// Reads the next record into line. Returns false at the end of the data. Throws SearchError on
    /// a read error.
    bool ReadLine(std::string& line);

    /// Reads up to size raw bytes of the file into buffer, for scans that divide lines
    /// themselves; returns 0 at the end of the file. Throws SearchError on a read error. Not to be
    /// mixed with ReadLine on one DataFile.
    std::size_t ReadBytes(char* buffer, std::size_t size);

private:
    bool Fill();

    // The open file as the system holds it (DataFilePosix.cpp, DataFileWin32.cpp).
    struct SystemFile;

    std::string m_path;
    std::unique_ptr<SystemFile> m_file;
    std::size_t m_blockSize;
    std::vector<char> m_block;  // ReadLine's block, made on first use
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    bool m_atEnd = false;
    bool m_skipLf = false;
};
