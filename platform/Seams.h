#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QMessageBox;

// The layer's test seams, all in one place. Each replaces only the last step, the call into the
// system (showing a modal box, handing an address to the desktop), so every check and every
// setting made before that step runs in the tests as well.

/// One modal box as it would appear to the user.
struct ShownDialog {
    /// Which of the program's boxes it is.
    enum class Kind { Error, Information };
    /// The box's kind.
    Kind kind;
    /// Its caption, as the title bar shows it.
    QString caption;
    /// Its text, as shown (plain text).
    QString text;
    /// The box, built and ready to be shown; valid only while the hook runs.
    const QMessageBox* box = nullptr;
};

/// While a hook is set, modal boxes are handed to it instead of being shown, so tests never block
/// and can check what the user would have seen. An empty hook shows them again.
void SetDialogHook(std::function<void(const ShownDialog&)> hook);

/// While a hook is set, the address the desktop would open goes to the hook instead, and the
/// hook's answer says whether it was opened. An empty hook opens addresses again.
void SetOpenUrlHook(std::function<bool(const QUrl&)> hook);

/// Shows box modally and waits until it is dismissed (or hands it to the dialog hook).
void ExecDialog(QMessageBox& box, ShownDialog::Kind kind);

/// Opens url in the user's default program (or hands it to the open hook); whether it was taken.
bool OpenUrl(const QUrl& url);
