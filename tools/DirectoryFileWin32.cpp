// The directory file written on Windows: a temporary file beside the target, flushed to disk and
// put in the target's place in one step.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "text/Utf16.h"
#include "tools/DirectoryImport.h"
#include "tools/Utf8Path.h"

namespace fs = std::filesystem;

namespace {

std::string Utf8(const std::wstring& wide) {
    return Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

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
    return (message.empty() ? std::string() : Utf8(message) + " ") + "(" + std::to_string(error) +
           ")";
}

// Why the folder of a target cannot take the new file, with what to do instead.
std::string NotWritableMessage(const std::string& folder, DWORD error) {
    return folder + " にファイルを書き込めません: " + SystemMessage(error) +
           "。\n"
           "インストールしたプログラムのデータを新しくするには管理者として実行するか、\n"
           "プログラムのフォルダーを書き込めるところに写して、その BankData.csv を\n"
           "書き込み先に指定してください (mitsuketarou-import SOURCE FOLDER\\BankData.csv)。";
}

}  // namespace

void WriteDirectoryFile(const std::string& targetPath, std::string_view bytes) {
    // Whole paths with the system's own separator: not every system call that moves files takes
    // a relative one (Wine's ReplaceFileW does not).
    std::error_code error;
    fs::path target = fs::absolute(Utf8Path(targetPath), error);
    if (error) {
        target = Utf8Path(targetPath);
    }
    target.make_preferred();
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    const bool replacing = attributes != INVALID_FILE_ATTRIBUTES;
    if (replacing && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        throw ImportError(targetPath + " はフォルダーです");
    }
    fs::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    const std::string folderText = folder.string();

    // A name of our own beside the target, made new here so no other file is ever written to.
    std::random_device random;
    fs::path temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
        temporary = folder / (L"." + target.filename().wstring() + Utf8Path(suffix).wstring());
        file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        const DWORD error = file == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
        if (file == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS &&
            error != ERROR_ALREADY_EXISTS) {
            if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) {
                throw ImportError(NotWritableMessage(folderText, error));
            }
            throw ImportError(folderText + " に一時ファイルを作れません: " + SystemMessage(error));
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        throw ImportError(folderText + " に一時ファイルを作れません");
    }
    const std::string temporaryText = temporary.string();
    const auto fail = [&](const std::string& what, DWORD error) {
        if (file != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file);
        }
        ::DeleteFileW(temporary.c_str());
        throw ImportError(what + ": " + SystemMessage(error) + " (" + targetPath +
                          " はそのままです)");
    };
    for (std::size_t done = 0; done < bytes.size();) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1U << 30));
        DWORD wrote = 0;
        if (!::WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr)) {
            fail(temporaryText + " に書き込めません", ::GetLastError());
        }
        done += wrote;
    }
    if (!::FlushFileBuffers(file)) {
        fail(temporaryText + " をディスクに書き出せません", ::GetLastError());
    }
    if (!::CloseHandle(file)) {
        file = INVALID_HANDLE_VALUE;
        fail(temporaryText + " を閉じられません", ::GetLastError());
    }
    file = INVALID_HANDLE_VALUE;
    // The new file takes the old one's attributes (hidden, say) and its place in one step; its
    // permissions are the folder's, as the old file's are unless someone changed them. A target
    // that someone has open (a search reading it) or that is read-only stays as it is.
    if (replacing) {
        ::SetFileAttributesW(temporary.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
    const bool replaced = ::MoveFileExW(temporary.c_str(), target.c_str(),
                                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!replaced) {
        fail(targetPath + " を置き換えられません", ::GetLastError());
    }
}
