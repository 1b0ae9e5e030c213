#include <QApplication>
#include <QMessageBox>
#include <QtTest>

#include <utime.h>

#include <ctime>
#include <stdexcept>

#include "Controls.h"
#include "Dialogs.h"
#include "Forms.h"
#include "Grids.h"
#include "ModalBox.h"
#include "ScopeExit.h"
#include "Sjis.h"
#include "TempDir.h"
#include "WinApi.h"

class PlatformTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void windowsUiFaceIsDrawnWithIpaPGothic();
    void gridKeepsCellsApartFromTheRowCount();
    void gridRowCountBelowOneKeepsOneEmptyRow();
    void editRefusesWhatCp932CannotHold_data();
    void editRefusesWhatCp932CannotHold();
    void screenCursorHasOneOverrideAtMost();
    void failureLeavingAHandlerIsReported();
    void closingPartFailureIsReported_data();
    void closingPartFailureIsReported();
    void errorBoxShowsPlainTextWithStopIcon();
    void informationDialogAnswersEscape();
    void fileAgePacksTheLocalLastWriteTime_data();
    void fileAgePacksTheLocalLastWriteTime();
    void fileAgeOfWhatIsNoFile();
    void postedFocusMoveWaitsForTheEventLoop();

private:
    TApplication m_application;
};

void PlatformTest::initTestCase() {
    Application->Initialize();
    Application->SetTitle(Sjis("ミツケタロウ"));
}

void PlatformTest::windowsUiFaceIsDrawnWithIpaPGothic() {
    const QFont font = MakeFont(Sjis("ＭＳ Ｐゴシック"), 12, SHIFTJIS_CHARSET);
    QCOMPARE(QFontInfo(font).family(), QStringLiteral("IPAPGothic"));
    QCOMPARE(QFontInfo(font).pixelSize(), 12);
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

void PlatformTest::closingPartFailureIsReported_data() {
    QTest::addColumn<bool>("handlerFails");
    QTest::addColumn<QStringList>("reports");
    QTest::newRow("the closing part alone")
        << false << QStringList{QStringLiteral("後始末に失敗しました.")};
    QTest::newRow("while the handler's own failure travels")
        << true
        << QStringList{QStringLiteral("後始末に失敗しました."),
                       QStringLiteral("検索に失敗しました.")};
}

// A closing part that fails, even while another failure unwinds the handler, is reported: the
// program goes on instead of ending.
void PlatformTest::closingPartFailureIsReported() {
    QFETCH(bool, handlerFails);
    QFETCH(QStringList, reports);
    QStringList shown;
    SetDialogHook([&](const ShownDialog& dialog) { shown.push_back(dialog.text); });
    bool closed = false;
    TBitBtn button(nullptr);
    button.OnClick = [&](TObject*) {
        const ScopeExit closing([&] {
            closed = true;
            throw std::runtime_error(Sjis("後始末に失敗しました"));
        });
        if (handlerFails) {
            throw std::runtime_error(Sjis("検索に失敗しました"));
        }
    };
    QTest::mouseClick(&button, Qt::LeftButton);
    SetDialogHook({});
    QVERIFY(closed);
    QCOMPARE(shown, reports);
}

// The real boxes, not the seam: answered once they are up.
void PlatformTest::errorBoxShowsPlainTextWithStopIcon() {
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    const WhenBoxShown answer([&](QMessageBox* box) {
        format = box->textFormat();
        icon = box->icon();
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    ShowErrorBox(QStringLiteral("ミツケタロウ"),
                 QStringLiteral("<b>'x'</b> は整数ではありません."));
    QVERIFY(answer.Seen());
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(text, QStringLiteral("<b>'x'</b> は整数ではありません."));
}

void PlatformTest::informationDialogAnswersEscape() {
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    const WhenBoxShown answer([&](QMessageBox* box) {
        caption = box->windowTitle();
        icon = box->icon();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    QCOMPARE(MessageDlg(Sjis("ご注意ください。"), mtInformation, mbOK, 0), int(mrOk));
    QVERIFY(answer.Seen());
    QCOMPARE(caption, QStringLiteral("情報"));
    QCOMPARE(icon, QMessageBox::Information);
}

namespace {

// Sets the last-write time of path to a local date and time.
bool SetLocalTime(const std::string& path, int year, int month, int day, int hour, int minute,
                  int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    const utimbuf times{when, when};
    return ::utime(path.c_str(), &times) == 0;
}

}  // namespace

void PlatformTest::fileAgePacksTheLocalLastWriteTime_data() {
    QTest::addColumn<QList<int>>("when");
    QTest::addColumn<int>("packed");
    QTest::newRow("sample stamp") << QList<int>{2026, 12, 1, 9, 0, 0} << 0x5D814800;
    QTest::newRow("odd second rounds down") << QList<int>{2026, 12, 1, 9, 0, 1} << 0x5D814800;
    QTest::newRow("first day of the epoch") << QList<int>{1980, 1, 1, 0, 0, 0} << 0x00210000;
    QTest::newRow("every field") << QList<int>{2001, 2, 3, 4, 5, 6} << 0x2A4320A3;
    QTest::newRow("before 1980 does not fit") << QList<int>{1979, 12, 31, 23, 59, 58} << -1;
}

void PlatformTest::fileAgePacksTheLocalLastWriteTime() {
    QFETCH(QList<int>, when);
    QFETCH(int, packed);
    TempDir dir;
    const std::string path = dir.Write("BankData.csv", "x");
    QVERIFY(SetLocalTime(path, when[0], when[1], when[2], when[3], when[4], when[5]));
    QCOMPARE(FileAge(path), packed);
}

void PlatformTest::fileAgeOfWhatIsNoFile() {
    TempDir dir;
    QCOMPARE(FileAge(dir.File("missing.csv")), -1);
    QCOMPARE(FileAge(dir.Path()), -1);
}

void PlatformTest::postedFocusMoveWaitsForTheEventLoop() {
    TForm form;
    auto* first = new TEdit(&form);
    auto* hidden = new TEdit(&form);
    auto* disabled = new TEdit(&form);
    auto* last = new TEdit(&form);
    hidden->setVisible(false);
    disabled->setEnabled(false);
    form.SetTabOrder({first, hidden, disabled, last});
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    first->setFocus();
    QVERIFY(PostMessageA(form.Handle(), WM_NEXTDLGCTL, 0, 0));
    QCOMPARE(QApplication::focusWidget(), first);
    QTRY_COMPARE(QApplication::focusWidget(), last);
    QVERIFY(PostMessageA(form.Handle(), WM_NEXTDLGCTL, 0, 0));
    QTRY_COMPARE(QApplication::focusWidget(), first);
    // With nothing else to go to, the focus stays where it is.
    last->setEnabled(false);
    QVERIFY(PostMessageA(form.Handle(), WM_NEXTDLGCTL, 1, 0));
    // Posted events come in order: once a later one has arrived, the focus move has been made.
    bool after = false;
    QMetaObject::invokeMethod(
        &form, [&] { after = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(after);
    QCOMPARE(QApplication::focusWidget(), first);
}

QTEST_MAIN(PlatformTest)
#include "PlatformTest.moc"
