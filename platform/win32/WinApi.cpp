// The system's headers first, as the backend has them (see SystemApi.h).
#include "platform/win32/SystemApi.h"

#include "platform/WinApi.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/Seams.h"
#include "platform/win32/WideText.h"
#include "search/FileTime.h"

// The layer's Windows names on Windows: the focus move is a real posted WM_NEXTDLGCTL, the credit
// link a real ShellExecuteW, the file's age its real last-write time. Paths are UTF-8 here, as
// the directory search gives them.

namespace {

// What the shell answers for a request it refused (SE_ERR_NOASSOC would be 31).
const auto ShellRefused = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_ACCESSDENIED));
const auto ShellTaken = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));

}  // namespace

bool PostMessageA(HWND window, unsigned message, WPARAM wParam, LPARAM lParam) {
    if (!window || message != WM_NEXTDLGCTL || lParam != 0) {
        return false;
    }
    return ::PostMessageW(window, message, wParam, lParam) != FALSE;
}

HINSTANCE ShellExecuteA(HWND owner, const char* operation, const char* file, const char* parameters,
                        const char* directory, int showCommand) {
    // Only opening is offered, and only of the file itself: nothing handed over here becomes part
    // of a command line.
    if (!operation || std::string_view(operation) != "Open" || !file || !*file ||
        (parameters && *parameters) || (directory && *directory)) {
        return ShellRefused;
    }
    if (const auto hooked = OpenUrlHooked(file)) {
        return *hooked ? ShellTaken : ShellRefused;
    }
    return ::ShellExecuteW(owner, L"open", WideFromUtf8(file).c_str(), nullptr, nullptr,
                           showCommand);
}

int FileAge(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(WideFromUtf8(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return -1;
    }
    FILETIME local{};
    SYSTEMTIME when{};
    if (!::FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) ||
        !::FileTimeToSystemTime(&local, &when)) {
        return -1;
    }
    return PackDateTime(
        {when.wYear, when.wMonth, when.wDay, when.wHour, when.wMinute, when.wSecond});
}

LocalFile LocalFileAt(const std::string& path) {
    // Paths are UTF-8 here; the shell is handed the path itself, which it opens with the program
    // that shows pages.
    namespace fs = std::filesystem;
    const fs::path given(std::u8string(path.begin(), path.end()));
    std::error_code error;
    const bool isFile = fs::is_regular_file(given, error);
    fs::path plain = isFile ? fs::canonical(given, error) : fs::path();
    if (!isFile || error) {
        plain = fs::absolute(given, error).lexically_normal();
        if (error) {
            plain = given.lexically_normal();
        }
    }
    const std::u8string utf8 = plain.u8string();
    std::string shown(utf8.begin(), utf8.end());
    return {shown, shown, isFile};
}
