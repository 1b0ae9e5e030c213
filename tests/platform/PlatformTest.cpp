#include <QApplication>
#include <QMessageBox>
#include <QtTest>

#include <stdexcept>

#include "Controls.h"
#include "Dialogs.h"
#include "Forms.h"
#include "Grids.h"
#include "Sjis.h"

class PlatformTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void gridKeepsCellsApartFromTheRowCount();
    void gridRowCountBelowOneKeepsOneEmptyRow();
    void editRefusesWhatCp932CannotHold_data();
    void editRefusesWhatCp932CannotHold();
    void screenCursorHasOneOverrideAtMost();
    void failureLeavingAHandlerIsReported();
    void errorBoxShowsPlainTextWithStopIcon();
    void informationDialogAnswersEscape();

private:
    TApplication m_application;
};

void PlatformTest::initTestCase() {
    Application->Initialize();
    Application->SetTitle(Sjis("ミツケタロウ"));
}

void PlatformTest::gridKeepsCellsApartFromTheRowCount() {
    TStringGrid grid(nullptr);
    grid.SetColCount(4);
    grid.SetRowCount(1);
    grid.SetCells(3, 5, Sjis("ｱｲｳ"));
    QCOMPARE(grid.RowCount(), 1);
    QCOMPARE(grid.model()->rowCount(), 1);
    grid.SetRowCount(6);
    QCOMPARE(grid.model()->data(grid.model()->index(5, 3)).toString(), QStringLiteral("ｱｲｳ"));
    grid.SetRowCount(2);
    QCOMPARE(grid.model()->rowCount(), 2);
    QCOMPARE(grid.Cells(3, 5), Sjis("ｱｲｳ"));
    grid.SetRowCount(6);
    QCOMPARE(grid.model()->data(grid.model()->index(5, 3)).toString(), QStringLiteral("ｱｲｳ"));
    // Undecodable bytes reach the screen as U+FFFD, never as garbage.
    grid.SetCells(0, 0, "\xFF");
    QCOMPARE(grid.model()->data(grid.model()->index(0, 0)).toString(), QString(QChar(0xFFFD)));
}

void PlatformTest::gridRowCountBelowOneKeepsOneEmptyRow() {
    TStringGrid grid(nullptr);
    grid.SetColCount(4);
    grid.SetRowCount(3);
    for (int col = 0; col < 4; ++col) {
        grid.SetCells(col, 0, "x");
    }
    grid.SetCells(0, 1, "kept");
    grid.SetRowCount(0);
    QCOMPARE(grid.RowCount(), 1);
    for (int col = 0; col < 4; ++col) {
        QCOMPARE(grid.Cells(col, 0), std::string());
    }
    QCOMPARE(grid.Cells(0, 1), std::string("kept"));
}

void PlatformTest::editRefusesWhatCp932CannotHold_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("half-width katakana") << QStringLiteral("ｱｲ") << QStringLiteral("ｱｲ");
    QTest::newRow("kanji and digits") << QStringLiteral("銀1") << QStringLiteral("銀1");
    QTest::newRow("emoji") << QStringLiteral("ｱ😀ｲ") << QStringLiteral("ｱｲ");
    QTest::newRow("hangul") << QStringLiteral("한ｱ") << QStringLiteral("ｱ");
}

void PlatformTest::editRefusesWhatCp932CannotHold() {
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    TEdit edit(nullptr);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    // One key event per character: keyClicks cannot carry text outside Latin-1.
    for (int i = 0; i < typed.size(); ++i) {
        const int length = typed.at(i).isHighSurrogate() ? 2 : 1;
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, typed.mid(i, length));
        QApplication::sendEvent(&edit, &key);
        i += length - 1;
    }
    QCOMPARE(edit.text(), kept);
    QCOMPARE(edit.Text(), ToCp932(kept));
}

void PlatformTest::screenCursorHasOneOverrideAtMost() {
    Screen->SetCursor(crHourGlass);
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Screen->SetCursor(crHandPoint);
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    Screen->SetCursor(crDefault);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(Screen->Cursor(), crDefault);
}

void PlatformTest::failureLeavingAHandlerIsReported() {
    std::vector<ShownDialog> shown;
    SetDialogHook([&](const ShownDialog& dialog) { shown.push_back(dialog); });
    TBitBtn button(nullptr);
    button.OnClick = [](TObject*) { throw std::runtime_error(Sjis("ファイルが見つかりません")); };
    QTest::mouseClick(&button, Qt::LeftButton);
    button.OnClick = [](TObject*) { throw std::runtime_error("I/O " + Sjis("エラー") + " (32)"); };
    QTest::mouseClick(&button, Qt::LeftButton);
    SetDialogHook({});
    QCOMPARE(shown.size(), std::size_t{2});
    QCOMPARE(shown[0].kind, ShownDialog::Kind::Error);
    QCOMPARE(shown[0].caption, QStringLiteral("ミツケタロウ"));
    QCOMPARE(shown[0].text, QStringLiteral("ファイルが見つかりません."));
    QCOMPARE(shown[1].text, QStringLiteral("I/O エラー (32)"));
}

// The real boxes, not the seam: closed from a timer once they are up.
void PlatformTest::errorBoxShowsPlainTextWithStopIcon() {
    QMessageBox* seen = nullptr;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QTimer::singleShot(0, [&] {
        seen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (seen) {
            format = seen->textFormat();
            icon = seen->icon();
            text = seen->text();
            seen->button(QMessageBox::Ok)->click();
        }
    });
    ShowErrorBox(QStringLiteral("ミツケタロウ"),
                 QStringLiteral("<b>'x'</b> は整数ではありません."));
    QVERIFY(seen != nullptr);
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(text, QStringLiteral("<b>'x'</b> は整数ではありません."));
}

void PlatformTest::informationDialogAnswersEscape() {
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            caption = box->windowTitle();
            icon = box->icon();
            QTest::keyClick(box, Qt::Key_Escape);
        }
    });
    QCOMPARE(MessageDlg(Sjis("ご注意ください。"), mtInformation, mbOK, 0), int(mrOk));
    QCOMPARE(caption, QStringLiteral("情報"));
    QCOMPARE(icon, QMessageBox::Information);
}

QTEST_MAIN(PlatformTest)
#include "PlatformTest.moc"
