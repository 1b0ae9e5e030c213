/*
 * Opens error and information boxes as modal Qt message boxes, or hands them to a hook instead.
 * Both functions offer the dialog to the hook first; with one set no window appears, otherwise
 * exec holds the caller until the box is dismissed. The hook is shared by the whole process and
 * stays until replaced.
 */
#include "Dialogs.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "Forms.h"
#include "QtText.h"

namespace {

std::function<void(const ShownDialog&)>& Hook() {
    static std::function<void(const ShownDialog&)> hook;
    return hook;
}

bool Intercepted(const ShownDialog& dialog) {
    // Calling an empty std::function would throw, so without a hook the caller opens its real box.
    if (!Hook()) {
        return false;
    }
    Hook()(dialog);
    return true;
}

// A message box that stands in the middle of the screen once its final size is known.
class CenteredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        CentreOnScreen(this);
    }
};

}  // namespace

void SetDialogHook(std::function<void(const ShownDialog&)> hook) {
    Hook() = std::move(hook);
}

void ShowErrorBox(const QString& caption, const QString& text) {
    if (Intercepted({ShownDialog::Kind::Error, caption, text})) {
        return;
    }
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    // File contents reach this text; it must never be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

// Type, buttons and help context are ignored, and the answer is mrOk however the box is closed.
int MessageDlg(const std::string& text, TMsgDlgType, TMsgDlgBtn, int) {
    const QString caption = QStringLiteral("情報");
    const QString message = ToQString(text);
    if (Intercepted({ShownDialog::Kind::Information, caption, message})) {
        return mrOk;
    }
    CenteredMessageBox box(QMessageBox::Information, caption, message, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    QPushButton* ok = qobject_cast<QPushButton*>(box.button(QMessageBox::Ok));
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Qt's internal name for the text label; if none is found, Qt's own layout stands. An
    // available width of 1920 gives a limit of 960.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        label->setWordWrap(true);
        label->setMaximumWidth(screen.width() / 2);
    }
    box.exec();
    return mrOk;
}
