// The importer's system calls on Windows: reading the source's files, looking at the target, and
// writing the new file beside it, flushed to disk and moved into the target's place in one step,
// removed again when Ctrl+C or closing the console ends the program meanwhile. Paths are UTF-8
// here and wide at the system.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <utility>

#include "import/ImportError.h"
#include "import/ImportSystem.h"
#include "import/TargetFile.h"
#include "import/Utf8Path.h"
#include "text/WideText.h"

namespace fs = std::filesystem;

namespace {

// The system's own words for error, in the user's language, with its number.
std::string SystemMessage(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length > 0 && text != nullptr ? std::wstring(text, length) : L"";
    ::LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.')) {
        message.pop_back();
    }
    return (message.empty() ? std::string() : Utf8FromWide(message) + " ") + "(" +
           std::to_string(error) + ")";
}

// Why the folder of a target cannot take the new file, with what to do instead.
std::string NotWritableMessage(const std::string& folder, DWORD error) {
    return folder + " にファイルを書き込めません: " + SystemMessage(error) +
           "。\n"
           "インストールしたプログラムのデータを新しくするには管理者として実行するか、\n"
           "プログラムのフォルダーを書き込めるところに写して、その BankData.csv を\n"
           "書き込み先に指定してください (mitsuketarou-import SOURCE FOLDER\\BankData.csv)。";
}

// Closes a handle when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle() {
        if (Valid()) {
            ::CloseHandle(m_handle);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool Valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }
    // Closes now; false when the system reports a failure only then.
    bool Close() { return ::CloseHandle(std::exchange(m_handle, INVALID_HANDLE_VALUE)) != 0; }

private:
    HANDLE m_handle;
};

// The temporary file of the write in progress, for the console handler, which runs on a thread
// of its own: the lock is held while the file is made, moved or removed, and the handler keeps
// it to the end of the program.
SRWLOCK g_pendingLock = SRWLOCK_INIT;
std::wstring* g_pendingPath = nullptr;

class PendingLock {
public:
    PendingLock() { ::AcquireSRWLockExclusive(&g_pendingLock); }
    ~PendingLock() { ::ReleaseSRWLockExclusive(&g_pendingLock); }
    PendingLock(const PendingLock&) = delete;
    PendingLock& operator=(const PendingLock&) = delete;
};

BOOL WINAPI EndOnConsoleEvent(DWORD) {
    ::AcquireSRWLockExclusive(&g_pendingLock);
    if (g_pendingPath != nullptr) {
        ::DeleteFileW(g_pendingPath->c_str());
        g_pendingPath = nullptr;
    }
    // The program then ends as it would have without this handler.
    return FALSE;
}

}  // namespace

std::string ReadSourceFile(const fs::path& path) {
    const Handle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.Valid()) {
        throw ImportError(path.string() + " を読めません: " + SystemMessage(::GetLastError()));
    }
    LARGE_INTEGER size{};
    if (::GetFileType(file.Get()) != FILE_TYPE_DISK || !::GetFileSizeEx(file.Get(), &size)) {
        throw ImportError(path.string() + " はふつうのファイルではありません");
    }
    if (static_cast<std::uintmax_t>(size.QuadPart) > MaxInputBytes) {
        throw TooLarge(path.string(), static_cast<std::uintmax_t>(size.QuadPart));
    }
    // One byte of room past the size seen, to notice a file that grew since without copying
    // one that did not.
    std::string bytes(static_cast<std::size_t>(size.QuadPart) + 1, '\0');
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (bytes.size() > MaxInputBytes) {
                throw TooLarge(path.string(), bytes.size());
            }
            bytes.resize(bytes.size() + 64 * 1024);
        }
        DWORD got = 0;
        if (!::ReadFile(file.Get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done),
                        &got, nullptr)) {
            throw ImportError(path.string() + " を読めません: " + SystemMessage(::GetLastError()));
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    if (done > MaxInputBytes) {
        throw TooLarge(path.string(), done);
    }
    bytes.resize(done);
    return bytes;
}

void RemoveTemporaryFileOnSignals() {
    ::SetConsoleCtrlHandler(EndOnConsoleEvent, TRUE);
}

CurrentDirectory ReadCurrentDirectory(const std::string& target) {
    const std::string path = ResolveTarget(target);
    CurrentDirectory current;
    const DWORD attributes = ::GetFileAttributesW(Utf8Path(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD cause = ::GetLastError();
        if (cause == ERROR_FILE_NOT_FOUND || cause == ERROR_PATH_NOT_FOUND) {
            return current;
        }
        current.exists = true;
        current.reason = path + " を調べられません: " + SystemMessage(cause);
        return current;
    }
    current.exists = true;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        throw ImportError(path + " はフォルダーです");
    }
    try {
        current.bytes = ReadSourceFile(Utf8Path(path));
        current.read = true;
    } catch (const ImportError& error) {
        current.reason = error.what();
    }
    return current;
}

void WriteDirectoryFile(const std::string& targetPath, std::string_view bytes) {
    // Whole paths with the system's own separator: not every system call that moves files takes
    // a relative one (Wine's ReplaceFileW does not).
    std::error_code error;
    fs::path target = fs::absolute(Utf8Path(ResolveTarget(targetPath)), error);
    if (error) {
        target = Utf8Path(ResolveTarget(targetPath));
    }
    target.make_preferred();
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    const bool replacing = attributes != INVALID_FILE_ATTRIBUTES;
    if (replacing && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        throw ImportError(target.string() + " はフォルダーです");
    }
    const fs::path folder = target.parent_path();
    const std::string folderText = folder.string();

    // A name of our own beside the target, made new here so no other file is ever written to.
    std::random_device random;
    fs::path temporary;
    HANDLE made = INVALID_HANDLE_VALUE;
    {
        const PendingLock lock;
        for (int attempt = 0; attempt < 100 && made == INVALID_HANDLE_VALUE; ++attempt) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
            temporary = folder / (L"." + target.filename().wstring() + Utf8Path(suffix).wstring());
            made = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
            const DWORD cause = made == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
            if (made == INVALID_HANDLE_VALUE && cause != ERROR_FILE_EXISTS &&
                cause != ERROR_ALREADY_EXISTS) {
                if (cause == ERROR_ACCESS_DENIED || cause == ERROR_WRITE_PROTECT) {
                    throw ImportError(NotWritableMessage(folderText, cause));
                }
                throw ImportError(folderText +
                                  " に一時ファイルを作れません: " + SystemMessage(cause));
            }
        }
        if (made == INVALID_HANDLE_VALUE) {
            throw ImportError(folderText + " に一時ファイルを作れません");
        }
        g_pendingPath = new std::wstring(temporary.native());
    }
    Handle file(made);
    const std::string temporaryText = temporary.string();
    const auto forget = [&](bool remove) {
        const PendingLock lock;
        if (remove) {
            ::DeleteFileW(temporary.c_str());
        }
        delete g_pendingPath;
        g_pendingPath = nullptr;
    };
    const auto fail = [&](const std::string& what, DWORD cause) {
        if (file.Valid()) {
            file.Close();
        }
        forget(true);
        throw ImportError(what + ": " + SystemMessage(cause) + " (" + target.string() +
                          " はそのままです)");
    };
    for (std::size_t done = 0; done < bytes.size();) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1U << 30));
        DWORD wrote = 0;
        if (!::WriteFile(file.Get(), bytes.data() + done, chunk, &wrote, nullptr)) {
            fail(temporaryText + " に書き込めません", ::GetLastError());
        }
        done += wrote;
    }
    if (!::FlushFileBuffers(file.Get())) {
        fail(temporaryText + " をディスクに書き出せません", ::GetLastError());
    }
    if (!file.Close()) {
        fail(temporaryText + " を閉じられません", ::GetLastError());
    }
    // The new file takes the old one's attributes (hidden, say) and its place in one step; its
    // permissions are the folder's, as the old file's are unless someone changed them. A target
    // that someone has open (a search reading it) or that is read-only stays as it is.
    if (replacing) {
        ::SetFileAttributesW(temporary.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
    bool moved = false;
    DWORD cause = 0;
    {
        const PendingLock lock;
        moved = ::MoveFileExW(temporary.c_str(), target.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        cause = moved ? 0 : ::GetLastError();
    }
    forget(!moved);
    if (!moved) {
        throw ImportError(target.string() + " を置き換えられません: " + SystemMessage(cause));
    }
}

void RemovePendingWrite() noexcept {
    const PendingLock lock;
    if (g_pendingPath != nullptr) {
        ::DeleteFileW(g_pendingPath->c_str());
        delete g_pendingPath;
        g_pendingPath = nullptr;
    }
}

// Windows lets only administrators (or developer mode) make links, and its owners are security
// identifiers rather than one user number: a link there is followed as it stands.
bool OwnedByUserOrRoot(const std::filesystem::path&) {
    return true;
}
