#include "platform/Dialogs.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "platform/Forms.h"
#include "platform/qt/QtText.h"

namespace {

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

// What both boxes share: the text is never read as markup (file contents reach it), every other
// window waits for the box, and the buttons carry their captions only, as the desktop's own
// message boxes do (some styles put an icon on each standard button).
void PrepareBox(QMessageBox& box) {
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    for (QAbstractButton* button : box.buttons()) {
        button->setIcon(QIcon());
    }
}

}  // namespace

void ShowErrorBox(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    PrepareBox(box);
    ExecDialog(box, ShownDialog::Kind::Error);
}

int MessageDlg(const std::string& text, TMsgDlgType, TMsgDlgBtn, int) {
    CenteredMessageBox box(QMessageBox::Information, QStringLiteral("情報"), ToQString(text),
                           QMessageBox::Ok);
    PrepareBox(box);
    QPushButton* ok = qobject_cast<QPushButton*>(box.button(QMessageBox::Ok));
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        label->setWordWrap(true);
        label->setMaximumWidth(screen.width() / 2);
    }
    ExecDialog(box, ShownDialog::Kind::Information);
    return mrOk;
}
