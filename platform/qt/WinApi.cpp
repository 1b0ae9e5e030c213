#include "platform/WinApi.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

#include <string_view>

#include "platform/Backend.h"
#include "platform/Forms.h"
#include "platform/Seams.h"
#include "platform/qt/QtText.h"
#include "platform/qt/Widgets.h"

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

std::string ShellAddressOfFile(const std::string& path) {
    return FileUrl(path);
}
