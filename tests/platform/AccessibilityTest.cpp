/*
 * Checks what assistive software can read from a form, a grid and two labels by asking Qt for the
 * accessible interface of the widget under each control. A test builds its control, gives it CP932
 * texts through Sjis, and compares role, name and description with the same text decoded from
 * UTF-8 by U. The two label tests first call ExposeAsStatus or ExposeAsLink, since the new role
 * appears only after that call.
 */
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QtTest>

#include "platform/Accessibility.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Grids.h"
#include "platform/qt/QtAccess.h"
#include "tests/common/Sjis.h"

namespace {

QString U(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void formIsAWindowNamedByItsCaption();
    void gridColumnsCarryTheHeadingsWithoutAHeaderRow();
    void statusIsAStatusBarNamedByItsCaption();
    void linkIsPressedByItsAction();

private:
    // QTEST_MAIN makes its QApplication before it builds the test object, so this member is
    // constructed with Qt ready and lives through all the tests.
    TApplication m_application;
};

void AccessibilityTest::initTestCase() {
    Application->Initialize();
}

void AccessibilityTest::formIsAWindowNamedByItsCaption() {
    TForm form;
    form.SetCaption(Sjis("ミツケタロウ Ver2.3"));
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(Native(&form));
    QVERIFY(window);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), U("ミツケタロウ Ver2.3"));
}

void AccessibilityTest::gridColumnsCarryTheHeadingsWithoutAHeaderRow() {
    const QStringList headings{U("銀行C"), U("銀行名"), U("支店C"), U("支店名")};
    TStringGrid grid(nullptr);
    grid.SetColCount(4);
    grid.SetRowCount(2);
    // SetCells takes the column first; cellAt and the description calls of the table interface
    // count from zero too, but cellAt takes the row first.
    grid.SetCells(1, 1, Sjis("ﾐｽﾞﾎ"));
    grid.SetColumnTitles({Sjis("銀行C"), Sjis("銀行名"), Sjis("支店C"), Sjis("支店名")});
    QVERIFY(Native(&grid)->horizontalHeader()->isHidden());
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(Native(&grid));
    QVERIFY(table && table->tableInterface());
    QCOMPARE(table->tableInterface()->columnCount(), 4);
    for (int col = 0; col < 4; ++col) {
        QCOMPARE(table->tableInterface()->columnDescription(col), headings[col]);
    }
    // Rows keep their numbers and cells their texts.
    QCOMPARE(table->tableInterface()->rowDescription(1), QStringLiteral("2"));
    QCOMPARE(table->tableInterface()->cellAt(1, 1)->text(QAccessible::Name), U("ﾐｽﾞﾎ"));
}

void AccessibilityTest::statusIsAStatusBarNamedByItsCaption() {
    TForm window;
    auto* label = new TLabel(&window);
    label->SetCaption(Sjis("4 件"));
    // An interface asked for before the label became a status must not linger.
    QCOMPARE(QAccessible::queryAccessibleInterface(Native(label))->role(), QAccessible::StaticText);
    // The interface queried above was that of a plain label, so the one for the same widget has to
    // be replaced here, not reused.
    ExposeAsStatus(label);
    QAccessibleInterface* status = QAccessible::queryAccessibleInterface(Native(label));
    QCOMPARE(status->role(), QAccessible::StatusBar);
    // Until the label has been on screen its caption is a placeholder, not a count to read.
    QCOMPARE(status->text(QAccessible::Name), QString());
    QCOMPARE(status->textInterface()->characterCount(), 0);
    window.Show();
    QCOMPARE(status->text(QAccessible::Name), U("4 件"));
    label->SetCaption(Sjis("12345 件"));
    QCOMPARE(status->text(QAccessible::Name), U("12345 件"));
    QAccessibleTextInterface* text = status->textInterface();
    QVERIFY(text);
    // Five digits, a space and one kanji make 7 characters; the range from 6 to 7 below is
    // therefore the kanji alone.
    QCOMPARE(text->characterCount(), 7);
    QCOMPARE(text->text(0, text->characterCount()), U("12345 件"));
    QCOMPARE(text->text(6, 7), U("件"));
}

void AccessibilityTest::linkIsPressedByItsAction() {
    TForm window;
    auto* label = new TLabel(&window);
    label->SetCaption(Sjis("(C) ミツケタロウ開発チーム"));
    label->SetHint(Sjis("作者ホームページを表示します"));
    int clicks = 0;
    // A failing QCOMPARE leaves only this lambda, before the count goes up, so a wrong sender also
    // shows as a wrong number of clicks below.
    label->OnClick = [&](TObject* sender) {
        QCOMPARE(sender, label);
        ++clicks;
    };
    ExposeAsLink(label);

    QAccessibleInterface* link = QAccessible::queryAccessibleInterface(Native(label));
    QCOMPARE(link->role(), QAccessible::Link);
    QVERIFY(link->state().linked);
    QCOMPARE(link->text(QAccessible::Name), U("(C) ミツケタロウ開発チーム"));
    QCOMPARE(link->text(QAccessible::Description), U("作者ホームページを表示します"));
    QAccessibleActionInterface* actions = link->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames().value(0), QAccessibleActionInterface::pressAction());
    // The action has to reach OnClick just as a mouse click would. Once the label is disabled the
    // same call must do nothing, so the count stays at 1.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(clicks, 1);
    label->SetEnabled(false);
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(clicks, 1);
}

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
