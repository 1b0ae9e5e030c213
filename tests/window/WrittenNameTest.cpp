// The window with a directory that has written names: a name box given kanji finds the branches
// by their written names, and each row shows its written names as its tooltip and its accessible
// description, and copies them after its four columns.

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QToolTip>
#include <QtTest>

#include "platform/qt/QtAccess.h"
#include "tests/common/Sjis.h"
#include "tests/common/WindowData.h"
#include "window/Main.h"
#include "window/Texts.h"

namespace {

// Three ways the directory writes 霞が関, a place that only looks alike, and a line without
// written names.
constexpr std::string_view Directory =
    "0009,ﾐﾂｲｽﾐﾄﾓ,639,ｶｽﾐｶﾞｾｷ,三井住友,霞が関\r\n"
    "0017,ｻｲﾀﾏﾘｿﾅ,490,ｶｽﾐｶﾞｾｷ,埼玉りそな,霞ケ関\r\n"
    "0137,ｼﾞﾖｳﾖｳ,100,ｶｽﾐｶﾞｳﾗ,常陽,霞ヶ浦\r\n"
    "1253,ﾊﾝﾉｳｼﾝｷﾝ,036,ｶｽﾐｶﾞｾｷ,飯能信金,霞ヶ関\r\n"
    "9999,ﾃｽﾄ,001,ｶｽﾐｶﾞｾｷ\r\n";

}  // namespace

// Drives a real form over a small five-line directory and compares what its grid, tooltips,
// accessibility interface and clipboard give back. A fresh data file and form surround each test
// and each data row, and the tests share only the application and the form pointer. Input goes
// through the native Qt widgets where keys or mouse matter; elsewhere the button handlers are
// called directly with a null sender. Searching has to come first in a test, since the later
// checks read the rows it leaves in the grid.
class WrittenNameTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        Application->Initialize();
        PrepareTexts();
    }

    void init() {
        WriteBytes(Sjis(Directory));
        Application->CreateForm(m_form);
        m_form->Show();
        QVERIFY(QTest::qWaitForWindowActive(Native(m_form)));
    }

    // Qt Test calls this even after a failed check, which only returns from the test function, so
    // no form or data file carries over to the next test.
    void cleanup() {
        delete m_form;
        m_form = nullptr;
        RemoveData();
    }

    void kanjiInTheBranchBoxFindsEveryWayOfWritingIt_data() {
        QTest::addColumn<bool>("paste");
        QTest::newRow("input method commit") << false;
        QTest::newRow("paste") << true;
    }

    void kanjiInTheBranchBoxFindsEveryWayOfWritingIt() {
        QFETCH(bool, paste);
        QLineEdit* box = Native(m_form->Edit4);
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        if (paste) {
            QApplication::clipboard()->setText(QStringLiteral("霞が関"));
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        } else {
            QInputMethodEvent committed;
            committed.setCommitString(QStringLiteral("霞が関"));
            QApplication::sendEvent(box, &committed);
        }
        // 霞が関, 霞ケ関 and 霞ヶ関 must count as the same name, giving banks 0009, 0017 and 1253; 霞ヶ浦
        // differs in its last character and stays out.
        QTest::mouseClick(Native(m_form->BitBtn2), Qt::LeftButton);

        TStringGrid* grid = m_form->StringGrid1;
        QStringList found;
        for (int row = 0; row < grid->RowCount(); ++row) {
            // Cells takes the column first: 0 is the bank code, 2 the branch code.
            found << ToQString(grid->Cells(0, row) + " " + grid->Cells(2, row));
        }
        // The four-field line is searched by its kana, which holds no kanji.
        QCOMPARE(found, (QStringList{"0009 639", "0017 490", "1253 036"}));
        QCOMPARE(ToQString(m_form->Label8->Caption()), QStringLiteral("3 件"));
    }

    void eachRowShowsItsWrittenNames() {
        m_form->BitBtn2Click(nullptr);  // every row
        QTableView* view = Native(m_form->StringGrid1);
        // Written names must not become columns of their own.
        QCOMPARE(view->model()->columnCount(), 4);
        const QStringList tips = {"三井住友 霞が関", "埼玉りそな 霞ケ関", "常陽 霞ヶ浦",
                                  "飯能信金 霞ヶ関", ""};
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view);
        QVERIFY(table && table->tableInterface());
        for (int row = 0; row < tips.size(); ++row) {
            for (int col = 0; col < 4; ++col) {
                QCOMPARE(table->tableInterface()->cellAt(row, col)->text(QAccessible::Description),
                         tips[row]);
            }
        }
        // The tooltip of the row under the mouse.
        for (const int row : {1, 3}) {
            // Each row takes its height plus one pixel of grid line, and 10 more lands inside it:
            // at a height of 20, row 3 gives y = 73.
            const QPoint point(150, row * (m_form->StringGrid1->DefaultRowHeight() + 1) + 10);
            QHelpEvent help(QEvent::ToolTip, point, view->viewport()->mapToGlobal(point));
            QApplication::sendEvent(view->viewport(), &help);
            // Rows 1 and 3 have different tips, so a tooltip left from the first pass cannot
            // satisfy the second.
            QTRY_COMPARE(QToolTip::text(), tips[row]);
        }
    }

    void copiedRowsCarryTheWrittenNamesWhereTheyHaveThem() {
        m_form->BitBtn2Click(nullptr);
        QTableView* view = Native(m_form->StringGrid1);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        // A copy that does nothing would leave this text and fail the comparison.
        QApplication::clipboard()->setText(QStringLiteral("untouched"));
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QString expected;
        // Every row ends in a newline, the last included, and the row without written names gets
        // no trailing tabs.
        for (const std::string_view line :
             {"0009\tﾐﾂｲｽﾐﾄﾓ\t639\tｶｽﾐｶﾞｾｷ\t三井住友\t霞が関\n",
              "0017\tｻｲﾀﾏﾘｿﾅ\t490\tｶｽﾐｶﾞｾｷ\t埼玉りそな\t霞ケ関\n",
              "0137\tｼﾞﾖｳﾖｳ\t100\tｶｽﾐｶﾞｳﾗ\t常陽\t霞ヶ浦\n",
              "1253\tﾊﾝﾉｳｼﾝｷﾝ\t036\tｶｽﾐｶﾞｾｷ\t飯能信金\t霞ヶ関\n", "9999\tﾃｽﾄ\t001\tｶｽﾐｶﾞｾｷ\n"}) {
            expected += QString::fromUtf8(line.data(), static_cast<int>(line.size()));
        }
        QCOMPARE(QApplication::clipboard()->text(), expected);
    }

    void clearingLeavesNoWrittenNamesBehind() {
        m_form->BitBtn2Click(nullptr);
        // Without a tip here first, the empty results after clearing would prove nothing.
        QVERIFY(!m_form->StringGrid1->RowTip(0).empty());
        m_form->BitBtn3Click(nullptr);
        QCOMPARE(ToQString(m_form->StringGrid1->RowTip(0)), QString());
        QCOMPARE(Native(m_form->StringGrid1)->model()->index(0, 0).data(Qt::ToolTipRole).toString(),
                 QString());
    }

private:
    // QTEST_MAIN creates the QApplication before the test object, so this member is constructed
    // with one in place.
    TApplication m_application;
    TMainForm* m_form = nullptr;
};

QTEST_MAIN(WrittenNameTest)
#include "WrittenNameTest.moc"
