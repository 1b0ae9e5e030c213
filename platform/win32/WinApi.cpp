// The system's headers first, as the backend has them (see SystemApi.h).
#include "platform/win32/SystemApi.h"

#include "platform/WinApi.h"

#include <string_view>

#include "platform/Backend.h"
#include "platform/Seams.h"
#include "text/WideText.h"

// The layer's Windows names on Windows: the focus move is a real posted WM_NEXTDLGCTL, the credit
// link a real ShellExecuteW. Paths are UTF-8 here, as the directory search gives them.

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

std::string ShellAddressOfFile(const std::string& path) {
    // The shell opens the path itself with the program that shows pages.
    return path;
}
