/*
 * Checks a Windows-style control, dialog and API layer by driving it on real Qt widgets. A test
 * usually sets state through the layer's classes, reaches the Qt widget behind them with Native,
 * sends it mouse, key or input-method events, and compares what the widget and the class then
 * hold. Texts go into the layer as CP932 bytes made by Sjis or ToCp932, and are compared as
 * QString on the Qt side. Dialogs are either caught by a hook, which a test must clear again
 * before its captured locals die, or really shown and answered by WhenBoxShown. Tests that depend
 * on focus or activation first wait for the window system to grant it.
 */
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMessageBox>
#include <QtTest>

#include <utime.h>

#include <QHeaderView>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <new>
#include <stdexcept>

#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Grids.h"
#include "platform/ScopeExit.h"
#include "platform/WinApi.h"
#include "platform/qt/QtAccess.h"
#include "platform/qt/QtText.h"
#include "tests/common/FocusMark.h"
#include "tests/common/ModalBox.h"
#include "tests/common/Sjis.h"
#include "tests/common/TempDir.h"

// QtTest finds the private slots by name through the meta-object and runs them in declaration
// order. A slot ending in _data fills the table for the slot of the same name without the suffix,
// which then runs once per row, so the two must be renamed together. QFETCH names must match the
// addColumn names and types.
class PlatformTest : public QObject {
    Q_OBJECT

private slots:
    // The framework calls this name once, before the first test.
    void initTestCase();

    void windowsUiFaceIsDrawnWithIpaPGothic();
    void gridShowsTheRowsWrittenUpToItsCount();
    void gridRowTipIsShortWhateverTheNames_data();
    void gridRowTipIsShortWhateverTheNames();
    void gridRowCountBelowOneKeepsOneEmptyRow();
    void gridKeepsItsRowsAfterManyRowsGo();
    void gridCopiesTheSelectedRows_data();
    void gridCopiesTheSelectedRows();
    void gridContextMenuCopiesAndSelectsAll();
    void gridDropsTheSelectionWithNewRows();
    void editRefusesWhatCp932CannotHold_data();
    void editRefusesWhatCp932CannotHold();
    void kanaBoxConvertsRomajiAsItIsTyped_data();
    void kanaBoxConvertsRomajiAsItIsTyped();
    void kanaBoxConvertsWhatAnInputMethodCommits_data();
    void kanaBoxConvertsWhatAnInputMethodCommits();
    void kanaBoxConvertsPastedAndTypedKana_data();
    void kanaBoxConvertsPastedAndTypedKana();
    void kanaBoxResolvesPendingLettersWhenLeft();
    void kanaBoxShowsPendingLettersUnderlined();
    void kanaBoxTypingReplacesTheSelection();
    void codeBoxTakesTextAsItIs();
    void acceleratorIsTheLetterAfterTheAmpersand_data();
    void acceleratorIsTheLetterAfterTheAmpersand();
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

    void shellOpensOnlyTheFileWithOpen_data();
    void shellOpensOnlyTheFileWithOpen();
    void boxesAsBuilt_data();
    void boxesAsBuilt();
    void programFocusMovesShowTheFocusMark_data();
    void programFocusMovesShowTheFocusMark();
    void labelGrowsOnlyWhenItsCaptionDoesNotFit_data();
    void labelGrowsOnlyWhenItsCaptionDoesNotFit();
    void autoSizeLabelFollowsItsCaption();
    void labelInARoomDrawsAWideCaptionSmaller_data();
    void labelInARoomDrawsAWideCaptionSmaller();
    void labelAtTheFormsBottomMovesUp();
    void formStartsCentredOnTheScreen_data();
    void formStartsCentredOnTheScreen();
    void gridCellsLieUnderTheHeadingEdges_data();
    void gridCellsLieUnderTheHeadingEdges();

private:
    // Made with the test object, after QTEST_MAIN has created the QApplication, and destroyed with
    // it, so it outlives each test slot.
    TApplication m_application;
};

void PlatformTest::initTestCase() {
    Application->Initialize();
    // Shared by the tests that follow: failureLeavingAHandlerIsReported expects this title as the
    // caption of the reported failures.
    Application->SetTitle(Sjis("ミツケタロウ"));
}

void PlatformTest::windowsUiFaceIsDrawnWithIpaPGothic() {
    // QFontInfo describes the font that was really matched, while QFont would only repeat what was
    // asked for. The test therefore needs IPAPGothic installed where it runs.
    const QFont font = NativeFont(MakeFont(Sjis("ＭＳ Ｐゴシック"), 12, SHIFTJIS_CHARSET));
    QCOMPARE(QFontInfo(font).family(), QStringLiteral("IPAPGothic"));
    QCOMPARE(QFontInfo(font).pixelSize(), 12);
}

// The grid holds the rows it shows: rows written beyond the count show once the count reaches them,
// lowering the count drops the rows beyond it, and a new first row starts a new set of rows.
void PlatformTest::gridShowsTheRowsWrittenUpToItsCount() {
    TStringGrid grid(nullptr);
    grid.SetColCount(4);
    grid.SetRowCount(1);
    const QAbstractItemModel* model = Native(&grid)->model();
    // The model takes row before column, whereas SetCells and Cells take column before row; the
    // lambda keeps the model's order.
    const auto shown = [&](int row, int col) {
        return model->data(model->index(row, col)).toString();
    };
    // Column 3 of row 5, while the count is still 1. The text is kept, but writing it raises
    // neither the grid's count nor the model's.
    grid.SetCells(3, 5, Sjis("ｱｲｳ"));
    QCOMPARE(grid.RowCount(), 1);
    QCOMPARE(model->rowCount(), 1);
    grid.SetRowCount(6);
    QCOMPARE(model->rowCount(), 6);
    QCOMPARE(shown(5, 3), QStringLiteral("ｱｲｳ"));
    QCOMPARE(shown(4, 3), QString());
    // Lowering the count to 2 discards rows 2 to 5 for good: raising it to 6 again brings back an
    // empty row 5, not the old text.
    grid.SetRowCount(2);
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(grid.Cells(3, 5), std::string());
    grid.SetRowCount(6);
    QCOMPARE(shown(5, 3), QString());
    // A search's rows: row 0 first, then the next; the rows of the set before are gone.
    grid.SetRowCells(0, {"0001", Sjis("ﾐｽﾞﾎ"), "001", Sjis("ﾎﾝﾃﾝ")});
    grid.SetRowCells(1, {"0005", Sjis("ﾐﾂﾋﾞｼ"), "002", Sjis("ﾏﾙﾉｳﾁ")});
    grid.SetRowCount(2);
    QCOMPARE(shown(1, 1), QStringLiteral("ﾐﾂﾋﾞｼ"));
    // Writing row 0 throws away row 1 of the earlier set as well. Raising the count to 2
    // afterwards proves it, since the second row comes up empty instead of showing the previous
    // bank.
    grid.SetRowCells(0, {"0009", Sjis("ﾐﾂｲ"), "221", Sjis("ｼﾌﾞﾔ")});
    grid.SetRowCount(1);
    QCOMPARE(shown(0, 3), QStringLiteral("ｼﾌﾞﾔ"));
    grid.SetRowCount(2);
    QCOMPARE(shown(1, 1), QString());
    // Undecodable bytes reach the screen as U+FFFD, never as garbage.
    grid.SetCells(0, 0, "\xFF");
    QCOMPARE(shown(0, 0), QString(QChar(0xFFFD)));
}

// The unshown texts are the row's tip: short ones whole, one of megabytes as its first line's
// first 64 characters and "…", so the tip comes at once and fits the screen.
void PlatformTest::gridRowTipIsShortWhateverTheNames_data() {
    // The name is a byte array because it holds CP932 bytes that may be malformed; a QString
    // column would have decoded them before the grid saw them.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("tip");
    QTest::newRow("short names whole")
        << QByteArray(Sjis("三井住友").c_str()) << QStringLiteral("三井住友 霞が関");
    QString sixtyFour;
    for (int i = 0; i < 64; ++i) {
        sixtyFour += QStringLiteral("漢");
    }
    // Each of these characters takes two bytes in CP932, so the name is two million bytes long
    // while its tip needs 64 characters of it.
    std::string megabytes;
    for (int i = 0; i < 1000000; ++i) {
        megabytes += Sjis("漢");
    }
    QTest::newRow("a name of megabytes")
        << QByteArray::fromStdString(megabytes) << sixtyFour + QStringLiteral("… 霞が関");
    // The first line is empty here, so nothing stands before the ellipsis; the space and the
    // branch name still follow.
    QTest::newRow("a name of line feeds") << QByteArray(100000, '\n') << QStringLiteral("… 霞が関");
    // 0x8A opens a two-byte character, but the line feed after it is not swallowed as the second
    // byte: it still ends the first line, and the lone lead byte leaves nothing in the tip.
    QTest::newRow("a lead byte before a line feed")
        << QByteArray("\x8A\n\x8A\x8A") << QStringLiteral("… 霞が関");
}

void PlatformTest::gridRowTipIsShortWhateverTheNames() {
    QFETCH(QByteArray, name);
    QFETCH(QString, tip);
    TStringGrid grid(nullptr);
    grid.SetColCount(4);
    // Six texts are given for four shown columns. The last two, name and branch, are the hidden
    // ones, and RowTip joins them with a space.
    grid.SetHiddenColCount(2);
    grid.SetRowCells(
        0, {"0009", Sjis("ﾐﾂｲｽﾐﾄﾓ"), "639", Sjis("ｶｽﾐｶﾞｾｷ"), name.toStdString(), Sjis("霞が関")});
    grid.SetRowCount(1);
    QElapsedTimer timer;
    // Started after the row is stored, so the limit of one second applies to making and comparing
    // the tip, not to filling the grid.
    timer.start();
    QCOMPARE(ToQString(grid.RowTip(0)), tip);
    QVERIFY(timer.elapsed() < 1000);
}

// A count of 0 is taken as 1, and the one row left is blanked, although lowering the count to 1
// would keep row 0. Row 1 is dropped too, so its "y" does not return when the count rises to 2.
void PlatformTest::gridRowCountBelowOneKeepsOneEmptyRow() {
    TStringGrid grid(nullptr);
    grid.SetColCount(4);
    grid.SetRowCount(3);
    for (int col = 0; col < 4; ++col) {
        grid.SetCells(col, 0, "x");
    }
    grid.SetCells(0, 1, "y");
    grid.SetRowCount(0);
    QCOMPARE(grid.RowCount(), 1);
    QCOMPARE(Native(&grid)->model()->rowCount(), 1);
    for (int col = 0; col < 4; ++col) {
        QCOMPARE(grid.Cells(col, 0), std::string());
    }
    grid.SetRowCount(2);
    QCOMPARE(grid.Cells(0, 1), std::string());
}

// After a search with many rows and the clear command, the grid lays its rows out as before.
void PlatformTest::gridKeepsItsRowsAfterManyRowsGo() {
    TForm window;
    auto* grid = new TStringGrid(&window);
    grid->SetBounds(9, 72, 311, 317);
    grid->SetColCount(4);
    grid->SetDefaultRowHeight(20);
    window.Show();
    QVERIFY(QTest::qWaitForWindowExposed(Native(&window)));
    // The rows are written before the count is raised. Row 0 has to come first, because writing it
    // starts a new set of rows.
    for (int row = 0; row < 100000; ++row) {
        grid->SetRowCells(row, {"0001", Sjis("ﾐｽﾞﾎ"), "001", std::to_string(row)});
    }
    grid->SetRowCount(100000);
    QCOMPARE(grid->Cells(3, 99999), std::string("99999"));
    // Going down to 1 keeps row 0 with its text; going up to 3 then adds two empty rows. The last
    // two comparisons of the test check exactly that.
    grid->SetRowCount(1);
    grid->SetRowCount(3);
    QTableView* view = Native(grid);
    QVERIFY(view->verticalHeader()->isHidden());
    QCOMPARE(grid->DefaultRowHeight(), 20);
    for (int row = 0; row < 3; ++row) {
        // Rows lie 21 pixels apart: the default height of 20 plus one for the grid line, so row 2
        // starts at 42. DefaultRowHeight still answers 20, while the view's own row height
        // includes the line.
        QCOMPARE(view->visualRect(view->model()->index(row, 0)).top(), 21 * row);
        QCOMPARE(view->rowHeight(row), 21);
    }
    QCOMPARE(grid->Cells(0, 0), std::string("0001"));
    QCOMPARE(grid->Cells(0, 1), std::string());
}

namespace {

// A result grid on screen as the window sets it up, with three rows of four texts.
struct ResultGrid {
    ResultGrid() {
        grid.SetColCount(4);
        grid.SetOptions(goVertLine | goHorzLine | goRangeSelect | goRowSelect);
        grid.SetDefaultRowHeight(20);
        const char* const rows[][4] = {{"0001", "ﾐｽﾞﾎ", "005", "ｼﾝｼﾞﾕｸ"},
                                       {"0005", "ﾐﾂﾋﾞｼﾕ-ｴﾌｼﾞｴｲ", "011", "ｼﾝｼﾞﾕｸﾁﾕｳｵｳ"},
                                       {"0009", "ﾐﾂｲｽﾐﾄﾓ", "221", "ｼﾌﾞﾔ"}};
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 4; ++col) {
                grid.SetCells(col, row, Sjis(rows[row][col]));
            }
        }
        // Raised after the cells are written; until then the three rows are stored but not all
        // shown.
        grid.SetRowCount(3);
        Native(&grid)->resize(300, 200);
        Native(&grid)->show();
        // This only asks for activation, which the window system grants later. Tests that send
        // keys therefore wait with qWaitForWindowActive before they start.
        Native(&grid)->activateWindow();
        Native(&grid)->setFocus();
    }
    // The middle of a row's first cell, in the viewport.
    QPoint RowPoint(int row) const {
        // Mouse events must go to the viewport with this point, since visualRect answers in
        // viewport coordinates; key events go to the view itself.
        return Native(&grid)->visualRect(Native(&grid)->model()->index(row, 0)).center();
    }
    TStringGrid grid{nullptr};
};

// Put on the clipboard just before a copy. If it is still there afterwards, the copy wrote
// nothing, which an empty clipboard could not show as clearly.
const QString Untouched = QStringLiteral("untouched");

}  // namespace

void PlatformTest::gridCopiesTheSelectedRows_data() {
    // c click row, s shift-click, k ctrl-click, d Shift+Down, u Shift+Up, h Ctrl+Home, e Ctrl+End,
    // H Ctrl+Shift+Home, E Ctrl+Shift+End
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("copied");
    // The copied form of a row: its cells parted by tabs, with a line feed after the last cell,
    // also for the final row.
    const QString row0 = QStringLiteral("0001\tﾐｽﾞﾎ\t005\tｼﾝｼﾞﾕｸ\n");
    const QString row1 = QStringLiteral("0005\tﾐﾂﾋﾞｼﾕ-ｴﾌｼﾞｴｲ\t011\tｼﾝｼﾞﾕｸﾁﾕｳｵｳ\n");
    const QString row2 = QStringLiteral("0009\tﾐﾂｲｽﾐﾄﾓ\t221\tｼﾌﾞﾔ\n");
    QTest::newRow("nothing selected") << QString() << Untouched;
    QTest::newRow("one row by the mouse") << QStringLiteral("c1") << row1;
    QTest::newRow("two rows by Shift+Down") << QStringLiteral("c0d") << row0 + row1;
    // The click selects row 2 and Shift+Up extends the selection to row 1. The copy follows the
    // rows' place in the grid, not the order in which they were selected.
    QTest::newRow("two rows by Shift+Up, in row order") << QStringLiteral("c2u") << row1 + row2;
    QTest::newRow("three rows by Shift+click") << QStringLiteral("c0s2") << row0 + row1 + row2;
    QTest::newRow("two rows apart by Ctrl+click, in row order")
        << QStringLiteral("c2k0") << row0 + row2;
    QTest::newRow("the last row by Ctrl+End") << QStringLiteral("c0e") << row2;
    QTest::newRow("the first row by Ctrl+Home") << QStringLiteral("c2h") << row0;
    QTest::newRow("to the last row by Ctrl+Shift+End") << QStringLiteral("c1E") << row1 + row2;
    QTest::newRow("to the first row by Ctrl+Shift+Home") << QStringLiteral("c1H") << row0 + row1;
}

void PlatformTest::gridCopiesTheSelectedRows() {
    QFETCH(QString, steps);
    QFETCH(QString, copied);
    ResultGrid view;
    QVERIFY(QTest::qWaitForWindowActive(Native(&view.grid)));
    QWidget* viewport = Native(&view.grid)->viewport();
    // Reads the steps as a small script. "c1E" runs as follows: c takes the digit 1 and clicks row
    // 1, then E sends Ctrl+Shift+End, which extends the selection from row 1 to row 2.
    for (int i = 0; i < steps.size(); ++i) {
        const QChar step = steps.at(i);
        if (step == QLatin1Char('c') || step == QLatin1Char('s') || step == QLatin1Char('k')) {
            // The mouse steps consume the digit that follows them; moving i here keeps the loop
            // from reading that digit as a step. The key steps are one character long.
            const int row = steps.at(++i).digitValue();
            const Qt::KeyboardModifiers held = step == QLatin1Char('s')   ? Qt::ShiftModifier
                                               : step == QLatin1Char('k') ? Qt::ControlModifier
                                                                          : Qt::NoModifier;
            QTest::mouseClick(viewport, Qt::LeftButton, held, view.RowPoint(row));
        } else {
            const char key = step.toLatin1();
            const bool toEnd = key == 'h' || key == 'e' || key == 'H' || key == 'E';
            // End is what remains after the other letters, so it serves both e and E. A new letter
            // must be added here, or it would press End.
            const Qt::Key moved = key == 'd'                 ? Qt::Key_Down
                                  : key == 'u'               ? Qt::Key_Up
                                  : key == 'h' || key == 'H' ? Qt::Key_Home
                                                             : Qt::Key_End;
            Qt::KeyboardModifiers held = toEnd ? Qt::ControlModifier : Qt::NoModifier;
            // h and e stay without Shift: they move the selection to the first or last row instead
            // of extending it.
            if (key == 'd' || key == 'u' || key == 'H' || key == 'E') {
                held |= Qt::ShiftModifier;
            }
            QTest::keyClick(Native(&view.grid), moved, held);
        }
    }
    // Set after the steps, so whatever is on the clipboard at the end comes from the Ctrl+C below
    // or from this line.
    QApplication::clipboard()->setText(Untouched);
    QTest::keyClick(Native(&view.grid), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), copied);
}

void PlatformTest::gridContextMenuCopiesAndSelectsAll() {
    ResultGrid view;
    QVERIFY(QTest::qWaitForWindowActive(Native(&view.grid)));
    // Sends the event directly and then looks for the popup. sendEvent returns only when the event
    // has been handled, so this works as long as the grid opens its menu without waiting for an
    // answer. The result is null when no menu is up, which the callers check.
    const auto openMenu = [&]() -> QMenu* {
        QWidget* viewport = Native(&view.grid)->viewport();
        QContextMenuEvent event(QContextMenuEvent::Mouse, view.RowPoint(0),
                                viewport->mapToGlobal(view.RowPoint(0)));
        QApplication::sendEvent(viewport, &event);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    };
    // Finds an entry by its visible text and gives null if the menu has none, so a renamed entry
    // fails the check instead of crashing the test.
    const auto action = [](QMenu* menu, const QString& text) -> QAction* {
        for (QAction* candidate : menu->actions()) {
            if (candidate->text() == text) {
                return candidate;
            }
        }
        return nullptr;
    };
    QMenu* menu = openMenu();
    QVERIFY(menu);
    QAction* copy = action(menu, QStringLiteral("コピー"));
    QAction* all = action(menu, QStringLiteral("すべて選択"));
    QVERIFY(copy && all);
    // Nothing is selected yet: there is nothing to copy.
    QVERIFY(!copy->isEnabled());
    all->trigger();
    menu->close();
    // The first menu must be gone before the second is opened; otherwise openMenu could hand back
    // the old one, whose copy entry was disabled.
    QTRY_VERIFY(!QApplication::activePopupWidget());
    menu = openMenu();
    QVERIFY(menu);
    // Looked up again in the new menu, since the pointers found earlier belong to the menu that
    // was closed.
    copy = action(menu, QStringLiteral("コピー"));
    QVERIFY(copy && copy->isEnabled());
    QApplication::clipboard()->setText(Untouched);
    copy->trigger();
    menu->close();
    // One line feed per row, so three of them mean that all three rows were copied.
    QCOMPARE(QApplication::clipboard()->text().count(QLatin1Char('\n')), 3);
    QVERIFY(QApplication::clipboard()->text().startsWith(QStringLiteral("0001\tﾐｽﾞﾎ\t005\t")));
}

void PlatformTest::gridDropsTheSelectionWithNewRows() {
    ResultGrid view;
    QVERIFY(QTest::qWaitForWindowActive(Native(&view.grid)));
    QTest::keyClick(Native(&view.grid), Qt::Key_A, Qt::ControlModifier);
    // The next search's rows: fewer, and the same number again.
    for (const int rows : {2, 2}) {
        view.grid.SetRowCount(rows);
        QApplication::clipboard()->setText(Untouched);
        QTest::keyClick(Native(&view.grid), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), Untouched);
        // Selects the rows again, so that the second round has a selection to lose.
        QTest::keyClick(Native(&view.grid), Qt::Key_A, Qt::ControlModifier);
    }
}

void PlatformTest::editRefusesWhatCp932CannotHold_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("half-width katakana") << QStringLiteral("ｱｲ") << QStringLiteral("ｱｲ");
    QTest::newRow("kanji and digits") << QStringLiteral("銀1") << QStringLiteral("銀1");
    // The character in the middle has no CP932 form and is refused on its own; its neighbours are
    // kept.
    QTest::newRow("emoji") << QStringLiteral("ｱ😀ｲ") << QStringLiteral("ｱｲ");
    QTest::newRow("hangul") << QStringLiteral("한ｱ") << QStringLiteral("ｱ");
}

void PlatformTest::editRefusesWhatCp932CannotHold() {
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    TEdit box(nullptr);
    QLineEdit* edit = Native(&box);
    edit->show();
    QVERIFY(QTest::qWaitForWindowExposed(edit));
    // One key event per character: keyClicks cannot carry text outside Latin-1.
    for (int i = 0; i < typed.size(); ++i) {
        // A character outside the basic plane is two QChars and must travel in one event. For the
        // emoji row, i goes 0, 1, 3: the event at 1 carries both halves, and the extra step below
        // skips the second half.
        const int length = typed.at(i).isHighSurrogate() ? 2 : 1;
        // The key code is 0, so the box has only the event's text to go by.
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, typed.mid(i, length));
        QApplication::sendEvent(edit, &key);
        i += length - 1;
    }
    QCOMPARE(edit->text(), kept);
    // The class must give the same text as the widget, in CP932 bytes.
    QCOMPARE(box.Text(), ToCp932(kept));
}

namespace {

// A name box on screen with the focus, as the window makes it.
struct KanaBox {
    KanaBox() {
        // This mode turns the kana conversion on; codeBoxTakesTextAsItIs shows that another mode
        // leaves typed text alone.
        box.SetImeMode(imSKata);
        edit->show();
        edit->activateWindow();
        edit->setFocus();
    }
    TEdit box{nullptr};
    // Taken from box, which must stay declared above it: members are initialised in the order of
    // their declaration. The widget belongs to box and is not deleted here.
    QLineEdit* edit = Native(&box);
};

// Types text one key event per character; "\b" is Backspace.
void TypeKeys(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        if (c == QLatin1Char('\b')) {
            QTest::keyClick(widget, Qt::Key_Backspace);
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

// Plays the two stages of an input method: first the text under composition, then an event with an
// empty preedit and the commit string, which ends the composition and delivers the text.
void CommitFromInputMethod(QWidget* widget, const QString& preedit, const QString& commit) {
    QInputMethodEvent composing(preedit, {});
    QApplication::sendEvent(widget, &composing);
    QInputMethodEvent committed;
    committed.setCommitString(commit);
    QApplication::sendEvent(widget, &committed);
}

}  // namespace

void PlatformTest::kanaBoxConvertsRomajiAsItIsTyped_data() {
    QTest::addColumn<QString>("typed");
    // The two expectations differ when letters are still pending at the end. For "nihon" the box
    // shows ﾆﾎ, while Text already answers ﾆﾎﾝ, with the waiting n resolved.
    QTest::addColumn<QString>("shown");  // resolved text in the box, pending letters aside
    QTest::addColumn<QString>("text");   // what the search reads
    const auto row = [](const char* name, const char* typed, const char* shown, const char* text) {
        QTest::newRow(name) << QString::fromUtf8(typed) << QString::fromUtf8(shown)
                            << QString::fromUtf8(text);
    };
    row("shinjuku", "shinjuku", "ｼﾝｼﾞｭｸ", "ｼﾝｼﾞｭｸ");
    // The "fa" sound is written with a large ｱ, not the small one; pasted and committed full-width
    // katakana follow the same rule.
    row("fairu", "fairu", "ﾌｱｲﾙ", "ﾌｱｲﾙ");
    row("trailing n waits", "nihon", "ﾆﾎ", "ﾆﾎﾝ");
    // The k settles the n before it as ﾝ and then waits itself. Text gives it as a plain letter,
    // since k alone makes no kana.
    row("pending consonant", "shink", "ｼﾝ", "ｼﾝk");
    // After ｷｮ only the second k is pending. Backspace removes that letter and leaves the finished
    // kana alone.
    row("backspace takes the pending letter first", "kyok\b", "ｷｮ", "ｷｮ");
    row("backspace on pending letters, then text", "kak\b\b", "", "");
    // Backspace shortens the pending "sh" to "s" instead of dropping both letters.
    row("backspace inside pending letters", "sh\b", "", "s");
    // Uppercase letters are not romaji here. The last A forces the pending n to ﾝ and then enters
    // as itself.
    row("uppercase resolves and passes", "JAshinA", "JAｼﾝA", "JAｼﾝA");
    row("digits pass", "kan2", "ｶﾝ2", "ｶﾝ2");
    // The digit ends the wait: k cannot become kana, so it enters the text as a letter ahead of
    // the 1.
    row("pending letters before a digit stay", "k1", "k1", "k1");
    row("long vowel", "se-ta-", "ｾｰﾀｰ", "ｾｰﾀｰ");
    // The doubled k gives a small ｯ and leaves one k to form ｶ.
    row("doubled consonant", "hokkaidou", "ﾎｯｶｲﾄﾞｳ", "ﾎｯｶｲﾄﾞｳ");
    row("space resolves n", "kan ya", "ｶﾝ ﾔ", "ｶﾝ ﾔ");
}

void PlatformTest::kanaBoxConvertsRomajiAsItIsTyped() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, text);
    KanaBox box;
    QVERIFY(QTest::qWaitForWindowActive(box.edit));
    TypeKeys(box.edit, typed);
    QCOMPARE(box.edit->text(), shown);
    // Read while the letters are still pending. The next comparison makes sure that Text worked
    // out its answer without changing the box.
    QCOMPARE(box.box.Text(), ToCp932(text));
    // Reading the text leaves the pending letters pending.
    QCOMPARE(box.edit->text(), shown);
    // Losing the focus writes the resolved text into the box, so from here on the widget shows
    // what Text answered before.
    box.edit->clearFocus();
    QCOMPARE(box.edit->text(), text);
}

void PlatformTest::kanaBoxConvertsWhatAnInputMethodCommits_data() {
    QTest::addColumn<QString>("typedBefore");
    QTest::addColumn<QString>("commit");
    QTest::addColumn<QString>("kept");
    QTest::newRow("hiragana") << ""
                              << "しんじゅく"
                              << "ｼﾝｼﾞｭｸ";
    QTest::newRow("katakana, small a as large") << ""
                                                << "ファイル"
                                                << "ﾌｱｲﾙ";
    // Half-width input is left alone, so its small ｧ survives, unlike the small ァ of the
    // full-width row above.
    QTest::newRow("half-width stays") << ""
                                      << "ﾌｧｲﾙ"
                                      << "ﾌｧｲﾙ";
    QTest::newRow("full-width ASCII") << ""
                                      << "ＪＡ"
                                      << "JA";
    // The n of "kin" is still waiting when the commit arrives. It must become ﾝ before the new
    // text goes in, or it would end up behind ｷﾞﾝｺｳ or be lost.
    QTest::newRow("pending letters resolve first") << "kin"
                                                   << "ぎんこう"
                                                   << "ｷﾝｷﾞﾝｺｳ";
    QTest::newRow("not CP932: refused") << "ｱ"
                                        << "한"
                                        << "ｱ";
}

void PlatformTest::kanaBoxConvertsWhatAnInputMethodCommits() {
    QFETCH(QString, typedBefore);
    QFETCH(QString, commit);
    QFETCH(QString, kept);
    KanaBox box;
    TypeKeys(box.edit, typedBefore);
    // The events go straight to the widget, so this test need not wait for the window to become
    // active. The same string serves as preedit and commit.
    CommitFromInputMethod(box.edit, commit, commit);
    QCOMPARE(box.edit->text(), kept);
    QCOMPARE(box.box.Text(), ToCp932(kept));
}

void PlatformTest::kanaBoxConvertsPastedAndTypedKana_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("kept");
    QTest::newRow("hiragana") << "みずほ"
                              << "ﾐｽﾞﾎ";
    // The small ォ turns into a large ｵ, and the long mark becomes its half-width form.
    QTest::newRow("katakana") << "ウォーク"
                              << "ｳｵｰｸ";
    QTest::newRow("half-width kana stays") << "ｼﾝｼﾞｭｸ"
                                           << "ｼﾝｼﾞｭｸ";
    // The refusal concerns the single character; the ｱ pasted with it stays.
    QTest::newRow("not CP932: refused alone") << "ｱ한"
                                              << "ｱ";
}

void PlatformTest::kanaBoxConvertsPastedAndTypedKana() {
    QFETCH(QString, input);
    QFETCH(QString, kept);
    KanaBox pasted;
    QApplication::clipboard()->setText(input);
    QTest::keyClick(pasted.edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(pasted.edit->text(), kept);
    // The same characters arriving as key events with text (a compose key, xdotool type); each
    // is refused or taken on its own.
    KanaBox typed;
    TypeKeys(typed.edit, input);
    QCOMPARE(typed.edit->text(), kept);
}

void PlatformTest::kanaBoxResolvesPendingLettersWhenLeft() {
    TForm window;
    auto* box = new TEdit(&window);
    box->SetImeMode(imSKata);
    auto* other = new TEdit(&window);
    other->SetBounds(0, 40, 100, 20);
    window.Show();
    Native(&window)->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Native(&window)));
    QLineEdit* edit = Native(box);
    edit->setFocus();
    TypeKeys(edit, QStringLiteral("nihon"));
    QCOMPARE(edit->text(), QStringLiteral("ﾆﾎ"));
    // Moving the focus to another box of the same window makes the first box resolve its n.
    Native(other)->setFocus();
    QCOMPARE(edit->text(), QStringLiteral("ﾆﾎﾝ"));
    // A click in the box resolves too, before the caret moves.
    edit->setFocus();
    edit->end(false);
    TypeKeys(edit, QStringLiteral("k"));
    // The click lands near the left edge, yet the k must appear at the end of the text: it is
    // resolved where it was typed, and the caret follows the mouse only after that.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(2, edit->height() / 2));
    QCOMPARE(edit->text(), QStringLiteral("ﾆﾎﾝk"));
    // Setting the text drops what was pending.
    TypeKeys(edit, QStringLiteral("s"));
    box->SetText(Sjis("ｱ"));
    QCOMPARE(box->Text(), Sjis("ｱ"));
}

void PlatformTest::kanaBoxShowsPendingLettersUnderlined() {
    KanaBox box;
    QVERIFY(QTest::qWaitForWindowActive(box.edit));
    TypeKeys(box.edit, QStringLiteral("ka"));
    const QImage resolved = box.edit->grab().toImage();
    TypeKeys(box.edit, QStringLiteral("k"));
    // The box's text is ｶ in both pictures, so comparing text could not reveal the pending k; only
    // the drawing can.
    const QImage pending = box.edit->grab().toImage();
    QCOMPARE(box.edit->text(), QStringLiteral("ｶ"));
    // The pending letter is drawn after the text although it is not part of it yet.
    QVERIFY(pending != resolved);
    box.edit->clearFocus();
    QCOMPARE(box.edit->text(), QStringLiteral("ｶk"));
}

void PlatformTest::kanaBoxTypingReplacesTheSelection() {
    KanaBox box;
    QVERIFY(QTest::qWaitForWindowActive(box.edit));
    box.box.SetText(Sjis("ﾐｽﾞﾎ"));
    box.edit->selectAll();
    // The r is merely pending, yet it already removes the selected text, as any typed letter
    // would. "iso" then completes it to ﾘｿ.
    TypeKeys(box.edit, QStringLiteral("r"));
    QCOMPARE(box.edit->text(), QString());
    TypeKeys(box.edit, QStringLiteral("iso"));
    QCOMPARE(box.edit->text(), QStringLiteral("ﾘｿ"));
}

void PlatformTest::codeBoxTakesTextAsItIs() {
    TEdit box(nullptr);
    // Conversion is turned on first so that the next call has something to turn off; starting with
    // imClose would not show that the mode can be left again.
    box.SetImeMode(imSKata);
    box.SetImeMode(imClose);
    QLineEdit* edit = Native(&box);
    edit->show();
    edit->setFocus();
    TypeKeys(edit, QStringLiteral("shin"));
    QCOMPARE(edit->text(), QStringLiteral("shin"));
    QApplication::clipboard()->setText(QStringLiteral("みずほ"));
    edit->paste();
    // Hiragana is pasted unconverted, where a kana box would have made ﾐｽﾞﾎ of it.
    QCOMPARE(edit->text(), QStringLiteral("shinみずほ"));
    QCOMPARE(edit->testAttribute(Qt::WA_InputMethodEnabled), false);
    // Still nothing CP932 cannot hold.
    QApplication::clipboard()->setText(QStringLiteral("한"));
    edit->paste();
    QCOMPARE(edit->text(), QStringLiteral("shinみずほ"));
}

void PlatformTest::acceleratorIsTheLetterAfterTheAmpersand_data() {
    QTest::addColumn<QString>("caption");
    // A zero character stands for a caption without an accelerator.
    QTest::addColumn<char>("accelerator");
    QTest::newRow("close button") << QStringLiteral("閉じる(&C)") << 'C';
    QTest::newRow("lowercase letter") << QStringLiteral("&open") << 'O';
    QTest::newRow("digit") << QStringLiteral("件数&2") << '2';
    QTest::newRow("doubled ampersand is text") << QStringLiteral("A&&B") << '\0';
    // The first two ampersands make one literal ampersand, so the A after them is plain text and
    // the single ampersand before B counts.
    QTest::newRow("after a doubled ampersand") << QStringLiteral("&&A&B") << 'B';
    QTest::newRow("none") << QStringLiteral("検索開始") << '\0';
    QTest::newRow("ampersand last") << QStringLiteral("検索&") << '\0';
    // Only letters and digits of the keyboard's kind are expected as accelerators in these rows; a
    // kanji after the ampersand gives none.
    QTest::newRow("not a letter after it") << QStringLiteral("&検索") << '\0';
}

void PlatformTest::acceleratorIsTheLetterAfterTheAmpersand() {
    QFETCH(QString, caption);
    QFETCH(char, accelerator);
    QCOMPARE(AcceleratorOf(ToCp932(caption)), accelerator);
    // The button must reach the same answer as the free function, since its accelerator comes from
    // the caption it was given.
    TBitBtn button(nullptr);
    button.SetCaption(ToCp932(caption));
    QCOMPARE(button.Accelerator(), accelerator);
}

void PlatformTest::screenCursorHasOneOverrideAtMost() {
    Screen->SetCursor(crHourGlass);
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Qt keeps override cursors on a stack. The second cursor has to replace the first one: if it
    // were pushed on top, one restore would bring the hourglass back, and the null check after
    // crDefault would fail.
    Screen->SetCursor(crHandPoint);
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    Screen->SetCursor(crDefault);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(Screen->Cursor(), crDefault);
}

void PlatformTest::failureLeavingAHandlerIsReported() {
    std::vector<ShownDialog> shown;
    // The hook receives the dialogs and captures shown by reference. It is cleared before the
    // first comparison, because a failing QCOMPARE returns at once and would leave a hook that
    // refers to a dead local.
    SetDialogHook([&](const ShownDialog& dialog) { shown.push_back(dialog); });
    TBitBtn button(nullptr);
    // This message is reported with a period added, while the next one, ending in a closing
    // bracket, is reported as it stands. For std::bad_alloc a fixed text about memory replaces the
    // exception's own.
    button.OnClick = [](TObject*) { throw std::runtime_error(Sjis("ファイルが見つかりません")); };
    // The exception must be caught on its way out of the handler and reported; it may not travel
    // on through Qt's event delivery.
    QTest::mouseClick(Native(&button), Qt::LeftButton);
    button.OnClick = [](TObject*) { throw std::runtime_error("I/O " + Sjis("エラー") + " (32)"); };
    QTest::mouseClick(Native(&button), Qt::LeftButton);
    button.OnClick = [](TObject*) { throw std::bad_alloc(); };
    QTest::mouseClick(Native(&button), Qt::LeftButton);
    SetDialogHook({});
    QCOMPARE(shown.size(), std::size_t{3});
    QCOMPARE(shown[0].kind, ShownDialog::Kind::Error);
    QCOMPARE(QString::fromStdString(shown[0].caption), QStringLiteral("ミツケタロウ"));
    QCOMPARE(QString::fromStdString(shown[0].text), QStringLiteral("ファイルが見つかりません."));
    QCOMPARE(QString::fromStdString(shown[1].text), QStringLiteral("I/O エラー (32)"));
    QCOMPARE(QString::fromStdString(shown[2].text), QStringLiteral("メモリが足りません."));
}

void PlatformTest::closingPartFailureIsReported_data() {
    QTest::addColumn<bool>("handlerFails");
    QTest::addColumn<QStringList>("reports");
    QTest::newRow("the closing part alone")
        << false << QStringList{QStringLiteral("後始末に失敗しました.")};
    // The closing part is reported first: unwinding runs it before the handler's own exception
    // reaches the place where that one is reported.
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
    SetDialogHook(
        [&](const ShownDialog& dialog) { shown.push_back(QString::fromStdString(dialog.text)); });
    bool closed = false;
    TBitBtn button(nullptr);
    button.OnClick = [&](TObject*) {
        // Runs its function when the handler is left, by return or by exception. An exception that
        // escapes a destructor ends the program, so the failure thrown in here has to be caught
        // and reported before the destructor is done.
        const ScopeExit closing([&] {
            closed = true;
            throw std::runtime_error(Sjis("後始末に失敗しました"));
        });
        if (handlerFails) {
            throw std::runtime_error(Sjis("検索に失敗しました"));
        }
    };
    QTest::mouseClick(Native(&button), Qt::LeftButton);
    SetDialogHook({});
    QVERIFY(closed);
    QCOMPARE(shown, reports);
}

// The real boxes, not the seam: answered once they are up.
void PlatformTest::errorBoxShowsPlainTextWithStopIcon() {
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    // Must exist before the box is opened, because ShowErrorBox does not return until the box is
    // answered. The properties are copied out in the callback, while the box is still there.
    const WhenBoxShown answer([&](QMessageBox* box) {
        format = box->textFormat();
        icon = box->icon();
        text = box->text();
        // Ends the box and lets the blocked call below return.
        box->button(QMessageBox::Ok)->click();
    });
    // The markup in the message would be drawn as bold text if the box guessed the format; as
    // plain text the tags stay visible.
    ShowErrorBox(Sjis("ミツケタロウ"), Sjis("<b>'x'</b> は整数ではありません."));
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
        // Escape must count as pressing the only button, so MessageDlg answers mrOk rather than a
        // cancel result.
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
    // std::tm counts years from 1900 and months from 0; 2026 and 12 become 126 and 11.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // Leaves it to mktime to find out whether daylight saving time applied on that date; a fixed
    // value could shift the hour.
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    // The first value is the access time, the second the last write.
    const utimbuf times{when, when};
    return ::utime(path.c_str(), &times) == 0;
}

}  // namespace

void PlatformTest::fileAgePacksTheLocalLastWriteTime_data() {
    QTest::addColumn<QList<int>>("when");
    QTest::addColumn<int>("packed");
    // The packing is the DOS date and time: year less 1980 from bit 25, month from 21, day from
    // 16, hour from 11, minute from 5, and half the seconds below. Here 46, 12 and 1 give 0x5D81,
    // and 9 o'clock gives 0x4800.
    QTest::newRow("sample stamp") << QList<int>{2026, 12, 1, 9, 0, 0} << 0x5D814800;
    // Seconds are stored halved, so 1 becomes 0 and the stamp equals the one above.
    QTest::newRow("odd second rounds down") << QList<int>{2026, 12, 1, 9, 0, 1} << 0x5D814800;
    QTest::newRow("first day of the epoch") << QList<int>{1980, 1, 1, 0, 0, 0} << 0x00210000;
    // 21, 2 and 3 give 0x2A43; 4, 5 and 6 / 2 = 3 give 0x20A3. Each field differs from zero, so a
    // wrong shift would show.
    QTest::newRow("every field") << QList<int>{2001, 2, 3, 4, 5, 6} << 0x2A4320A3;
    // The year field starts at 1980 and cannot go below it, so the answer is the same -1 as for a
    // missing file.
    QTest::newRow("before 1980 does not fit") << QList<int>{1979, 12, 31, 23, 59, 58} << -1;
}

void PlatformTest::fileAgePacksTheLocalLastWriteTime() {
    QFETCH(QList<int>, when);
    QFETCH(int, packed);
    TempDir dir;
    const std::string path = dir.Write("BankData.csv", "x");
    // Done after the file is written, since writing sets the time to now.
    QVERIFY(SetLocalTime(path, when[0], when[1], when[2], when[3], when[4], when[5]));
    QCOMPARE(FileAge(path), packed);
}

void PlatformTest::fileAgeOfWhatIsNoFile() {
    TempDir dir;
    QCOMPARE(FileAge(dir.File("missing.csv")), -1);
    // A directory exists and has a write time, but it is answered like a missing file.
    QCOMPARE(FileAge(dir.Path()), -1);
}

void PlatformTest::postedFocusMoveWaitsForTheEventLoop() {
    TForm form;
    auto* first = new TEdit(&form);
    auto* hidden = new TEdit(&form);
    auto* disabled = new TEdit(&form);
    auto* last = new TEdit(&form);
    hidden->SetVisible(false);
    disabled->SetEnabled(false);
    // The hidden and the disabled box stand between the two usable ones, so the move has to step
    // over both.
    form.SetTabOrder({first, hidden, disabled, last});
    form.Show();
    QVERIFY(QTest::qWaitForWindowActive(Native(&form)));
    Native(first)->setFocus();
    QVERIFY(PostMessageA(form.Handle(), WM_NEXTDLGCTL, 0, 0));
    // Still on the first box right after the post: the message waits in the queue until the event
    // loop runs, which the next line lets it do.
    QCOMPARE(form.ActiveControl(), first);
    QTRY_COMPARE(form.ActiveControl(), last);
    // From the last control the move wraps round to the first.
    QVERIFY(PostMessageA(form.Handle(), WM_NEXTDLGCTL, 0, 0));
    QTRY_COMPARE(form.ActiveControl(), first);
    // With nothing else to go to, the focus stays where it is.
    last->SetEnabled(false);
    // A first parameter of 1 asks for the previous control, where 0 asked for the next.
    QVERIFY(PostMessageA(form.Handle(), WM_NEXTDLGCTL, 1, 0));
    // Posted events come in order: once a later one has arrived, the focus move has been made.
    bool after = false;
    // Queued behind the focus message. The expected result is that nothing changes, so without
    // this marker the final comparison would pass even before the message had been handled.
    QMetaObject::invokeMethod(
        Native(&form), [&] { after = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(after);
    QCOMPARE(form.ActiveControl(), first);
}

void PlatformTest::shellOpensOnlyTheFileWithOpen_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QString>("directory");
    // What the hook answers in place of the desktop. An empty "opened" column means that the hook
    // must not be called at all.
    QTest::addColumn<bool>("desktopAnswer");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<bool>("succeeded");
    const QString page = QStringLiteral("file:///usr/share/doc/mitsuketarou/about.html");
    QTest::newRow("open a file address") << "Open" << page << ""
                                         << "" << true << page << true;
    QTest::newRow("open a web address") << "Open"
                                        << "https://example.org/"
                                        << ""
                                        << "" << true << "https://example.org/" << true;
    // The address is still handed over once; only the result tells of the failure.
    QTest::newRow("the desktop's failure") << "Open" << page << ""
                                           << "" << false << page << false;
    QTest::newRow("another verb") << "print" << page << ""
                                  << "" << true << "" << false;
    // The verb is matched with its case: "Open" works and "open" is turned down.
    QTest::newRow("verb in other case") << "open" << page << ""
                                        << "" << true << "" << false;
    QTest::newRow("with parameters") << "Open" << page << "--x"
                                     << "" << true << "" << false;
    QTest::newRow("with a directory") << "Open" << page << ""
                                      << "/tmp" << true << "" << false;
    QTest::newRow("no file") << "Open"
                             << ""
                             << ""
                             << "" << true << "" << false;
}

void PlatformTest::shellOpensOnlyTheFileWithOpen() {
    QFETCH(QString, operation);
    QFETCH(QString, file);
    QFETCH(QString, parameters);
    QFETCH(QString, directory);
    QFETCH(bool, desktopAnswer);
    QFETCH(QString, opened);
    QFETCH(bool, succeeded);
    QStringList seen;
    // Stands in for the desktop: it notes the address and gives the row's answer, so the test
    // opens no program.
    SetOpenUrlHook([&](const std::string& url) {
        seen.push_back(QString::fromStdString(url));
        return desktopAnswer;
    });
    // Named strings, so that the c_str pointers stay valid for the whole call.
    const std::string args[] = {operation.toStdString(), file.toStdString(),
                                parameters.toStdString(), directory.toStdString()};
    const HINSTANCE result = ShellExecuteA(nullptr, args[0].c_str(), args[1].c_str(),
                                           args[2].c_str(), args[3].c_str(), SW_SHOWNORMAL);
    SetOpenUrlHook({});
    QCOMPARE(seen, opened.isEmpty() ? QStringList() : QStringList{opened});
    // ShellExecuteA answers with a handle value instead of a flag; ShellSucceeded turns it into
    // yes or no.
    QCOMPARE(ShellSucceeded(result), succeeded);
}

void PlatformTest::boxesAsBuilt_data() {
    QTest::addColumn<bool>("error");
    QTest::newRow("error box") << true;
    QTest::newRow("information dialog") << false;
}

namespace {

// Fusion as the X11 desktop theme has it: standard dialog buttons get an icon each.
class ButtonIconsStyle : public QProxyStyle {
public:
    ButtonIconsStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        // Only this one hint is forced; the others are answered by Fusion.
        return hint == SH_DialogButtonBox_ButtonsHaveIcons
                   ? 1
                   : QProxyStyle::styleHint(hint, option, widget, data);
    }
};

}  // namespace

// What each box is made of, seen at the moment it would be shown.
void PlatformTest::boxesAsBuilt() {
    QFETCH(bool, error);
    // Set before a box is made, because the style's answer decides whether its buttons get icons.
    // QApplication takes ownership of the style object.
    QApplication::setStyle(new ButtonIconsStyle);
    // The application's own style again, however the test ends.
    const ScopeExit restoreStyle([] { Application->Initialize(); });
    int shown = 0;
    // Called with the box built. The checks in here leave only the lambda when they fail, but
    // QtTest still records the failure. The calls below return without anyone pressing a button,
    // since the hook takes the place of showing the box.
    SetDialogHook([&](const ShownDialog& dialog) {
        ++shown;
        const QMessageBox* box = ShownBox();
        QVERIFY(box != nullptr);
        QCOMPARE(dialog.kind, error ? ShownDialog::Kind::Error : ShownDialog::Kind::Information);
        QCOMPARE(box->icon(), error ? QMessageBox::Critical : QMessageBox::Information);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->text(), QStringLiteral("<b>x</b>。"));
        QCOMPARE(box->windowModality(), Qt::ApplicationModal);
        QCOMPARE(box->buttons().size(), 1);
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        QVERIFY(ok != nullptr);
        QVERIFY(ok->icon().isNull());
        // Title, default button and escape button are checked for the information dialog alone.
        if (!error) {
            QCOMPARE(box->windowTitle(), QStringLiteral("情報"));
            QCOMPARE(box->defaultButton(), ok);
            QCOMPARE(box->escapeButton(), ok);
        }
    });
    if (error) {
        ShowErrorBox(Sjis("ミツケタロウ"), Sjis("<b>x</b>。"));
    } else {
        QCOMPARE(MessageDlg(Sjis("<b>x</b>。"), mtInformation, mbOK, 0), int(mrOk));
    }
    SetDialogHook({});
    // Without this count the test would also pass if the hook had never been called and its checks
    // never made.
    QCOMPARE(shown, 1);
}

void PlatformTest::programFocusMovesShowTheFocusMark_data() {
    QTest::addColumn<QString>("move");
    QTest::newRow("posted focus move") << QStringLiteral("posted");
    QTest::newRow("arrow key on a button") << QStringLiteral("arrow");
    QTest::newRow("focus set by the program") << QStringLiteral("set");
}

void PlatformTest::programFocusMovesShowTheFocusMark() {
    QFETCH(QString, move);
    TForm form;
    auto* edit = new TEdit(&form);
    auto* first = new TBitBtn(&form);
    auto* button = new TBitBtn(&form);
    edit->SetBounds(0, 0, 60, 20);
    first->SetBounds(0, 30, 62, 28);
    button->SetBounds(70, 30, 62, 28);
    first->SetCaption("A");
    button->SetCaption("B");
    form.SetTabOrder({edit, first, button});
    form.Show();
    QWidget* window = Native(&form);
    QVERIFY(QTest::qWaitForWindowActive(window));
    // The posted move goes to the next control, so it must start on the first button to reach the
    // second; the other moves start in the edit box. Going through TControl gives both branches of
    // the conditional the same pointer type.
    QWidget* from = move == QStringLiteral("posted") ? Native(static_cast<TControl*>(first))
                                                     : Native(static_cast<TControl*>(edit));
    from->setFocus(Qt::MouseFocusReason);
    // As after a mouse click: no control shows a focus mark.
    window->setAttribute(Qt::WA_KeyboardFocusChange, false);
    QVERIFY(!FocusMarkShown(from));
    if (move == QStringLiteral("posted")) {
        QVERIFY(PostMessageA(form.Handle(), WM_NEXTDLGCTL, 0, 0));
        QTRY_COMPARE(form.ActiveControl(), button);
    } else if (move == QStringLiteral("arrow")) {
        Native(first)->setFocus(Qt::MouseFocusReason);
        // Cleared again after the focus was put on the first button, so the mark found later can
        // only come from the arrow key.
        window->setAttribute(Qt::WA_KeyboardFocusChange, false);
        QTest::keyClick(Native(first), Qt::Key_Right);
        QCOMPARE(form.ActiveControl(), button);
    } else {
        button->SetFocus();
        QCOMPARE(form.ActiveControl(), button);
    }
    QVERIFY(FocusMarkShown(Native(button)));
    // And the style draws it: the button looks different without the mark.
    const QImage marked = Native(button)->grab().toImage();
    window->setAttribute(Qt::WA_KeyboardFocusChange, false);
    // The focus has not moved between the two pictures; only the attribute differs, so a
    // difference must come from the mark.
    QVERIFY(Native(button)->grab().toImage() != marked);
}

void PlatformTest::labelGrowsOnlyWhenItsCaptionDoesNotFit_data() {
    QTest::addColumn<QString>("caption");
    // The enum travels as int and is cast back in the test.
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("grows");
    QTest::newRow("count that fits") << QStringLiteral("3000 件") << int(taRightJustify) << false;
    QTest::newRow("six-digit count") << QStringLiteral("289440 件") << int(taRightJustify) << true;
    QTest::newRow("seven-digit count")
        << QStringLiteral("1234567 件") << int(taRightJustify) << true;
    QTest::newRow("left-justified") << QStringLiteral("289440 件") << int(taLeftJustify) << true;
    QTest::newRow("centred") << QStringLiteral("289440 件") << int(taCenter) << true;
    QTest::newRow("centred that fits") << QStringLiteral("1 件") << int(taCenter) << false;
}

// The count label's design: 48 pixels wide at 88, 18, in the 11-pixel window font.
void PlatformTest::labelGrowsOnlyWhenItsCaptionDoesNotFit() {
    QFETCH(QString, caption);
    QFETCH(int, alignment);
    QFETCH(bool, grows);
    TForm parent;
    auto* label = new TLabel(&parent);
    label->SetBounds(88, 18, 48, 12);
    label->SetCaption(Sjis("99,999 件"));
    label->SetAlignment(static_cast<TAlignment>(alignment));
    label->SetFont(MakeFont(Sjis("ＭＳ Ｐゴシック"), 11, SHIFTJIS_CHARSET), clNavy);
    const QRect design(88, 18, 48, 12);
    label->SetCaption(ToCp932(caption));
    // Measured in the label's own font, after SetFont. The next check confirms that the row's
    // caption really is wider or narrower than 48 pixels with the font in use.
    const int needed = Native(label)->fontMetrics().horizontalAdvance(caption);
    QCOMPARE(needed > design.width(), grows);
    const QRect now = Native(label)->geometry();
    // Grows to what the caption needs but does not shrink below its design. A right-justified
    // caption of 60 pixels would lie from 76 to 135: QRect's right edge is the last pixel inside,
    // 88 + 48 - 1.
    QCOMPARE(now.width(), std::max(needed, design.width()));
    QCOMPARE(now.top(), design.top());
    QCOMPARE(now.height(), design.height());
    switch (alignment) {
        case taRightJustify:
            QCOMPARE(now.right(), design.right());
            break;
        case taLeftJustify:
            QCOMPARE(now.left(), design.left());
            break;
        default:
            // An odd difference in width cannot be split evenly, so the centre may be off by one
            // pixel.
            QVERIFY(std::abs(now.center().x() - design.center().x()) <= 1);
            break;
    }
    // A caption that fits again puts the label back in its place.
    label->SetCaption(Sjis("0 件"));
    // The design bounds must be remembered apart from the current geometry; otherwise the label
    // would stay at the size of the wide caption.
    QCOMPARE(Native(label)->geometry(), design);
}

void PlatformTest::labelInARoomDrawsAWideCaptionSmaller_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("roomLeft");
    QTest::addColumn<bool>("smaller");
    QTest::newRow("fits its own bounds") << QStringLiteral("0 件") << 83 << false;
    // Wider than the label's 48 pixels but within the 57 of the room, so the label grows and keeps
    // its font.
    QTest::newRow("grows within the room") << QStringLiteral("28944 件") << 83 << false;
    QTest::newRow("too wide for the room") << QStringLiteral("9999999 件") << 83 << true;
    QTest::newRow("a wide room takes it whole") << QStringLiteral("9999999 件") << 0 << false;
}

// The count label as the window places it: right-justified, its right edge at 139, its room from
// 83 to 140, the 11-pixel window font.
void PlatformTest::labelInARoomDrawsAWideCaptionSmaller() {
    QFETCH(QString, caption);
    QFETCH(int, roomLeft);
    QFETCH(bool, smaller);
    TForm parent;
    auto* label = new TLabel(&parent);
    label->SetBounds(92, 18, 48, 12);
    label->SetAlignment(taRightJustify);
    label->SetFont(MakeFont(Sjis("ＭＳ Ｐゴシック"), 11, SHIFTJIS_CHARSET), clNavy);
    // The right limit is one past the last usable pixel, like 92 + 48 for the bounds, so the
    // widget's right edge is 139. With a left limit of 83 there are 57 pixels, with 0 there are
    // 140.
    label->SetRoom(roomLeft, 140);
    label->SetCaption(ToCp932(caption));
    const QLabel* widget = Native(label);
    QCOMPARE(widget->font().pixelSize() < 11, smaller);
    // Shrinking stops at this size, so the caption remains readable.
    QVERIFY(widget->font().pixelSize() >= TLabel::MinRoomFontPixels);
    QVERIFY(widget->fontMetrics().horizontalAdvance(caption) <= widget->width());
    QVERIFY(widget->geometry().left() >= roomLeft);
    QCOMPARE(widget->geometry().right(), 139);
    // A caption that fits again is drawn in the label's own font.
    label->SetCaption(Sjis("0 件"));
    // The reduced size must not replace the label's own font, or later short captions would stay
    // small.
    QCOMPARE(Native(label)->font().pixelSize(), 11);
}

// A label as tall as its font's line that would pass the bottom of its form stands higher.
void PlatformTest::labelAtTheFormsBottomMovesUp() {
    TForm parent;
    parent.SetClientSize(331, 404);
    auto* label = new TLabel(&parent);
    label->SetFont(MakeFont(Sjis("ＭＳ Ｐゴシック"), 12, SHIFTJIS_CHARSET), clGray);
    // 392 + 12 is exactly the form's height of 404. If the font's line needs 14 pixels, growing
    // downwards would cut two of them off, so the top has to move to 390 while the last row stays
    // 403.
    label->SetBounds(88, 392, 159, 12);
    label->SetCaption(Sjis("(C) ミツケタロウ開発チーム"));
    const QLabel* widget = Native(label);
    QVERIFY(widget->height() >= widget->fontMetrics().height());
    QCOMPARE(widget->geometry().bottom(), 403);
    QCOMPARE(widget->geometry().left(), 88);
}

void PlatformTest::autoSizeLabelFollowsItsCaption() {
    TForm parent;
    auto* label = new TLabel(&parent);
    label->SetBounds(86, 56, 36, 12);
    label->SetCaption(Sjis("銀行名"));
    label->SetAlignment(taCenter);
    label->SetAutoSize(true);
    // The three captions fit, lengthen and shorten the label in turn, so the width has to follow
    // both ways. Left and top stay at 86 and 56 even though the text is centred.
    for (const QString& caption :
         {QStringLiteral("銀行名"), QStringLiteral("銀行名称"), QStringLiteral("名")}) {
        label->SetCaption(ToCp932(caption));
        // As tall as its font's line, so no descender is cut.
        const QFontMetrics metrics = Native(label)->fontMetrics();
        QCOMPARE(Native(label)->geometry(),
                 QRect(86, 56, metrics.horizontalAdvance(caption), std::max(12, metrics.height())));
    }
}

void PlatformTest::formStartsCentredOnTheScreen_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("the main window's size") << QSize(331, 404);
    QTest::newRow("taller than the screen") << QSize(200, 5000);
}

void PlatformTest::formStartsCentredOnTheScreen() {
    QFETCH(QSize, size);
    TForm form;
    form.SetClientSize(size.width(), size.height());
    form.SetPosition(poScreenCenter);
    form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(Native(&form)));
    const QRect area = Native(&form)->screen()->availableGeometry();
    // The frame includes the title bar and borders the window system adds, so the whole window is
    // centred and not just its client area.
    const QRect frame = Native(&form)->frameGeometry();
    QVERIFY(std::abs(frame.center().x() - area.center().x()) <= 1);
    if (frame.height() <= area.height()) {
        QVERIFY(std::abs(frame.center().y() - area.center().y()) <= 1);
    } else {
        // Centring a window taller than the screen would push its title bar above the top edge, so
        // it starts at the top instead.
        QCOMPARE(frame.top(), area.top());
    }
}

void PlatformTest::gridCellsLieUnderTheHeadingEdges_data() {
    // Left edge of each column's cells and the x of the grid line right of it, in the window's
    // client area; the headings above mark the column edges at 50/51, 155, 196 and 300.
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("rows");
    // The grid's left of 9 plus a border of 2 gives 11. A column of 40 fills 11 to 50 and its line
    // is at 51; the next starts at 52, and 52 + 103 = 155 is the next line, then 196 and 300
    // likewise.
    QTest::newRow("bank code") << 0 << 11 << 51 << 1;
    QTest::newRow("bank name") << 1 << 52 << 155 << 1;
    QTest::newRow("branch code") << 2 << 156 << 196 << 1;
    QTest::newRow("branch name") << 3 << 197 << 300 << 1;
    QTest::newRow("bank code, scrolling") << 0 << 11 << 51 << 40;
    QTest::newRow("branch name, scrolling") << 3 << 197 << 300 << 40;
}

void PlatformTest::gridCellsLieUnderTheHeadingEdges() {
    QFETCH(int, col);
    QFETCH(int, left);
    QFETCH(int, line);
    QFETCH(int, rows);
    TForm window;
    window.SetClientSize(331, 404);
    auto* grid = new TStringGrid(&window);
    grid->SetBounds(9, 72, 311, 317);
    grid->SetColCount(4);
    grid->SetRowCount(rows);
    grid->SetDefaultRowHeight(20);
    grid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect |
                     goRowSelect);
    grid->SetScrollBars(ssVertical);
    const int widths[] = {40, 103, 40, 103};
    for (int i = 0; i < 4; ++i) {
        grid->SetColWidths(i, widths[i]);
        QCOMPARE(grid->ColWidths(i), widths[i]);
    }
    QCOMPARE(grid->DefaultRowHeight(), 20);
    window.Show();
    QVERIFY(QTest::qWaitForWindowExposed(Native(&window)));
    QTableView* view = Native(grid);
    // A two-pixel border inside the grid's bounds; the cells start right inside it.
    QCOMPARE(view->viewport()->geometry().topLeft(), QPoint(2, 2));
    // For one row this is row 0 three times; for 40 rows it is 0, 20 and 13. Row 13 is the last
    // that fits whole, as the 313 pixels inside the border hold 14 rows of 21. Row 20 lies below
    // the visible part, but visualRect still tells its place.
    for (int row : {0, rows / 2, std::min(rows, 14) - 1}) {
        const QRect cell = view->visualRect(view->model()->index(row, col));
        const QRect placed(view->viewport()->mapTo(Native(&window), cell.topLeft()), cell.size());
        QCOMPARE(placed.left(), left);
        QCOMPARE(placed.width(), widths[col]);
        // right() is the last pixel inside the cell, so the grid line is one further.
        QCOMPARE(placed.right() + 1, line);
        // 72 for the grid's top and 2 for its border make 74; each row adds 21, its 20 pixels and
        // the line.
        QCOMPARE(placed.top(), 74 + 21 * row);
        QCOMPARE(placed.height(), 20);
    }
    // With the scroll bar, the four columns and the bar fill the inside of the border.
    if (rows > 14) {
        QVERIFY(view->verticalScrollBar()->isVisible());
        QCOMPARE(view->verticalScrollBar()->width(), 17);
        // Each column counts with its line: 290 in all. With the bar's 17 and the border's 4 that
        // makes 311, the width given to SetBounds, so no gap is left and no column is cut.
        QCOMPARE(view->viewport()->width(), 41 + 104 + 41 + 104);
    } else {
        QVERIFY(!view->verticalScrollBar()->isVisible());
    }
}

// Supplies main, creating the QApplication before the test object. The moc output is included
// below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(PlatformTest)
#include "PlatformTest.moc"
