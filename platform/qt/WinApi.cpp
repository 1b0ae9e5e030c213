#include "platform/WinApi.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/Forms.h"
#include "platform/Seams.h"
#include "platform/qt/QtText.h"
#include "platform/qt/Widgets.h"
#include "search/FileTime.h"

namespace {

// What the shell answers: a value above 32 for success, as the desktop API gives it.
HINSTANCE ShellAnswer(bool ok) {
    return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(ok ? 42 : 0));
}

}  // namespace

bool PostMessageA(HWND window, unsigned message, WPARAM wParam, LPARAM lParam) {
    if (!window || !window->form || message != WM_NEXTDLGCTL || lParam != 0) {
        return false;
    }
    TForm* form = window->form;
    // Queued on the form's window, so a form gone before the event loop runs never gets it.
    QMetaObject::invokeMethod(
        WidgetOf(form),
        [form, message, wParam, lParam] {
            TMessage posted{message, wParam, lParam, 0};
            form->Perform(posted);
        },
        Qt::QueuedConnection);
    return true;
}

HINSTANCE ShellExecuteA(HWND, const char* operation, const char* file, const char* parameters,
                        const char* directory, int) {
    // Only opening is offered, and only of the file itself: nothing handed over here becomes part
    // of a command line.
    if (!operation || std::string_view(operation) != "Open" || !file || !*file ||
        (parameters && *parameters) || (directory && *directory)) {
        return ShellAnswer(false);
    }
    const QUrl url = QUrl::fromUserInput(ToQString(file));
    if (!url.isValid()) {
        return ShellAnswer(false);
    }
    if (const std::optional<bool> hooked = OpenUrlHooked(url.toString().toStdString())) {
        return ShellAnswer(*hooked);
    }
    return ShellAnswer(QDesktopServices::openUrl(url));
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
    return PackDateTime({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                         local.tm_min, local.tm_sec});
}

LocalFile LocalFileAt(const std::string& path) {
    // The path is bytes to the system already; no conversion.
    namespace fs = std::filesystem;
    const fs::path given(path);
    std::error_code error;
    const bool isFile = fs::is_regular_file(given, error);
    fs::path plain = isFile ? fs::canonical(given, error) : fs::path();
    if (!isFile || error) {
        plain = fs::absolute(given, error).lexically_normal();
        if (error) {
            plain = given.lexically_normal();
        }
    }
    return {FileUrl(plain.native()), plain.native(), isFile};
}
