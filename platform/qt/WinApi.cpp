#include "platform/WinApi.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QUrl>

#include <ctime>
#include <string_view>

#include "platform/Forms.h"
#include "platform/Seams.h"
#include "platform/qt/QtText.h"

namespace {

constexpr HINSTANCE ShellOk = 42;
constexpr HINSTANCE ShellFailed = 0;

}  // namespace

bool PostMessageA(HWND window, unsigned message, WPARAM wParam, LPARAM lParam) {
    auto* form = qobject_cast<TForm*>(window);
    if (!form || message != WM_NEXTDLGCTL || lParam != 0) {
        return false;
    }
    QCoreApplication::postEvent(form, new TForm::NextControlEvent(wParam == 0));
    return true;
}

HINSTANCE ShellExecuteA(HWND, const char* operation, const char* file, const char* parameters,
                        const char* directory, int) {
    // Only opening is offered, and only of the file itself: nothing handed over here becomes part
    // of a command line.
    if (!operation || std::string_view(operation) != "Open" || !file || !*file ||
        (parameters && *parameters) || (directory && *directory)) {
        return ShellFailed;
    }
    const QUrl url = QUrl::fromUserInput(ToQString(file));
    return url.isValid() && OpenUrl(url) ? ShellOk : ShellFailed;
}

int FileAge(const std::string& path) {
    // The path is bytes to the system already; no conversion.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
        return -1;
    }
    std::tm local{};
    if (!::localtime_r(&info.st_mtime, &local)) {
        return -1;
    }
    const int years = local.tm_year + 1900 - 1980;
    if (years < 0 || years > 127) {
        return -1;
    }
    const unsigned date = (static_cast<unsigned>(years) << 9) |
                          (static_cast<unsigned>(local.tm_mon + 1) << 5) |
                          static_cast<unsigned>(local.tm_mday);
    const unsigned time = (static_cast<unsigned>(local.tm_hour) << 11) |
                          (static_cast<unsigned>(local.tm_min) << 5) |
                          static_cast<unsigned>(local.tm_sec / 2);
    return static_cast<int>((date << 16) | time);
}
