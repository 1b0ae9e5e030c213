/*
 * Drives the bank search window with mouse clicks, keys and input method events, and checks the
 * grid, the count, the focus, the cursor and the dialogs. Before a test runs, init writes a
 * three-record data file and shows a new form; cleanup deletes the form and the data, so tests
 * share no window state. A dialog hook installed once at the start stores in m_reports what a box
 * showed and how the window stood at that moment, and init empties that list. Tests that need
 * other records write them over the fixture before they search. Expected texts are Unicode while
 * the controls hold CP932, so Sjis converts on the way in and U on the way out.
 */
#include "window/Main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QtTest>

#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/WinApi.h"
#include "platform/qt/QtAccess.h"
#include "search/DataFile.h"
#include "search/SampleData.h"
#include "tests/common/FocusMark.h"
#include "tests/common/SampleTime.h"
#include "tests/common/Sjis.h"
#include "tests/common/WindowData.h"
#include "window/Texts.h"

namespace {

QString U(std::string_view cp932) {
    return ToQString(cp932);
}

// The fixture written in UTF-8, in the window's CP932.
void WriteData(std::string_view utf8) {
    // Tests that need exact bytes, such as a UTF-8 file with its byte-order mark, call WriteBytes
    // themselves and bypass this conversion.
    WriteBytes(Sjis(utf8));
}

// Gives path the sample's stamp as a local time of the zone the test runs in.
void StampAsSample(const std::filesystem::path& path) {
    // mktime reads the fields in the zone in force at the call, so a test that changes the zone
    // must do so first. It also writes to its argument, hence the local copy.
    std::tm local = SampleCalendarTime();
    const std::time_t when = std::mktime(&local);
    const utimbuf times{when, when};
    // QVERIFY returns from this helper only: a failure is recorded, but the calling test runs on.
    QVERIFY(::utime(path.c_str(), &times) == 0);
}

// Runs the test in another time zone and puts the machine's own back afterwards.
class TimeZone {
public:
    // An empty zone leaves TZ as it is, so the test runs in the machine's own zone.
    explicit TimeZone(const QString& zone) {
        // The value is copied into a string because the pointer from getenv need not survive the
        // setenv below.
        if (const char* current = std::getenv("TZ")) {
            m_saved = current;
        }
        if (!zone.isEmpty()) {
            ::setenv("TZ", zone.toUtf8().constData(), 1);
        }
        ::tzset();
    }
    // A TZ that was not set has to be removed, not set to an empty string, since the C library
    // does not treat the two alike. Being a destructor, this also runs when a failed check returns
    // early from the test.
    ~TimeZone() {
        if (m_saved) {
            ::setenv("TZ", m_saved->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    // A copy would restore the zone when it went out of scope, while the original was still meant
    // to hold the other one.
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    // Without a value: TZ was not set at all, which is kept apart from a TZ set to an empty
    // string.
    std::optional<std::string> m_saved;
};

// What the error box showed, and the state of the window at that moment.
struct Report {
    ShownDialog dialog;
    // True while an application-wide override cursor, such as a wait cursor, was still in place.
    bool cursorOverridden;
    // The caption of Label8, decoded from CP932.
    QString countText;
    // True only when both Label6 and Label8 were visible.
    bool labelsVisible;
    // Points into the form of the running test, so it is good for comparison only until cleanup
    // deletes that form.
    TControl* focus;
};

}  // namespace

// Qt Test calls init and cleanup around each test function and, for those with a _data partner,
// around each row, so a row never sees the form or the reports of the row before it.
class MainTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startState();
    void tabVisitsTheFiveStops();
    void searchWithNoConditionsListsEveryRecord();
    void searchUsesTheConditionsAndKeepsThem();
    void searchThatFindsNothingAfterRows();
    void missingFileIsReportedAfterTheClosingPart();
    void conversionFailureKeepsTheRowsBefore();
    void savedFileFindsTheRowsOfTheDirectory_data();
    void savedFileFindsTheRowsOfTheDirectory();
    void clearBeforeAnySearch();
    void clearAfterASearch();
    void largeCountHasNoGrouping();
    void closeButtonClosesTheWindow();

    void enterWalksToTheSearchButtonWhichSearches();
    void focusCharactersMoveAndAreSwallowed_data();
    void focusCharactersMoveAndAreSwallowed();
    void focusCharactersResolvePendingRomajiAndMove_data();
    void focusCharactersResolvePendingRomajiAndMove();
    void typedNamesFindWhatTheirHalfWidthSpellingFinds_data();
    void typedNamesFindWhatTheirHalfWidthSpellingFinds();
    void codeBoxesTakeNoConversion();
    void shiftEnterOnTheSearchButtonMovesOn();
    void focusMarkShowsAfterEnterAndAfterASearch();
    void keyboardFocusSelectsTheTextAndAClickDoesNot();
    void arrowsMoveTheCaretInABoxAndTheFocusOnAButton();
    void letterCOnAButtonCloses_data();
    void letterCOnAButtonCloses();
    void altCClosesFromAnEditBox();
    void creditLineShowsAHandWhileHovered();
    void creditLineOpensTheHomePageOrSaysWhichPage_data();
    void creditLineOpensTheHomePageOrSaysWhichPage();
    void shippedSampleBringsTheNoticeWhereItsStampIsLocal_data();
    void shippedSampleBringsTheNoticeWhereItsStampIsLocal();
    void everyTextConvertsAndReadsBack_data();
    void everyTextConvertsAndReadsBack();
    void closingNoticeOnlyForTheSampleStamp_data();
    void closingNoticeOnlyForTheSampleStamp();

private:
    TControl* Control(int index) const;
    void TypeInto(TControl* control, const QString& text);
    int NoticesShown() const;
    // Goes through a real click, focus change included. Code that must leave the focus where it is
    // calls BitBtn2Click directly instead.
    void Search() { QTest::mouseClick(Native(m_form->BitBtn2), Qt::LeftButton); }
    // Column first, then row, both from 0; the first record found is in row 0, with no heading row
    // above it.
    QString Cell(int col, int row) const { return U(m_form->StringGrid1->Cells(col, row)); }

    // QTEST_MAIN constructs the QApplication before the test object, so this member is built with
    // Qt already running.
    TApplication m_application;
    // Made by init and deleted by cleanup. The dialog hook reads through it, so a dialog may come
    // up only while a form exists.
    TMainForm* m_form = nullptr;
    // In the order the dialogs came up, for the current test or row only.
    std::vector<Report> m_reports;
};

// The texts are prepared before SetTitle takes one of them and before init creates the first form
// that shows them.
void MainTest::initTestCase() {
    Application->Initialize();
    PrepareTexts();
    Application->SetTitle(ApplicationTitle);
    // The hook captures the test object, not a form, and reads m_form when it is called, so one
    // installation serves the forms of all tests. The window's state has to be taken here, since
    // checks made after the search returns could not tell what was already done when the box
    // appeared.
    SetDialogHook([this](const ShownDialog& dialog) {
        m_reports.push_back(
            {dialog, QGuiApplication::overrideCursor() != nullptr, U(m_form->Label8->Caption()),
             m_form->Label6->Visible() && m_form->Label8->Visible(), m_form->ActiveControl()});
    });
}

void MainTest::init() {
    m_reports.clear();
    WriteData(
        "0001,ﾐｽﾞﾎ,001,ﾄｳｷﾖｳｴｲｷﾞﾖｳﾌﾞ\r\n"
        "0005,ﾐﾂﾋﾞｼﾕ-ｴﾌｼﾞｴｲ,002,ﾏﾙﾉｳﾁ\r\n"
        "0009,ﾐﾂｲｽﾐﾄﾓ,221,ｼﾌﾞﾔ\r\n");
    Application->CreateForm(m_form);
    m_form->Show();
    // Keys are sent to QApplication::focusWidget, which is null while no window of the application
    // is active, so the tests wait for activation and not just for exposure.
    QVERIFY(QTest::qWaitForWindowActive(Native(m_form)));
}

// Runs after a failed test too, so the form and the data file are gone even when a check returned
// early.
void MainTest::cleanup() {
    delete m_form;
    m_form = nullptr;
    RemoveData();
}

void MainTest::startState() {
    QCOMPARE(Native(m_form)->windowTitle(), QStringLiteral("ミツケタロウ Ver2.3"));
    QCOMPARE(Native(m_form)->size(), QSize(331, 404));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    QCOMPARE(Native(m_form)->minimumSize(), Native(m_form)->maximumSize());
    QCOMPARE(m_form->ActiveControl(), m_form->Edit1);
    QVERIFY(!m_form->Label6->Visible());
    QVERIFY(!m_form->Label8->Visible());
    // An empty grid still has one blank row. RowCount is therefore 1 for no hits and for one hit
    // alike, and tests have to look at the cells or the count to tell them apart.
    QCOMPARE(m_form->StringGrid1->RowCount(), 1);
    QCOMPARE(m_form->StringGrid1->ColCount(), 4);
    for (int col = 0; col < 4; ++col) {
        QCOMPARE(Cell(col, 0), QString());
    }
    const int widths[] = {40, 103, 40, 103};
    for (int col = 0; col < 4; ++col) {
        QCOMPARE(m_form->StringGrid1->ColWidths(col), widths[col]);
    }
    QCOMPARE(Native(m_form->Edit2)->accessibleName(), QStringLiteral("銀行名"));
    QCOMPARE(Native(m_form->StringGrid1)->accessibleName(), QStringLiteral("検索結果"));
}

void MainTest::tabVisitsTheFiveStops() {
    // Starts from Edit1, which has the focus when the form opens. Five Tabs come back to it,
    // passing over the clear and close buttons and the grid.
    const std::vector<TControl*> cycle = {m_form->Edit2, m_form->Edit3, m_form->Edit4,
                                          m_form->BitBtn2, m_form->Edit1};
    for (TControl* expected : cycle) {
        // The key goes to whatever widget has the focus now, since it moves with each step.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(m_form->ActiveControl(), expected);
    }
    // From Edit1, Shift+Tab wraps backwards to the search button, the last stop.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(m_form->ActiveControl(), m_form->BitBtn2);
}

void MainTest::searchWithNoConditionsListsEveryRecord() {
    Search();
    QCOMPARE(m_reports.size(), std::size_t{0});
    QCOMPARE(m_form->StringGrid1->RowCount(), 3);
    QCOMPARE(Cell(0, 0), QStringLiteral("0001"));
    QCOMPARE(Cell(3, 0), QStringLiteral("ﾄｳｷﾖｳｴｲｷﾞﾖｳﾌﾞ"));
    QCOMPARE(Cell(1, 1), QStringLiteral("ﾐﾂﾋﾞｼﾕ-ｴﾌｼﾞｴｲ"));
    QCOMPARE(Cell(2, 2), QStringLiteral("221"));
    QCOMPARE(U(m_form->Label8->Caption()), QStringLiteral("3 件"));
    QVERIFY(Native(m_form->Label6)->isVisible());
    QVERIFY(Native(m_form->Label8)->isVisible());
    // A search leaves the focus on the clear button, ready for the next Enter.
    QCOMPARE(m_form->ActiveControl(), m_form->BitBtn3);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void MainTest::searchUsesTheConditionsAndKeepsThem() {
    m_form->Edit2->SetText(Sjis("ﾐﾂ"));
    // The name condition alone fits 0005 and 0009; the branch condition leaves 0009, so a single
    // row shows that the second condition took part.
    m_form->Edit4->SetText(Sjis("ｼﾌﾞ"));
    Search();
    QCOMPARE(m_form->StringGrid1->RowCount(), 1);
    QCOMPARE(Cell(0, 0), QStringLiteral("0009"));
    QCOMPARE(U(m_form->Label8->Caption()), QStringLiteral("1 件"));
    QCOMPARE(U(m_form->Edit2->Text()), QStringLiteral("ﾐﾂ"));
    QCOMPARE(U(m_form->Edit4->Text()), QStringLiteral("ｼﾌﾞ"));
}

void MainTest::searchThatFindsNothingAfterRows() {
    // The first search fills three rows, so that the second has old rows to remove. Without them,
    // leftover cells could not be noticed.
    Search();
    QCOMPARE(m_form->StringGrid1->RowCount(), 3);
    m_form->Edit1->SetText("9999");
    Search();
    QCOMPARE(m_reports.size(), std::size_t{0});
    QCOMPARE(m_form->StringGrid1->RowCount(), 1);
    for (int col = 0; col < 4; ++col) {
        QCOMPARE(Cell(col, 0), QString());
    }
    QCOMPARE(U(m_form->Label8->Caption()), QStringLiteral("0 件"));
}

void MainTest::missingFileIsReportedAfterTheClosingPart() {
    // Takes away the file init wrote, so the search has nothing to open.
    RemoveData();
    Search();
    QCOMPARE(m_reports.size(), std::size_t{1});
    const Report& report = m_reports.front();
    QCOMPARE(report.dialog.kind, ShownDialog::Kind::Error);
    QCOMPARE(QString::fromStdString(report.dialog.caption), QStringLiteral("ミツケタロウ"));
    QCOMPARE(QString::fromStdString(report.dialog.text),
             QStringLiteral("ファイルが見つかりません."));
    // These values were taken as the box came up: the cursor was already back, the count and its
    // labels shown and the focus on the clear button, all before the user had to answer.
    QVERIFY(!report.cursorOverridden);
    QCOMPARE(report.countText, QStringLiteral("0 件"));
    QVERIFY(report.labelsVisible);
    QCOMPARE(report.focus, m_form->BitBtn3);
    QCOMPARE(m_form->StringGrid1->RowCount(), 1);
}

void MainTest::conversionFailureKeepsTheRowsBefore() {
    // The quotes around the third record's branch code make it fail as an integer. The two records
    // before it stay listed, and the fourth is not reached although it is well formed, so the
    // count is 2.
    WriteData(
        "0001,ﾐｽﾞﾎ,001,ﾎﾝﾃﾝ\r\n0002,ｴｲ,002,ﾎﾝﾃﾝ\r\n0003,ﾋﾞ-,\"003\",ﾎﾝﾃﾝ\r\n0004,ｼ-,004,ﾎﾝﾃﾝ\r\n");
    Search();
    QCOMPARE(m_reports.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(m_reports.front().dialog.text),
             QStringLiteral("'\"003\"' は整数ではありません."));
    QCOMPARE(m_reports.front().countText, QStringLiteral("2 件"));
    QCOMPARE(m_form->StringGrid1->RowCount(), 2);
    QCOMPARE(Cell(0, 1), QStringLiteral("0002"));
    QCOMPARE(m_form->ActiveControl(), m_form->BitBtn3);
}

void MainTest::savedFileFindsTheRowsOfTheDirectory_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("failure");
    // Records one and three have ｼﾌﾞﾔ in the branch name, the third with more text after it, so a
    // search for ｼﾌﾞﾔ finds two.
    const std::string lines = "0001,ﾐｽﾞﾎ,001,ｼﾌﾞﾔ\n0002,ｴｲ,002,ﾎﾝﾃﾝ\n0005,ﾋﾞ-,003,ｼﾌﾞﾔｴｷﾏｴ\n";
    const auto bytes = [](const std::string& text) {
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    };
    QTest::newRow("LF line ends") << bytes(Sjis(lines)) << QString();
    QTest::newRow("UTF-8 with its byte-order mark") << bytes("\xEF\xBB\xBF" + lines) << QString();
    // The byte FF, which cannot occur in UTF-8, is put in front of 0005, at the start of the third
    // line. The first line has been read by then, so one of the two matching rows remains.
    QTest::newRow("UTF-8 with a line that is not")
        << bytes("\xEF\xBB\xBF" + lines.substr(0, lines.find("0005")) + "\xFF" +
                 lines.substr(lines.find("0005")))
        << QStringLiteral("データの 3 行目は UTF-8 として正しくありません.");
}

// A directory an editor saved with LF line ends, or a spreadsheet as "CSV UTF-8", finds the rows
// of the CP932 file; a line of the UTF-8 file that cannot be read is named in the error box, after
// the rows before it.
void MainTest::savedFileFindsTheRowsOfTheDirectory() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, failure);
    WriteBytes(bytes.toStdString());
    m_form->Edit4->SetText(Sjis("ｼﾌﾞﾔ"));
    Search();
    // An empty failure stands for no box at all, so one comparison covers the rows that succeed
    // and the one that fails.
    QCOMPARE(m_reports.empty() ? QString() : QString::fromStdString(m_reports.front().dialog.text),
             failure);
    QCOMPARE(U(m_form->Label8->Caption()),
             failure.isEmpty() ? QStringLiteral("2 件") : QStringLiteral("1 件"));
    QCOMPARE(Cell(0, 0), QStringLiteral("0001"));
    QCOMPARE(Cell(3, 0), QStringLiteral("ｼﾌﾞﾔ"));
    if (failure.isEmpty()) {
        QCOMPARE(Cell(3, 1), QStringLiteral("ｼﾌﾞﾔｴｷﾏｴ"));
    }
}

void MainTest::clearBeforeAnySearch() {
    m_form->Edit1->SetText("0001");
    m_form->Edit4->SetText(Sjis("ﾎﾝ"));
    QTest::mouseClick(Native(m_form->BitBtn3), Qt::LeftButton);
    QCOMPARE(U(m_form->Edit1->Text()), QString());
    QCOMPARE(U(m_form->Edit4->Text()), QString());
    // With no search made yet, clearing leaves the count hidden; after a search it stays visible
    // and reads 0, as clearAfterASearch checks.
    QVERIFY(!m_form->Label6->Visible());
    QVERIFY(!m_form->Label8->Visible());
    QCOMPARE(m_form->ActiveControl(), m_form->Edit1);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void MainTest::clearAfterASearch() {
    m_form->Edit3->SetText("001");
    Search();
    QCOMPARE(m_form->StringGrid1->RowCount(), 1);
    QTest::mouseClick(Native(m_form->BitBtn3), Qt::LeftButton);
    QCOMPARE(U(m_form->Edit3->Text()), QString());
    // The row count is 1 before the clear, for the one hit, and 1 after it, for the blank row;
    // only the cells below show that the hit is gone.
    QCOMPARE(m_form->StringGrid1->RowCount(), 1);
    for (int col = 0; col < 4; ++col) {
        QCOMPARE(Cell(col, 0), QString());
    }
    QCOMPARE(U(m_form->Label8->Caption()), QStringLiteral("0 件"));
    QVERIFY(m_form->Label8->Visible());
    QCOMPARE(m_form->ActiveControl(), m_form->Edit1);
}

void MainTest::largeCountHasNoGrouping() {
    std::string data;
    for (int i = 0; i < 30000; ++i) {
        // The branch code runs from 0 to 999 over and over, while the number in the branch name is
        // the record's own position, so a cell can be traced to its record.
        data += "0001,ﾐｽﾞﾎ," + std::to_string(i % 1000) + ",ｼﾃﾝ" + std::to_string(i) + "\r\n";
    }
    WriteData(data);
    QElapsedTimer timer;
    timer.start();
    Search();
    const qint64 elapsed = timer.elapsed();
    // The time is only logged; no limit is checked, so a slow machine does not fail the test.
    qInfo("search of 30000 rows: %lld ms from click to the count shown", elapsed);
    QCOMPARE(m_form->StringGrid1->RowCount(), 30000);
    QCOMPARE(U(m_form->Label8->Caption()), QStringLiteral("30000 件"));
    QCOMPARE(Cell(3, 29999), QStringLiteral("ｼﾃﾝ29999"));
    // With no conditions the row equals the record's position: 1234 % 1000 gives 234.
    QCOMPARE(Cell(2, 1234), QStringLiteral("234"));
}

void MainTest::closeButtonClosesTheWindow() {
    QTest::mouseClick(Native(m_form->BitBtn1), Qt::LeftButton);
    QVERIFY(!m_form->Showing());
}

// The controls by tab order: 0-3 the edit boxes, 4 search, 5 clear, 6 close, 7 the grid.
TControl* MainTest::Control(int index) const {
    // The list also holds controls that Tab passes over, so 5 to 7 are valid here though
    // tabVisitsTheFiveStops does not meet them.
    return m_form->TabOrder().at(static_cast<std::size_t>(index));
}

// One key event per character, as a keyboard delivers them.
void MainTest::TypeInto(TControl* control, const QString& text) {
    for (const QChar c : text) {
        // The key code is 0, so a handler can go by the text alone; a carriage return in the text
        // arrives as a character, not as Key_Return. The event goes straight to the given control,
        // even if an earlier character has moved the focus away.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(Native(control), &press);
    }
}

// Counts the information boxes and passes over error boxes. One with another caption or text turns
// the result into -1, which matches no expected count, so callers check the wording along with the
// number.
int MainTest::NoticesShown() const {
    int notices = 0;
    for (const Report& report : m_reports) {
        if (report.dialog.kind == ShownDialog::Kind::Information) {
            ++notices;
            if (QString::fromStdString(report.dialog.caption) != QStringLiteral("情報") ||
                QString::fromStdString(report.dialog.text) !=
                    QStringLiteral("このデータは実際には使用できませんのでご注意ください。")) {
                return -1;
            }
        }
    }
    return notices;
}

void MainTest::enterWalksToTheSearchButtonWhichSearches() {
    TypeInto(m_form->Edit1, QStringLiteral("0005"));
    for (TControl* next : {Control(1), Control(2), Control(3), Control(4)}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // QTRY_COMPARE runs the event loop while it waits, so a focus move that is queued passes
        // as well as one made at once.
        QTRY_COMPARE(m_form->ActiveControl(), next);
    }
    QCOMPARE(U(m_form->Edit1->Text()), QStringLiteral("0005"));
    // Enter in the last box only walks to the search button; the hidden count shows that no search
    // has run yet.
    QVERIFY(!m_form->Label8->Visible());
    QTest::keyClick(Native(m_form->BitBtn2), Qt::Key_Return);
    QCOMPARE(U(m_form->Label8->Caption()), QStringLiteral("1 件"));
    QCOMPARE(Cell(1, 0), QStringLiteral("ﾐﾂﾋﾞｼﾕ-ｴﾌｼﾞｴｲ"));
    QCOMPARE(m_form->ActiveControl(), m_form->BitBtn3);
    // Enter right after a search presses the clear button.
    QTest::keyClick(Native(m_form->BitBtn3), Qt::Key_Return);
    QCOMPARE(U(m_form->Edit1->Text()), QString());
    QCOMPARE(Cell(1, 0), QString());
    QCOMPARE(m_form->ActiveControl(), m_form->Edit1);
}

// The numbers are positions in the tab order, as Control takes them. The characters % & ' ( have
// the codes 0x25 to 0x28, which Windows also gives to the arrow keys left, up, right and down: the
// first two go back, the other two go on.
void MainTest::focusCharactersMoveAndAreSwallowed_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("to");
    QTest::newRow("' forward") << 1 << QStringLiteral("'") << 2;
    QTest::newRow("( forward") << 1 << QStringLiteral("(") << 2;
    QTest::newRow("% back") << 1 << QStringLiteral("%") << 0;
    QTest::newRow("& back") << 2 << QStringLiteral("&") << 1;
    // The ring is made of the five tab stops, so going back from 0 leads to 4, the search button,
    // and going on from 4 leads to 0.
    QTest::newRow("% wraps from the first box") << 0 << QStringLiteral("%") << 4;
    QTest::newRow("( from the last box") << 3 << QStringLiteral("(") << 4;
    QTest::newRow("' wraps from the search button") << 4 << QStringLiteral("'") << 0;
    QTest::newRow("& on the search button") << 4 << QStringLiteral("&") << 3;
}

void MainTest::focusCharactersMoveAndAreSwallowed() {
    QFETCH(int, from);
    QFETCH(QString, typed);
    QFETCH(int, to);
    Native(Control(from))->setFocus();
    QCOMPARE(m_form->ActiveControl(), Control(from));
    TypeInto(Control(from), typed);
    QTRY_COMPARE(m_form->ActiveControl(), Control(to));
    // All four boxes are checked, since the character could have landed in the box that was left
    // or in the one that was reached.
    for (TEdit* edit : {m_form->Edit1, m_form->Edit2, m_form->Edit3, m_form->Edit4}) {
        QCOMPARE(Native(edit)->text(), QString());
    }
    QVERIFY(!m_form->Label8->Visible());
}

void MainTest::focusCharactersResolvePendingRomajiAndMove_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("kept");
    // A trailing n could still begin another syllable and is held back; Enter settles it as ﾝ
    // before the focus moves on.
    QTest::newRow("Enter after a trailing n")
        << 1 << QStringLiteral("mizuhon\r") << 2 << QStringLiteral("ﾐｽﾞﾎﾝ");
    // In romaji n' is a spelling of ﾝ, but here the apostrophe must act as the move: the n becomes
    // ﾝ and the focus goes from 3 to 4.
    QTest::newRow("' after n, not n'") << 3 << QStringLiteral("shin'") << 4 << QStringLiteral("ｼﾝ");
    // A lone k is no syllable, so it stays in the box as the letter, after the ｱ already
    // converted.
    QTest::newRow("( after a pending consonant")
        << 1 << QStringLiteral("ak(") << 2 << QStringLiteral("ｱk");
    QTest::newRow("% back after sh") << 3 << QStringLiteral("sh%") << 2 << QStringLiteral("sh");
    QTest::newRow("& back after ky") << 1 << QStringLiteral("ky&") << 0 << QStringLiteral("ky");
}

void MainTest::focusCharactersResolvePendingRomajiAndMove() {
    QFETCH(int, from);
    QFETCH(QString, typed);
    QFETCH(int, to);
    QFETCH(QString, kept);
    // Control returns the base type. The rows name only 1 and 3, which are edit boxes; another
    // kind of control would give null here.
    auto* box = dynamic_cast<TEdit*>(Control(from));
    Native(box)->setFocus();
    TypeInto(box, typed);
    QTRY_COMPARE(m_form->ActiveControl(), Control(to));
    QCOMPARE(Native(box)->text(), kept);
    // The text the user sees and the text the program reads must agree, with no pending letters in
    // just one of them.
    QCOMPARE(U(box->Text()), kept);
}

void MainTest::typedNamesFindWhatTheirHalfWidthSpellingFinds_data() {
    QTest::addColumn<int>("box");  // 1 bank name, 3 branch name
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("commit");  // what a desktop input method commits afterwards
    QTest::addColumn<QString>("halfWidth");
    QTest::newRow("shinjuku") << 3 << QStringLiteral("shinjuku") << QString()
                              << QStringLiteral("ｼﾝｼﾞﾕｸ");
    QTest::newRow("kunrei sinzyuku")
        << 3 << QStringLiteral("sinzyuku") << QString() << QStringLiteral("ｼﾝｼﾞﾕｸ");
    // The expected spelling has the full-size ｱ where ordinary kana would write a small one.
    QTest::newRow("fa finds the large a")
        << 1 << QStringLiteral("fa") << QString() << QStringLiteral("ﾌｱ");
    QTest::newRow("fairu") << 1 << QStringLiteral("fairu") << QString() << QStringLiteral("ﾌｱｲﾙ");
    QTest::newRow("trailing n, searched at once")
        << 3 << QStringLiteral("shin") << QString() << QStringLiteral("ｼﾝ");
    QTest::newRow("input method commit")
        << 1 << QString() << QStringLiteral("みずほ") << QStringLiteral("ﾐｽﾞﾎ");
    // The n still pending from the typed letters must be settled before the committed text goes in
    // after it.
    QTest::newRow("romaji, then a commit")
        << 3 << QStringLiteral("shin") << QStringLiteral("じゅく") << QStringLiteral("ｼﾝｼﾞﾕｸ");
}

void MainTest::typedNamesFindWhatTheirHalfWidthSpellingFinds() {
    QFETCH(int, box);
    QFETCH(QString, typed);
    QFETCH(QString, commit);
    QFETCH(QString, halfWidth);
    // 0002 and 0003 write the same name with a large and a small a, and the branch of 0003 has the
    // small yu, so both spellings are there to be found or passed over.
    WriteData(
        "0001,ﾐｽﾞﾎ,005,ｼﾝｼﾞﾕｸ\r\n"
        "0001,ﾐｽﾞﾎ,006,ﾎﾝﾃﾝ\r\n"
        "0002,ﾌｱｲﾙ,001,ﾎﾝﾃﾝ\r\n"
        "0002,ﾌｱｲﾙ,011,ｼﾝｼﾞﾕｸﾁﾕｳｵｳ\r\n"
        "0003,ﾌｧｲﾙ,001,ｼﾝｼﾞｭｸ\r\n"
        "0004,ﾐﾂｲ,221,ｼﾌﾞﾔ\r\n");
    // Bank code and branch code together identify a record of this fixture: 0001 and 005 give
    // 0001005. A blank grid gives one empty string.
    const auto rows = [this] {
        QStringList found;
        for (int row = 0; row < m_form->StringGrid1->RowCount(); ++row) {
            found << Cell(0, row) + Cell(2, row);
        }
        return found;
    };
    auto* edit = dynamic_cast<TEdit*>(Control(box));
    edit->SetText(Sjis(halfWidth.toStdString()));
    Search();
    const QStringList expected = rows();
    // Guards the comparison at the end: if the half-width spelling found nothing, two empty
    // results would agree and prove nothing.
    QVERIFY(!Cell(0, 0).isEmpty());

    // Empties the box and the grid, so that the second result can only come from the typed text.
    m_form->BitBtn3Click(nullptr);
    Native(edit)->setFocus();
    TypeInto(edit, typed);
    if (!commit.isEmpty()) {
        // An input method delivers its text in one commit event and not as key presses, so
        // TypeInto cannot stand in for it.
        QInputMethodEvent committed;
        committed.setCommitString(commit);
        QApplication::sendEvent(Native(edit), &committed);
    }
    // The search reads the box while it still has the focus: pending letters resolve on reading.
    QCOMPARE(m_form->ActiveControl(), edit);
    // Calls the handler directly, because a mouse click could take the focus first, and leaving
    // the box might settle the letters before the search reads them.
    m_form->BitBtn2Click(nullptr);
    QCOMPARE(rows(), expected);
}

void MainTest::codeBoxesTakeNoConversion() {
    for (TEdit* box : {m_form->Edit1, m_form->Edit3}) {
        Native(box)->setFocus();
        // The letters ka would become a kana in a name box; in a code box they have to stay as
        // typed.
        TypeInto(box, QStringLiteral("ka1"));
        QCOMPARE(Native(box)->text(), QStringLiteral("ka1"));
        QCOMPARE(Native(box)->testAttribute(Qt::WA_InputMethodEnabled), false);
    }
    for (TEdit* box : {m_form->Edit2, m_form->Edit4}) {
        QCOMPARE(Native(box)->testAttribute(Qt::WA_InputMethodEnabled), true);
    }
}

void MainTest::shiftEnterOnTheSearchButtonMovesOn() {
    Native(m_form->BitBtn2)->setFocus();
    // Plain Enter on this button searches. With Shift it goes on to the next stop, which wraps to
    // Edit1, and the count stays hidden because no search ran.
    QTest::keyClick(Native(m_form->BitBtn2), Qt::Key_Return, Qt::ShiftModifier);
    QTRY_COMPARE(m_form->ActiveControl(), m_form->Edit1);
    QVERIFY(!m_form->Label8->Visible());
}

// A keyboard user sees where the next Enter goes: on the search button after Enter walked there,
// on the clear button after a search, even one started with the mouse.
void MainTest::focusMarkShowsAfterEnterAndAfterASearch() {
    // Cleared so that a focus mark seen after the walk comes from the Enter keys and not from how
    // the window was opened.
    Native(m_form)->setAttribute(Qt::WA_KeyboardFocusChange, false);
    for (TControl* next : {Control(1), Control(2), Control(3), Control(4)}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(m_form->ActiveControl(), next);
    }
    QVERIFY(FocusMarkShown(Native(m_form->BitBtn2)));
    // Cleared again because the walk may have set it; the next search is started with the mouse,
    // so only the search itself can bring the mark back.
    Native(m_form)->setAttribute(Qt::WA_KeyboardFocusChange, false);
    Search();
    QCOMPARE(m_form->ActiveControl(), m_form->BitBtn3);
    QVERIFY(FocusMarkShown(Native(m_form->BitBtn3)));
}

void MainTest::keyboardFocusSelectsTheTextAndAClickDoesNot() {
    m_form->Edit2->SetText(Sjis("ﾐｽﾞﾎ"));
    m_form->Edit3->SetText("001");
    QTest::keyClick(Native(m_form->Edit1), Qt::Key_Return);
    QTRY_COMPARE(m_form->ActiveControl(), m_form->Edit2);
    QCOMPARE(Native(m_form->Edit2)->selectedText(), QStringLiteral("ﾐｽﾞﾎ"));
    // Typing now replaces the condition.
    TypeInto(m_form->Edit2, QStringLiteral("ﾘ"));
    QCOMPARE(Native(m_form->Edit2)->text(), QStringLiteral("ﾘ"));
    // The box holds 001, so the empty selection below means that the click selected nothing, not
    // that there was nothing to select.
    QTest::mouseClick(Native(m_form->Edit3), Qt::LeftButton);
    QCOMPARE(m_form->ActiveControl(), m_form->Edit3);
    QCOMPARE(Native(m_form->Edit3)->selectedText(), QString());
}

void MainTest::arrowsMoveTheCaretInABoxAndTheFocusOnAButton() {
    TypeInto(m_form->Edit1, QStringLiteral("0001"));
    QTest::keyClick(Native(m_form->Edit1), Qt::Key_Left);
    QTest::keyClick(Native(m_form->Edit1), Qt::Key_Left);
    // Typing leaves the caret at 4; two steps left give 2, and one step right gives 3.
    QCOMPARE(Native(m_form->Edit1)->cursorPosition(), 2);
    QTest::keyClick(Native(m_form->Edit1), Qt::Key_Right);
    QCOMPARE(Native(m_form->Edit1)->cursorPosition(), 3);
    QCOMPARE(m_form->ActiveControl(), m_form->Edit1);

    struct Step {
        TControl* from;
        Qt::Key key;
        TControl* to;
    };
    // Arrow keys follow the whole tab order, so Right on the search button goes from 4 to the
    // clear button at 5. The character ' on the same button wraps to Edit1 instead. Each step sets
    // its own starting focus and does not rely on the one before.
    const Step steps[] = {
        {m_form->BitBtn2, Qt::Key_Right, m_form->BitBtn3},  // no tab stop, still a step
        {m_form->BitBtn3, Qt::Key_Down, m_form->BitBtn1},
        {m_form->BitBtn1, Qt::Key_Up, m_form->BitBtn3},
        {m_form->BitBtn3, Qt::Key_Left, m_form->BitBtn2},
        {m_form->BitBtn2, Qt::Key_Up, m_form->Edit4},
    };
    for (const Step& step : steps) {
        Native(step.from)->setFocus();
        QTest::keyClick(Native(step.from), step.key);
        QCOMPARE(m_form->ActiveControl(), step.to);
    }
}

void MainTest::letterCOnAButtonCloses_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<char>("letter");
    QTest::newRow("c on the search button") << 4 << 'c';
    QTest::newRow("C on the search button") << 4 << 'C';
    QTest::newRow("c on the clear button") << 5 << 'c';
}

void MainTest::letterCOnAButtonCloses() {
    QFETCH(int, button);
    QFETCH(char, letter);
    // With the shipped sample in place, closing this way brings the notice too.
    namespace fs = std::filesystem;
    const fs::path target = DataFilePath();
    // init has already written a file there, so the copy must be allowed to replace it. The stamp
    // is set afterwards, because the copy gets a modification time of its own.
    fs::copy_file(SHIPPED_SAMPLE, target, fs::copy_options::overwrite_existing);
    StampAsSample(target);
    Native(Control(button))->setFocus();
    QTest::keyClick(Native(Control(button)), letter);
    QVERIFY(!m_form->Showing());
    QCOMPARE(NoticesShown(), 1);
}

void MainTest::altCClosesFromAnEditBox() {
    TypeInto(m_form->Edit1, QStringLiteral("c"));
    QCOMPARE(Native(m_form->Edit1)->text(), QStringLiteral("c"));
    // A plain c is text in an edit box, unlike on a button, where it closes the window; from a box
    // it takes Alt.
    QVERIFY(m_form->Showing());
    QTest::keyClick(Native(m_form->Edit1), Qt::Key_C, Qt::AltModifier);
    QTRY_VERIFY(!m_form->Showing());
}

void MainTest::creditLineShowsAHandWhileHovered() {
    QCOMPARE(Native(m_form->Label7)->toolTip(), QStringLiteral("作者ホームページを表示します"));
    QTest::mouseMove(Native(m_form->Label7), QPoint(10, 5));
    QTRY_VERIFY(QGuiApplication::overrideCursor() != nullptr);
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    // Sent by hand, so the check does not depend on where the real pointer goes. The same event is
    // used again for the window below.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(Native(m_form->Label7), &leave);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    // Leaving the window itself resets the cursor as well.
    Screen->SetCursor(crHandPoint);
    QApplication::sendEvent(Native(m_form), &leave);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void MainTest::creditLineOpensTheHomePageOrSaysWhichPage_data() {
    QTest::addColumn<bool>("desktopOpensIt");
    QTest::newRow("opened") << true;
    QTest::newRow("the desktop cannot open it") << false;
}

// The credit line hands the about page to the desktop; when the desktop cannot open it (no
// opener installed), an error box says so and names the page's file, and the window goes on.
void MainTest::creditLineOpensTheHomePageOrSaysWhichPage() {
    QFETCH(bool, desktopOpensIt);
    std::vector<std::string> opened;
    // The hook plays the desktop: it notes the address and answers whether the page could be
    // opened.
    SetOpenUrlHook([&](const std::string& url) {
        opened.push_back(url);
        return desktopOpensIt;
    });
    QTest::mouseClick(Native(m_form->Label7), Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
    // The hook refers to local variables, so it is removed before the first check that could
    // return from the function.
    SetOpenUrlHook({});
    QCOMPARE(opened.size(), std::size_t{1});
    const QUrl address(QString::fromStdString(opened[0]));
    QVERIFY2(address.isLocalFile(), opened[0].c_str());
    if (desktopOpensIt) {
        QCOMPARE(m_reports.size(), std::size_t{0});
    } else {
        QCOMPARE(m_reports.size(), std::size_t{1});
        const ShownDialog& box = m_reports[0].dialog;
        QCOMPARE(box.kind, ShownDialog::Kind::Error);
        QCOMPARE(QString::fromStdString(box.caption), QStringLiteral("ミツケタロウ"));
        // The message names the page as a plain file path and not as the URL handed to the
        // desktop, so it can be found by hand.
        QCOMPARE(QString::fromStdString(box.text),
                 QStringLiteral("作者ホームページを開けませんでした。\n"
                                "ブラウザーで次のページを開いてください:\n") +
                     address.toLocalFile());
    }
    QVERIFY(m_form->Showing());
}

void MainTest::shippedSampleBringsTheNoticeWhereItsStampIsLocal_data() {
    QTest::addColumn<QString>("zone");
    QTest::newRow("Japan") << QStringLiteral("Asia/Tokyo");
    // An empty zone tells TimeZone to change nothing, so the expected result depends on where the
    // test runs and is worked out in the test.
    QTest::newRow("the machine's zone") << QString();
}

// The build stamps the sample 09:00 Japan time. In Japan it reads as the sample's stamp and the
// notice comes; in a zone whose clock differs from Japan's at that instant it reads as another
// local time, and the file is not taken for the sample.
void MainTest::shippedSampleBringsTheNoticeWhereItsStampIsLocal() {
    QFETCH(QString, zone);
    // Lives until the test returns, so the close at the end still reads the file's time in this
    // zone.
    const TimeZone inZone(zone);
    namespace fs = std::filesystem;
    const fs::path target = DataFilePath();
    fs::copy_file(SHIPPED_SAMPLE, target, fs::copy_options::overwrite_existing);
    // Carries over the sample's real instant, where StampAsSample would set the local clock time
    // to fit the zone. That instant is what reads differently from zone to zone.
    fs::last_write_time(target, fs::last_write_time(SHIPPED_SAMPLE));
    struct stat shipped {};
    QVERIFY(::stat(SHIPPED_SAMPLE, &shipped) == 0);
    std::tm local{};
    QVERIFY(::localtime_r(&shipped.st_mtime, &local));
    // Nine hours are 32400 seconds east of UTC. The offset is the one in force at the file's own
    // instant, so a zone with summer time is judged by that date and not by today's.
    const bool clockAsJapan = local.tm_gmtoff == 9 * 60 * 60;
    // Catches a system that does not know the zone name, where the local time would not be Japan's
    // and the test would pass without trying the notice.
    if (zone == QStringLiteral("Asia/Tokyo")) {
        QVERIFY(clockAsJapan);
    }
    QCOMPARE(IsSampleDataStamp(FileAge(SHIPPED_SAMPLE)), clockAsJapan);
    m_form->Close();
    QCOMPARE(NoticesShown(), clockAsJapan ? 1 : 0);
}

void MainTest::everyTextConvertsAndReadsBack_data() {
    QTest::addColumn<QString>("utf8");
    QTest::addColumn<QString>("shown");
    // The rows come from the list itself, so a text added to it is tested without a change here.
    // initTestCase has run by now, so the CP932 form is ready.
    for (const Cp932Text* text : AllTexts()) {
        const QString utf8 =
            QString::fromUtf8(text->Utf8().data(), static_cast<qsizetype>(text->Utf8().size()));
        QTest::newRow(utf8.toUtf8().constData()) << utf8 << U(text->Cp932());
    }
}

// Each text the window shows, converted at start-up, shows as its source writes it.
void MainTest::everyTextConvertsAndReadsBack() {
    QFETCH(QString, utf8);
    QFETCH(QString, shown);
    // An empty text would compare equal to an empty result and hide a failed conversion.
    QVERIFY(!utf8.isEmpty());
    QCOMPARE(shown, utf8);
}

void MainTest::closingNoticeOnlyForTheSampleStamp_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<int>("notices");
    // Two, because the test closes the window twice and the notice comes at each close.
    QTest::newRow("the sample with its stamp here") << QStringLiteral("sample") << 2;
    QTest::newRow("same bytes, another time") << QStringLiteral("touched") << 0;
    QTest::newRow("no data file") << QStringLiteral("missing") << 0;
    QTest::newRow("folder named BankData.csv") << QStringLiteral("folder") << 0;
}

void MainTest::closingNoticeOnlyForTheSampleStamp() {
    QFETCH(QString, data);
    QFETCH(int, notices);
    namespace fs = std::filesystem;
    const fs::path target = DataFilePath();
    // Clears away the file from init: copy_file below is called without leave to overwrite, and
    // the missing and folder cases need the name to be free.
    fs::remove(target);
    if (data == QStringLiteral("sample") || data == QStringLiteral("touched")) {
        fs::copy_file(SHIPPED_SAMPLE, target);
        // Without the stamp the copy keeps the time at which it was made, which is the touched
        // case: the same bytes, but no notice.
        if (data == QStringLiteral("sample")) {
            StampAsSample(target);
        }
    } else if (data == QStringLiteral("folder")) {
        fs::create_directory(target);
    }
    // Once at each close: the close button, then the window's own close after showing it again.
    QTest::mouseClick(Native(m_form->BitBtn1), Qt::LeftButton);
    QVERIFY(!m_form->Showing());
    // Closing only hides the form, so the same form can be shown and closed a second time.
    m_form->Show();
    QVERIFY(QTest::qWaitForWindowExposed(Native(m_form)));
    m_form->Close();
    QCOMPARE(NoticesShown(), notices);
    // The target may be a folder in this test, and it may not exist at all; remove_all copes with
    // both.
    fs::remove_all(target);
}

QTEST_MAIN(MainTest)
#include "MainTest.moc"
