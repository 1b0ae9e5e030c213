/*
 * Lets a hook stand in for showing a message box or opening a URL. Each hook is kept in a
 * function-local static until another is set; setting an empty function brings the Qt call back.
 */
#include "platform/Seams.h"

#include <QDesktopServices>
#include <QMessageBox>

namespace {

std::function<void(const ShownDialog&)>& DialogHook() {
    static std::function<void(const ShownDialog&)> hook;
    return hook;
}

std::function<bool(const QUrl&)>& OpenUrlHook() {
    static std::function<bool(const QUrl&)> hook;
    return hook;
}

}  // namespace

void SetDialogHook(std::function<void(const ShownDialog&)> hook) {
    DialogHook() = std::move(hook);
}

void SetOpenUrlHook(std::function<bool(const QUrl&)> hook) {
    OpenUrlHook() = std::move(hook);
}

void ExecDialog(QMessageBox& box, ShownDialog::Kind kind) {
    if (DialogHook()) {
        // The hook runs instead of exec(), so no dialog loop starts here.
        DialogHook()({kind, box.windowTitle(), box.text(), &box});
        return;
    }
    box.exec();
}

bool OpenUrl(const QUrl& url) {
    if (OpenUrlHook()) {
        return OpenUrlHook()(url);
    }
    return QDesktopServices::openUrl(url);
}
