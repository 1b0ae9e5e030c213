// The window's note under the rows: a ゆうちょ 記号番号 in any box becomes bank 9900 and the
// branch it names, with the account type and number to give; a code that is gone says where it
// went. The note is read only, copied with Ctrl+C and read by a screen reader.

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QtTest>

#include <filesystem>
#include <fstream>

#include "platform/Seams.h"
#include "platform/qt/QtAccess.h"
#include "search/History.h"
#include "tests/common/Sjis.h"
#include "tests/common/WindowData.h"
#include "window/Main.h"
#include "window/Texts.h"

namespace {

// Fields are bank code, bank kana, branch code, branch kana, bank name and branch name. The three
// 9900 rows are the branches that the account cases must reach. 0140 is here because 0141 became
// it, while 0141 and 0118 are left out so that searching for them finds no row.
constexpr std::string_view Directory =
    "0140,ﾀﾞｲｼﾎｸｴﾂ,020,ﾅｶﾞｵｶﾎﾝﾃﾝ,第四北越,長岡本店営業部\r\n"
    "9900,ﾕｳﾁﾖ,018,ｾﾞﾛｲﾁﾊﾁ,ゆうちょ,〇一八\r\n"
    "9900,ﾕｳﾁﾖ,019,ｾﾞﾛｲﾁｷﾕｳ,ゆうちょ,〇一九\r\n"
    "9900,ﾕｳﾁﾖ,238,ﾆｻﾝﾊﾁ,ゆうちょ,二三八\r\n";

// Each row after the # line gives a gone code, its names, its last date and the code that took
// over: 0141 ends on 2020-04-20 and goes to 0140. The notes expected below are built from these
// fields, so a changed date or name changes them too.
constexpr std::string_view History =
    "#,2019-12-17,2026-08-24,16\r\n"
    "0118,ﾐﾁﾉｸ,,,みちのく,,2019-12-17,2022-04-25,0117,,青森みちのく,,確実,名称\r\n"
    "0141,ﾎｸｴﾂ,,,北越,,2019-12-17,2020-04-20,0140,,第四北越,,確実,名称\r\n";

// Derived from the data file's path, so the history written here belongs to the directory that
// WriteBytes puts in place.
std::string HistoryPath() {
    return HistoryFilePath(DataFilePath());
}

}  // namespace

class NoteTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first init() creates a form.
    void initTestCase() {
        Application->Initialize();
        PrepareTexts();
    }

    void init() {
        // Both files are on disk before the form exists, so it makes no difference whether they
        // are read at creation or at the search.
        WriteBytes(Sjis(Directory));
        std::ofstream(HistoryPath(), std::ios::binary) << Sjis(History);
        // Keeps the text of each reported dialog. Comparing m_boxes with an empty list is how a
        // test requires that nothing was reported.
        SetDialogHook(
            [this](const ShownDialog& dialog) { m_boxes << QString::fromStdString(dialog.text); });
        Application->CreateForm(m_form);
        m_form->Show();
        // A box gets keyboard focus only in an active window, and the paste and copy checks depend
        // on focus.
        QVERIFY(QTest::qWaitForWindowActive(Native(m_form)));
    }

    // QtTest calls this after a failed test as well, so the next one starts without the old form,
    // dialogs or files. Removing a history file that is already gone is no error.
    void cleanup() {
        delete m_form;
        m_form = nullptr;
        SetDialogHook({});
        m_boxes.clear();
        RemoveData();
        std::filesystem::remove(HistoryPath());
    }

    void yuchoAccountInAnyBoxFindsItsBranch_data() {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("note");
        // The branch is the second and third digits of the 記号 plus 8: 10170 gives 01 and 018. The
        // number loses its last digit, so 12345671 becomes 1234567.
        QTest::newRow("bank code box")
            << 1 << "10170-12345671"
            << "018"
            << "ゆうちょ 記号 10170 番号 12345671 → 店番 018　普通　1234567";
        // Dropping the last digit of 1234561 leaves six digits, which are padded to 0123456.
        QTest::newRow("branch name box, words")
            << 4 << "記号 12340 番号 1234561"
            << "238"
            << "ゆうちょ 記号 12340 番号 1234561 → 店番 238　普通　0123456";
        // A 記号 that starts with 0 is a 当座 account and its branch ends in 9: 00150 gives 019. The
        // single 6 in the middle does not appear in the note, and 123456 keeps all its digits,
        // padded to seven.
        QTest::newRow("branch code box, full width")
            << 3 << "００１５０－６－１２３４５６"
            << "019"
            << "ゆうちょ 記号 00150 番号 123456 → 店番 019　当座　0123456";
    }

    void yuchoAccountInAnyBoxFindsItsBranch() {
        QFETCH(int, box);
        QFETCH(QString, text);
        QFETCH(QString, branch);
        QFETCH(QString, note);
        TEdit* boxes[] = {m_form->Edit1, m_form->Edit2, m_form->Edit3, m_form->Edit4};
        // A leftover condition in another box. The search must clear it, or ﾐｽﾞﾎ would contradict
        // bank 9900.
        m_form->Edit2->SetText(Sjis("ﾐｽﾞﾎ"));
        // The box column counts from 1.
        boxes[box - 1]->SetText(Sjis(text.toStdString()));
        QTest::mouseClick(Native(m_form->BitBtn2), Qt::LeftButton);
        QCOMPARE(m_boxes, QStringList());
        QCOMPARE(ToQString(m_form->Edit1->Text()), QStringLiteral("9900"));
        QCOMPARE(ToQString(m_form->Edit2->Text()), QString());
        QCOMPARE(ToQString(m_form->Edit3->Text()), branch);
        QCOMPARE(ToQString(m_form->Edit4->Text()), QString());
        // A search that finds nothing also leaves one row, an empty one, so the cell and the count
        // below are what prove the hit.
        QCOMPARE(m_form->StringGrid1->RowCount(), 1);
        QCOMPARE(ToQString(m_form->StringGrid1->Cells(2, 0)), branch);
        QCOMPARE(ToQString(m_form->Label8->Caption()), QStringLiteral("1 件"));
        CheckNote(note);
    }

    // A name box takes a paste by its own rules (full-width digits half-width, the dash a
    // long-vowel mark); the 記号番号 still reads.
    void pastedIntoANameBox_data() {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("note");
        QTest::newRow("full width")
            << "１０１７０－１２３４５６７１"
            << "018"
            << "ゆうちょ 記号 10170 番号 12345671 → 店番 018　普通　1234567";
        QTest::newRow("words") << "記号 12340 番号 1234561"
                               << "238"
                               << "ゆうちょ 記号 12340 番号 1234561 → 店番 238　普通　0123456";
    }

    void pastedIntoANameBox() {
        QFETCH(QString, pasted);
        QFETCH(QString, branch);
        QFETCH(QString, note);
        QLineEdit* box = Native(m_form->Edit2);
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QTest::mouseClick(Native(m_form->BitBtn2), Qt::LeftButton);
        QCOMPARE(m_boxes, QStringList());
        QCOMPARE(ToQString(m_form->Edit3->Text()), branch);
        CheckNote(note);
    }

    void impossibleAccountIsRefusedAndNothingChanges() {
        m_form->Edit1->SetText("10170-12345670");
        m_form->Edit2->SetText(Sjis("ﾐｽﾞﾎ"));
        QTest::mouseClick(Native(m_form->BitBtn2), Qt::LeftButton);
        // One message, and it names the digit at fault. The boxes keep what was entered so that it
        // can be corrected.
        QCOMPARE(m_boxes,
                 QStringList{"ゆうちょの記号番号として使えません: 通常貯金の番号は最後の数字が 1 "
                             "です (12345670 は 0 で終わっています)"});
        QCOMPARE(ToQString(m_form->Edit1->Text()), QStringLiteral("10170-12345670"));
        QCOMPARE(ToQString(m_form->Edit2->Text()), QStringLiteral("ﾐｽﾞﾎ"));
        // The form is new and the refused search was its first, so neither count nor note may have
        // appeared.
        QVERIFY(!m_form->Label8->Visible());
        QVERIFY(!m_form->Edit5->Visible());
    }

    void goneCodeSaysWhereItWent() {
        m_form->Edit1->SetText("0141");
        m_form->BitBtn2Click(nullptr);
        QCOMPARE(ToQString(m_form->Label8->Caption()), QStringLiteral("0 件"));
        // The last date 2020-04-20 is cut to its month, and 銀行 is added to the short names of the
        // history row.
        CheckNote(QStringLiteral("2020-04 までの北越銀行。第四北越銀行 0140 へ"));
        // A search that finds current rows shows them and nothing more; so does a clear.
        m_form->Edit1->SetText("0140");
        m_form->BitBtn2Click(nullptr);
        QCOMPARE(ToQString(m_form->Label8->Caption()), QStringLiteral("1 件"));
        QVERIFY(!m_form->Edit5->Visible());
        // Brings a note back, so that the clear below has one to remove.
        m_form->Edit1->SetText("0118");
        m_form->BitBtn2Click(nullptr);
        CheckNote(QStringLiteral("2022-04 までのみちのく銀行。青森みちのく銀行 0117 へ"));
        m_form->BitBtn3Click(nullptr);
        QVERIFY(!m_form->Edit5->Visible());
    }

    void missingOrDamagedHistoryNeverStopsASearch() {
        for (const std::string_view bytes :
             {std::string_view(), std::string_view("0141,\xff\r\n,,,\r\n")}) {
            // The empty entry stands for a missing file: the one from init() is removed and
            // nothing is written. The other is written as raw bytes and begins with the code
            // searched for, so a reader that accepted the broken row would show a note.
            std::filesystem::remove(HistoryPath());
            if (!bytes.empty()) {
                std::ofstream(HistoryPath(), std::ios::binary) << bytes;
            }
            m_form->Edit1->SetText("0141");
            m_form->BitBtn2Click(nullptr);
            QCOMPARE(m_boxes, QStringList());
            QCOMPARE(ToQString(m_form->Label8->Caption()), QStringLiteral("0 件"));
            QVERIFY(!m_form->Edit5->Visible());
        }
    }

private:
    // The note is shown read only, named for a screen reader, and Ctrl+C copies it.
    void CheckNote(const QString& note) {
        // A failed check returns from this helper only. The calling test is marked as failed but
        // carries on with its next line.
        QLineEdit* box = Native(m_form->Edit5);
        QVERIFY(m_form->Edit5->Visible());
        QCOMPARE(box->text(), note);
        QVERIFY(box->isReadOnly());
        QAccessibleInterface* readable = QAccessible::queryAccessibleInterface(box);
        QVERIFY(readable);
        QCOMPARE(readable->text(QAccessible::Name), QStringLiteral("検索の補足"));
        QCOMPARE(readable->text(QAccessible::Value), note);
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        // Emptied first, so that the text found afterwards can only come from this Ctrl+C.
        QApplication::clipboard()->clear();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), note);
        // Typing and pasting change nothing.
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_1);
        QCOMPARE(box->text(), note);
    }

    // Lives as long as the test object and so outlasts the form of each test.
    TApplication m_application;
    TMainForm* m_form = nullptr;
    QStringList m_boxes;
};

// Creates the QApplication before the test object, which the TApplication member is part of.
QTEST_MAIN(NoteTest)
#include "NoteTest.moc"
