// The directory file's system calls on Windows: the open that lets others read but keeps every
// writer out for the whole read, the reads, a file's last-write time, the program's own path and
// the system error codes of the failure messages. Paths are UTF-8 here and wide at the system.

#include <windows.h>

#include <algorithm>
#include <string>

#include "search/DataFile.h"
#include "search/FileTime.h"
#include "search/IoError.h"
#include "search/SearchError.h"
#include "text/WideText.h"

struct DataFile::SystemFile {
    HANDLE handle = INVALID_HANDLE_VALUE;

    ~SystemFile() {
        if (handle != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle);
        }
    }
};

std::string ProgramFolder() {
    std::wstring exe(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
        if (length == 0) {
            return {};
        }
        // A path that fills the buffer may have been cut short.
        if (length < exe.size()) {
            exe.resize(length);
            break;
        }
        exe.resize(exe.size() * 2);
    }
    const auto separator = exe.find_last_of(L"\\/");
    if (separator == std::wstring::npos) {
        return {};
    }
    exe.resize(separator + 1);
    return Utf8FromWide(exe);
}

DataFile::DataFile(const std::string& path) : m_path(path), m_file(std::make_unique<SystemFile>()) {
    // Others may read the file as well, but nobody may have it open for writing, now or until
    // the read is over: a writer already there makes the open fail with a sharing violation, and
    // one that comes later is refused the same way.
    m_file->handle = ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (m_file->handle == INVALID_HANDLE_VALUE) {
        throw SearchError(SystemErrorMessage(static_cast<int>(::GetLastError()), path));
    }
    // A device (CON, NUL, a named pipe) is no directory file; a folder never opens without
    // FILE_FLAG_BACKUP_SEMANTICS, and fails above with "access denied".
    if (::GetFileType(m_file->handle) != FILE_TYPE_DISK) {
        throw SearchError(IoErrorMessage(IoError::AccessDenied));
    }
}

DataFile::~DataFile() = default;

std::size_t DataFile::ReadBytes(char* buffer, std::size_t size) {
    // The share mode keeps writers out, so the file stays as it was opened to its end.
    const auto wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1U << 30));
    DWORD got = 0;
    if (!::ReadFile(m_file->handle, buffer, wanted, &got, nullptr)) {
        throw SearchError(SystemErrorMessage(static_cast<int>(::GetLastError()), m_path));
    }
    return got;
}

void DataFile::CheckUnchanged() const {
    // The share mode keeps every writer out for the whole read: the file cannot have changed.
}

std::optional<LocalDateTime> FileWrittenAt(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(WideFromUtf8(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    // By the zone's rules for that day, summer time included, as localtime_r on Linux: not by
    // today's offset, which FileTimeToLocalFileTime would use.
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    if (!::FileTimeToSystemTime(&data.ftLastWriteTime, &utc) ||
        !::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
        return std::nullopt;
    }
    return LocalDateTime{local.wYear, local.wMonth,  local.wDay,
                         local.wHour, local.wMinute, local.wSecond};
}

// The one place where Windows errors meet the reader's failure table; the table's numbers are
// Windows' own. Anything not listed is reported with its number as "I/O エラー (n)".
std::string SystemErrorMessage(int err, const std::string&) {
    switch (static_cast<DWORD>(err)) {
        case ERROR_FILE_NOT_FOUND:
            return IoErrorMessage(IoError::FileNotFound);
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_DIRECTORY:
            return IoErrorMessage(IoError::PathNotFound);
        case ERROR_TOO_MANY_OPEN_FILES:
            return IoErrorMessage(IoError::TooManyOpenFiles);
        case ERROR_ACCESS_DENIED:
            return IoErrorMessage(IoError::AccessDenied);
        default:
            return NumberedIoErrorMessage(err);
    }
}
