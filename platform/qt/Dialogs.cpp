#include "platform/Dialogs.h"

#include <QAbstractButton>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

#include "platform/qt/Widgets.h"
#include "text/Cp932.h"

namespace {

const QMessageBox* ShownBox = nullptr;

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
// message boxes do (some styles put an icon on each standard button). A long text wraps as
// QMessageBox wraps it: at half the screen's width, 500 pixels at most.
void PrepareBox(QMessageBox& box) {
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    for (QAbstractButton* button : box.buttons()) {
        button->setIcon(QIcon());
    }
}

// Shows box modally and waits until it is dismissed, or hands it to the dialog hook.
void ExecDialog(QMessageBox& box, ShownDialog::Kind kind) {
    ShownBox = &box;
    const bool hooked =
        DialogHooked({kind, box.windowTitle().toStdString(), box.text().toStdString()});
    ShownBox = nullptr;
    if (!hooked) {
        box.exec();
    }
}

}  // namespace

const QMessageBox* BoxBeingShown() {
    return ShownBox;
}

void ShowErrorBox(const std::string& caption, const std::string& text) {
    ShowErrorBoxUtf8(Cp932ToUtf8(caption), Cp932ToUtf8(text));
}

void ShowErrorBoxUtf8(std::string_view caption, std::string_view text) {
    QMessageBox box(QMessageBox::Critical,
                    QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                    QMessageBox::Ok);
    PrepareBox(box);
    ExecDialog(box, ShownDialog::Kind::Error);
}

int MessageDlg(const std::string& text, TMsgDlgType, TMsgDlgBtn, int) {
    CenteredMessageBox box(QMessageBox::Information, QStringLiteral("情報"),
                           QString::fromStdString(Cp932ToUtf8(text)), QMessageBox::Ok);
    PrepareBox(box);
    QPushButton* ok = qobject_cast<QPushButton*>(box.button(QMessageBox::Ok));
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    ExecDialog(box, ShownDialog::Kind::Information);
    return mrOk;
}
