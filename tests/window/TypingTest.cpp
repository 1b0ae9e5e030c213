/*
 * Feeds the main form's condition boxes through Qt events and compares the resulting grid with the
 * output of the command-line tool. Table rows hold step strings; Enter() turns them into events,
 * the search button fills the grid, and GridRows() and RunTool() bring both results into the same
 * tab-separated lines. Both sides read the one data file that initTestCase() copies into place. A
 * new form and a beep count of zero start each test and each data row. The remaining tests look at
 * the boxes themselves: refused input, paste routes, length limits and what assistive technology
 * reads.
 */
#include "window/Main.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QtTest>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Seams.h"
#include "platform/qt/QtAccess.h"
#include "search/DataFile.h"
#include "tests/common/RunProgram.h"
#include "tests/common/Sjis.h"
#include "window/Texts.h"

// Conditions entered the ways people enter them: keys (Shift for capitals), an input method's
// preedit and commit, pastes. Each case is searched in the window and with the command-line tool
// on the shipped directory; both must give the rows that the plain spelling of the condition gives
// the tool with --raw.

namespace {

// One step of entering a condition: "k:" keys, one event per character; "e:" an input method's
// preedit; "c:" its commit; "p:" a paste with Ctrl+V; "a:" the box's whole text set by assistive
// technology (a screen reader's or a voice input's set-text-contents).
using Steps = QStringList;

// The four condition options of the tool, in the order of the window's boxes.
const char* const Options[4] = {"--bank-code", "--bank-name", "--branch-code", "--branch-name"};

// The rows a tool run printed.
QStringList Lines(const std::string& out) {
    // Output that ends in a line break splits into one empty string too many: "a\nb\n" gives "a",
    // "b" and "". Empty output gives a single empty string, so dropping the last one leaves an
    // empty list, which means no rows.
    QStringList lines = QString::fromStdString(out).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

QStringList RunTool(const std::vector<std::string>& args) {
    // Points the tool at the file the window searches. With another directory the two results
    // could not be compared.
    std::vector<std::string> all = {"--data", DataFilePath()};
    all.insert(all.end(), args.begin(), args.end());
    const ProgramResult result = RunProgram(SEARCH_TOOL, all);
    // Only a warning with the tool's own message. Whether the test fails is decided by the
    // caller's checks on the returned rows.
    if (result.status != 0) {
        qWarning("the tool failed: %s", result.err.c_str());
    }
    return Lines(result.out);
}

// A key event as the keyboard sends it for c: letters with their key code, capitals with Shift.
void PressKey(QWidget* widget, QChar c) {
    // Characters without a case below, such as ō or kana, keep key code 0 and reach the box
    // through the event's text alone.
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
        key = Qt::Key_A + (c.unicode() - 'a');
    } else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) {
        // The key code is the same as for the small letter, and Shift makes the difference: S is
        // Key_A + 18 with Shift.
        key = Qt::Key_A + (c.unicode() - 'A');
        modifiers = Qt::ShiftModifier;
    } else if (c.isDigit() && c.unicode() < 0x80) {
        // The branch is limited to ASCII because isDigit() also accepts full-width digits, which
        // have no such key code.
        key = Qt::Key_0 + (c.unicode() - '0');
    }
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString(c));
    QApplication::sendEvent(widget, &release);
}

// Works on the box as it is and does not focus it, so callers set the focus first. Steps run in
// order and build on each other, as in a preedit followed by its commit.
void Enter(QWidget* box, const Steps& steps) {
    for (const QString& step : steps) {
        // The first two characters choose the kind and the rest is taken untouched, including
        // spaces and line breaks: "p:001\r\n" pastes "001\r\n".
        const QString kind = step.left(2);
        const QString text = step.mid(2);
        if (kind == QStringLiteral("k:")) {
            for (const QChar c : text) {
                PressKey(box, c);
            }
        } else if (kind == QStringLiteral("e:")) {
            // Composing text is shown in the box but is not part of its content until a commit
            // arrives.
            QInputMethodEvent composing(text, {});
            QApplication::sendEvent(box, &composing);
        } else if (kind == QStringLiteral("c:")) {
            // The preedit of this event is empty, so it ends the composition and inserts the
            // commit string in one go.
            QInputMethodEvent committed;
            committed.setCommitString(text);
            QApplication::sendEvent(box, &committed);
        } else if (kind == QStringLiteral("p:")) {
            QApplication::clipboard()->setText(text);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        } else if (kind == QStringLiteral("a:")) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
            // A failure here returns from Enter() only. The test is marked as failed and the
            // remaining steps are skipped, but the caller continues.
            QVERIFY(accessible && accessible->textInterface() &&
                    accessible->editableTextInterface());
            // The range covers everything the interface reports, pending romaji letters included,
            // so the new text replaces those as well.
            accessible->editableTextInterface()->replaceText(
                0, accessible->textInterface()->characterCount(), text);
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
}

}  // namespace

class TypingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // QtTest pairs a slot with its _data slot by name, so the two must be renamed together.
    void windowAndToolFindTheSameRows_data();
    void windowAndToolFindTheSameRows();
    void codeBoxesTakeNoInputMethod();
    void pastesByMenuMouseAndDrop();
    void oneLinePasteFillsBothNameBoxes_data();
    void oneLinePasteFillsBothNameBoxes();
    void pasteLongerThanTheBoxBeeps();
    void pendingLettersAreReadWithTheText();
    void countIsNotReadBeforeTheFirstSearch();

private:
    QStringList GridRows() const;
    TEdit* Box(int index) const;

    // Created with the test object and kept for the whole run, while forms come and go with each
    // test.
    TApplication m_application;
    TMainForm* m_form = nullptr;
    // Raised by the hook set in initTestCase(). It adds up within a test unless the test sets it
    // back.
    int m_beeps = 0;
};

void TypingTest::initTestCase() {
    Application->Initialize();
    PrepareTexts();
    namespace fs = std::filesystem;
    // Overwrites a file left at that path, so that window and tool both search the shipped sample.
    fs::copy_file(SHIPPED_SAMPLE, DataFilePath(), fs::copy_options::overwrite_existing);
    SetBeepHook([this] { ++m_beeps; });
    // An error dialog is logged here and does not fail a test by itself. Other kinds are ignored.
    SetDialogHook([](const ShownDialog& dialog) {
        if (dialog.kind == ShownDialog::Kind::Error) {
            qWarning("error box: %s", dialog.text.c_str());
        }
    });
}

void TypingTest::init() {
    // QtTest calls init() for each data row too, so a beep in one row cannot count in the next.
    m_beeps = 0;
    Application->CreateForm(m_form);
    m_form->Show();
    QVERIFY(QTest::qWaitForWindowActive(Native(m_form)));
}

void TypingTest::cleanup() {
    delete m_form;
    m_form = nullptr;
}

QStringList TypingTest::GridRows() const {
    QStringList rows;
    // The count label stays hidden until a search has been made, and before that the grid holds no
    // result to read.
    if (!m_form->Label8->Visible()) {
        return rows;
    }
    const TStringGrid* grid = m_form->StringGrid1;
    for (int row = 0; row < grid->RowCount(); ++row) {
        if (grid->Cells(0, row).empty()) {
            continue;  // the one empty row of a search that found nothing
        }
        QStringList cells;
        // Four cells joined by tabs make the same line that the tool prints for a row. A change of
        // columns on one side breaks the comparison.
        for (int col = 0; col < 4; ++col) {
            cells << ToQString(grid->Cells(col, row));
        }
        rows << cells.join(QLatin1Char('\t'));
    }
    return rows;
}

// Index must be 0 to 3, the numbering shared by Options and the box column of the data.
TEdit* TypingTest::Box(int index) const {
    TEdit* boxes[] = {m_form->Edit1, m_form->Edit2, m_form->Edit3, m_form->Edit4};
    return boxes[index];
}

void TypingTest::windowAndToolFindTheSameRows_data() {
    QTest::addColumn<int>("box");         // 0 bank code, 1 bank name, 2 branch code, 3 branch name
    QTest::addColumn<Steps>("steps");     // how the condition is entered in the window
    QTest::addColumn<QString>("option");  // the same condition as the tool's option value
    QTest::addColumn<QString>("plain");   // its plain spelling, searched with --raw
    QTest::addColumn<int>("beeps");
    QTest::addColumn<QString>("shown");  // the box after the search (empty: not checked)

    // A code box turns full-width digits into half-width ones, without a beep.
    QTest::newRow("0005 committed full-width")
        << 0 << Steps{"e:０００５", "c:０００５"} << "０００５"
        << "0005" << 0 << "0005";
    QTest::newRow("0005 set by assistive technology") << 0 << Steps{"a:0005"} << "0005"
                                                      << "0005" << 0 << "0005";
    QTest::newRow("みずほ set by assistive technology") << 1 << Steps{"a:みずほ"} << "みずほ"
                                                        << "ﾐｽﾞﾎ" << 0 << "ﾐｽﾞﾎ";
    QTest::newRow("001 set by assistive technology") << 2 << Steps{"a:001"} << "001"
                                                     << "001" << 0 << "001";
    // Typing shink leaves a k waiting for its vowel. The text set afterwards must replace that k
    // too, or it would mix with shinjuku. The box shows the small ｭ, while the plain spelling
    // needs the large ﾕ to find rows with --raw.
    QTest::newRow("shinjuku set by assistive technology over pending letters")
        << 3 << Steps{"k:shink", "a:shinjuku"} << "shinjuku"
        << "ｼﾝｼﾞﾕｸ" << 0 << "ｼﾝｼﾞｭｸ";
    QTest::newRow("0005 pasted full-width") << 0 << Steps{"p:０００５"} << "０００５"
                                            << "0005" << 0 << "0005";
    // Text copied from a cell can bring its line break along. It is dropped without a beep, since
    // no content is lost.
    QTest::newRow("001 pasted from a cell") << 2 << Steps{"p:001\r\n"} << "001\r\n"
                                            << "001" << 0 << "001";
    // Only the rows are compared here. What the box does with the trailing space is left open by
    // the empty last value.
    QTest::newRow("full-width space committed after the name")
        << 1 << Steps{"c:みずほ", "c:\u3000"} << "みずほ\u3000"
        << "ﾐｽﾞﾎ" << 0 << "";
    QTest::newRow("trailing line break pasted") << 3 << Steps{"p:ｼﾝｼﾞｭｸ\r\n"} << "ｼﾝｼﾞｭｸ\r\n"
                                                << "ｼﾝｼﾞﾕｸ" << 0 << "ｼﾝｼﾞｭｸ";
    // The emoji alone is refused, with one beep, and the text on both sides of it still goes in
    // and is joined.
    QTest::newRow("emoji in a paste refused alone") << 3 << Steps{"p:ｼﾝ😀ｼﾞｭｸ"} << "ｼﾝ😀ｼﾞｭｸ"
                                                    << "ｼﾝｼﾞﾕｸ" << 1 << "ｼﾝｼﾞｭｸ";
    // ō has no key code of its own and comes in as event text. It is read as a long vowel: tō
    // gives ﾄｳ and kyō gives ｷｮｳ.
    QTest::newRow("tōkyō typed") << 3 << Steps{"k:tōkyō"} << "tōkyō"
                                 << "ﾄｳｷﾖｳ" << 0 << "ﾄｳｷｮｳ";
    QTest::newRow("tōkyō pasted") << 3 << Steps{"p:tōkyō"} << "tōkyō"
                                  << "ﾄｳｷﾖｳ" << 0 << "ﾄｳｷｮｳ";
    QTest::newRow("shinjuku pasted") << 3 << Steps{"p:shinjuku"} << "shinjuku"
                                     << "ｼﾝｼﾞﾕｸ" << 0 << "ｼﾝｼﾞｭｸ";
    QTest::newRow("shinjuku committed by F10")
        << 3 << Steps{"e:しんじゅく", "e:shinjuku", "c:shinjuku"} << "shinjuku"
        << "ｼﾝｼﾞﾕｸ" << 0 << "ｼﾝｼﾞｭｸ";
    QTest::newRow("full-width shinjuku pasted")
        << 3 << Steps{"p:ｓｈｉｎｊｕｋｕ"} << "ｓｈｉｎｊｕｋｕ"
        << "ｼﾝｼﾞﾕｸ" << 0 << "ｼﾝｼﾞｭｸ";
    QTest::newRow("full-width shinjuku committed by F9")
        << 3 << Steps{"e:ｓｈｉｎｊｕｋｕ", "c:ｓｈｉｎｊｕｋｕ"} << "ｓｈｉｎｊｕｋｕ"
        << "ｼﾝｼﾞﾕｸ" << 0 << "ｼﾝｼﾞｭｸ";
    // Capitals stay as typed; the search reads them.
    QTest::newRow("SHINJUKU with Caps Lock") << 3 << Steps{"k:SHINJUKU"} << "SHINJUKU"
                                             << "ｼﾝｼﾞﾕｸ" << 0 << "SHINJUKU";
    // One leading capital is enough to keep the whole word in letters.
    QTest::newRow("Shinjuku with Shift") << 3 << Steps{"k:Shinjuku"} << "Shinjuku"
                                         << "ｼﾝｼﾞﾕｸ" << 0 << "Shinjuku";
    // The box writes Ō out as Oo and stays in letters, and the search reads that as ｵｵｻｶ.
    QTest::newRow("Ōsaka pasted") << 1 << Steps{"p:Ōsaka"} << "Ōsaka"
                                  << "ｵｵｻｶ" << 0 << "Oosaka";
    QTest::newRow("Tokyo pasted, long vowels left out") << 3 << Steps{"p:Tokyo"} << "Tokyo"
                                                        << "ﾄｳｷﾖｳ" << 0 << "Tokyo";
    // Small letters turn into kana while typing, giving ﾄｷｮ without long vowels. The search must
    // still include the rows of ﾄｳｷﾖｳ.
    QTest::newRow("tokyo typed finds ﾄｳｷﾖｳ") << 3 << Steps{"k:tokyo"} << "tokyo"
                                             << "ﾄｳｷﾖｳ" << 0 << "ﾄｷｮ";
    // The examples of documents: pasted, the window finds what the tool finds.
    QTest::newRow("SHINJUKU CHUO pasted") << 3 << Steps{"p:SHINJUKU CHUO"} << "SHINJUKU CHUO"
                                          << "ｼﾝｼﾞﾕｸﾁﾕｳｵｳ" << 0 << QString();
    QTest::newRow("Ohashi pasted") << 3 << Steps{"p:Ohashi"} << "Ohashi"
                                   << "ｵｵﾊｼ" << 0 << QString();
    // A closing oh counts as a long o, so Chuoh is read as ﾁﾕｳｵｳ.
    QTest::newRow("Chuoh pasted") << 3 << Steps{"p:Chuoh"} << "Chuoh"
                                  << "ﾁﾕｳｵｳ" << 0 << QString();
    // An m before b is read as ﾝ, here and in Nihombashi.
    QTest::newRow("Shimbashi pasted") << 3 << Steps{"p:Shimbashi"} << "Shimbashi"
                                      << "ｼﾝﾊﾞｼ" << 0 << QString();
    QTest::newRow("Nihombashi pasted") << 3 << Steps{"p:Nihombashi"} << "Nihombashi"
                                       << "ﾆﾎﾝﾊﾞｼ" << 0 << QString();
    // The ja must also match ﾁﾞﾔ and not only ｼﾞﾔ. Tsukiji below does the same for ji and ﾁﾞ.
    QTest::newRow("Sangenjaya pasted") << 3 << Steps{"p:Sangenjaya"} << "Sangenjaya"
                                       << "ｻﾝｹﾞﾝﾁﾞﾔﾔ" << 0 << QString();
    QTest::newRow("Tsukiji pasted") << 3 << Steps{"p:Tsukiji"} << "Tsukiji"
                                    << "ﾂｷﾁﾞ" << 0 << QString();
    // An empty plain spelling skips the --raw comparison. Window and tool must still agree and
    // find at least one row.
    QTest::newRow("Mizuho Bank pasted") << 1 << Steps{"p:Mizuho Bank"} << "Mizuho Bank"
                                        << "" << 0 << QString();
    QTest::newRow("MUFG Bank pasted") << 1 << Steps{"p:MUFG Bank"} << "MUFG Bank"
                                      << "" << 0 << QString();
    QTest::newRow("Sumitomo Mitsui Banking Corporation pasted")
        << 1 << Steps{"p:Sumitomo Mitsui Banking Corporation"}
        << "Sumitomo Mitsui Banking Corporation"
        << "" << 0 << QString();
    QTest::newRow("Japan Post Bank pasted") << 1 << Steps{"p:Japan Post Bank"} << "Japan Post Bank"
                                            << "" << 0 << QString();
    QTest::newRow("Head Office pasted") << 3 << Steps{"p:Head Office"} << "Head Office"
                                        << "ﾎﾝﾃﾝ" << 0 << QString();
    // JA stands in front of the name as written, but its reading ﾉｳｷﾖｳ comes at the end of the
    // kana. The full-width and half-width forms must both be understood.
    QTest::newRow("ＪＡ東京みどり pasted") << 1 << Steps{"p:ＪＡ東京みどり"} << "ＪＡ東京みどり"
                                           << "ﾄｳｷﾖｳﾐﾄﾞﾘﾉｳｷﾖｳ" << 0 << QString();
    QTest::newRow("JAさがみ pasted") << 1 << Steps{"p:JAさがみ"} << "JAさがみ"
                                     << "ｻｶﾞﾐﾉｳｷﾖｳ" << 0 << QString();
    // The closing 店 is left out and the digits are read one by one: 〇一八 becomes ｾﾞﾛｲﾁﾊﾁ.
    QTest::newRow("〇一八店 pasted") << 3 << Steps{"p:〇一八店"} << "〇一八店"
                                     << "ｾﾞﾛｲﾁﾊﾁ" << 0 << QString();
    QTest::newRow("ﾐﾂｲｽﾐﾄﾓｷﾞﾝｺｳ pasted") << 1 << Steps{"p:ﾐﾂｲｽﾐﾄﾓｷﾞﾝｺｳ"} << "ﾐﾂｲｽﾐﾄﾓｷﾞﾝｺｳ"
                                         << "" << 0 << QString();
    // The ending ｼﾃﾝ says what kind of office it is and must not be required in the branch's kana.
    QTest::newRow("ｼﾌﾞﾔｼﾃﾝ pasted") << 3 << Steps{"p:ｼﾌﾞﾔｼﾃﾝ"} << "ｼﾌﾞﾔｼﾃﾝ"
                                    << "ｼﾌﾞﾔ" << 0 << QString();
    QTest::newRow("岡崎 信用金庫 pasted") << 1 << Steps{"p:岡崎 信用金庫"} << "岡崎 信用金庫"
                                          << "" << 0 << QString();
    QTest::newRow("三井住友 銀行 pasted") << 1 << Steps{"p:三井住友 銀行"} << "三井住友 銀行"
                                          << "" << 0 << QString();
    QTest::newRow("株式会社みずほ銀行 pasted")
        << 1 << Steps{"p:株式会社みずほ銀行"} << "株式会社みずほ銀行"
        << "" << 0 << QString();
    QTest::newRow("丸之内 pasted") << 3 << Steps{"p:丸之内"} << "丸之内"
                                   << "ﾏﾙﾉｳﾁ" << 0 << QString();
    // Typed letter by letter, mm shows as a small ｯ, giving ｸﾞｯﾏ. The search still has to reach
    // ｸﾞﾝﾏ.
    QTest::newRow("Gumma typed") << 3 << Steps{"k:gumma"} << "gumma"
                                 << "ｸﾞﾝﾏ" << 0 << "ｸﾞｯﾏ";
    QTest::newRow("JR") << 3 << Steps{"k:JR"} << "JR"
                        << "JR" << 0 << "JR";
    // Capitals are kept and the small letters after them are converted, so a single box can hold
    // both: JR stays and nara becomes ﾅﾗ.
    QTest::newRow("JR then romaji") << 3 << Steps{"k:JRnara"} << "JRnara"
                                    << "JRﾅﾗ" << 0 << "JRﾅﾗ";
    QTest::newRow("UFJ") << 1 << Steps{"k:UFJ"} << "UFJ"
                         << "UFJ" << 0 << "UFJ";
    QTest::newRow("SR") << 3 << Steps{"k:SR"} << "SR"
                        << "SR" << 0 << "SR";
    QTest::newRow("VIVION") << 3 << Steps{"k:VIVION"} << "VIVION"
                            << "VIVION" << 0 << "VIVION";
    QTest::newRow("JAPANPAY") << 3 << Steps{"k:JAPANPAY"} << "JAPANPAY"
                              << "JAPANPAY" << 0 << "JAPANPAY";
    // These capitals could also be read as kana. The rows that spell the name in letters must be
    // among the results all the same.
    QTest::newRow("DANDAN, also romaji") << 3 << Steps{"k:DANDAN"} << "DANDAN"
                                         << "DANDAN" << 0 << "DANDAN";
    // The commit differs from the preedit, as it does after choosing a candidate. The box must
    // keep the kanji and nothing of the composed kana.
    QTest::newRow("kanji committed as written")
        << 3 << Steps{"e:かすみがせき", "c:霞が関"} << "霞が関"
        << "霞が関" << 0 << "霞が関";
    QTest::newRow("kana commit") << 1 << Steps{"e:みずほ", "c:みずほ"} << "みずほ"
                                 << "ﾐｽﾞﾎ" << 0 << "ﾐｽﾞﾎ";
}

void TypingTest::oneLinePasteFillsBothNameBoxes_data() {
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("bank");
    QTest::addColumn<QString>("branch");
    // The line goes into the branch box although it starts with the bank, so the split must depend
    // on the text and not on the box that receives it.
    QTest::newRow("written, into the branch box") << 3 << "三井住友銀行　渋谷駅前支店"
                                                  << "三井住友銀行"
                                                  << "渋谷駅前支店";
    // Here a comma separates the two names. The other lines use a full-width and a half-width
    // space.
    QTest::newRow("English, into the bank box") << 1 << "Mizuho Bank, Shinjuku Branch"
                                                << "Mizuho Bank"
                                                << "Shinjuku Branch";
    QTest::newRow("statement kana") << 1 << "ﾐﾂｲｽﾐﾄﾓｷﾞﾝｺｳ ｼﾌﾞﾔｼﾃﾝ"
                                    << "ﾐﾂｲｽﾐﾄﾓｷﾞﾝｺｳ"
                                    << "ｼﾌﾞﾔｼﾃﾝ";
}

void TypingTest::oneLinePasteFillsBothNameBoxes() {
    QFETCH(int, box);
    QFETCH(QString, line);
    QFETCH(QString, bank);
    QFETCH(QString, branch);
    // The other box held something before: the line replaces both.
    Native(Box(box == 1 ? 3 : 1))->setFocus();
    // The other box is 3 when the line goes into 1, and 1 when it goes into 3. If ｱｲｳ survived
    // there, the comparison of both boxes below would fail.
    Enter(Native(Box(box == 1 ? 3 : 1)), {"p:ｱｲｳ"});
    QWidget* edit = Native(Box(box));
    edit->setFocus();
    Enter(edit, {QStringLiteral("p:") + line});
    // The two parts arrive as written, with endings such as 銀行 and Branch still on them. Making
    // sense of those is left to the search.
    QCOMPARE(Native(Box(1))->text(), bank);
    QCOMPARE(Native(Box(3))->text(), branch);
    QTest::mouseClick(Native(m_form->BitBtn2), Qt::LeftButton);
    const QStringList rows = GridRows();
    // Two empty results would be equal, so a match counts only when there are rows.
    QVERIFY(!rows.isEmpty());
    // The tool gets the undivided line with --text and has to separate bank and branch itself.
    QCOMPARE(rows, RunTool({"--text", line.toStdString()}));
}

void TypingTest::windowAndToolFindTheSameRows() {
    QFETCH(int, box);
    QFETCH(Steps, steps);
    QFETCH(QString, option);
    QFETCH(QString, plain);
    QFETCH(int, beeps);
    QFETCH(QString, shown);

    // The tool with the same text finds the same rows; they hold every row of the plain
    // half-width spelling (letters are read by their reading, which may find more).
    const QStringList expected = RunTool({Options[box], option.toStdString()});
    // (No plain spelling where the name says its kind: its kana would find other kinds too.)
    const QStringList plainRows =
        plain.isEmpty() ? QStringList() : RunTool({"--raw", Options[box], plain.toStdString()});
    // Guards the table: a plain spelling that matches nothing in the directory would make the loop
    // below pass without checking a row.
    QVERIFY2(plain.isEmpty() || !plainRows.isEmpty(), "the plain spelling finds no row");
    QVERIFY2(!expected.isEmpty(), "the tool finds no row");
    // Checked in one direction only. Typed tokyo must include all rows of ﾄｳｷﾖｳ, but it may bring
    // in others whose reading also fits.
    for (const QString& row : plainRows) {
        QVERIFY2(expected.contains(row), qPrintable(row));
    }

    QWidget* edit = Native(Box(box));
    edit->setFocus();
    Enter(edit, steps);
    QTest::mouseClick(Native(m_form->BitBtn2), Qt::LeftButton);
    // Compares the lists as a whole, so the order of the rows and their number must agree too.
    QCOMPARE(GridRows(), expected);
    QCOMPARE(ToQString(m_form->Label8->Caption()),
             QString::number(expected.size()) + QStringLiteral(" 件"));
    // Read after the search, so a beep made by the search itself would also be counted.
    QCOMPARE(m_beeps, beeps);
    if (!shown.isEmpty()) {
        QCOMPARE(Native(Box(box))->text(), shown);
    }
}

void TypingTest::codeBoxesTakeNoInputMethod() {
    for (int box : {0, 2}) {
        QWidget* edit = Native(Box(box));
        edit->setFocus();
        // An engine asks the box whether it takes input-method text; the answer turns it off.
        QCOMPARE(edit->inputMethodQuery(Qt::ImEnabled).toBool(), false);
        // This query goes to whichever object has the focus, which is why the box is focused
        // first. The direct call above and the event below ask the same question by other routes,
        // and all of them must say no.
        QCOMPARE(QGuiApplication::inputMethod()->queryFocusObject(Qt::ImEnabled, {}).toBool(),
                 false);
        QInputMethodQueryEvent query(Qt::ImEnabled);
        QApplication::sendEvent(edit, &query);
        QCOMPARE(query.value(Qt::ImEnabled).toBool(), false);
        // Should an engine commit anyway, only digits go in, the rest with a beep.
        m_beeps = 0;
        // Three refused characters give a single beep, and the preedit gives none. The count is
        // set back for each box because both are tested on the same form.
        Enter(edit, {"e:ぎんざ", "c:ぎんざ"});
        QCOMPARE(Native(Box(box))->text(), QString());
        QCOMPARE(m_beeps, 1);
        Enter(edit, {"c:０１"});
        QCOMPARE(Native(Box(box))->text(), QStringLiteral("01"));
    }
    for (int box : {1, 3}) {
        // The name boxes must still accept an input method, so the refusal above cannot come from
        // a setting for the whole window.
        Native(Box(box))->setFocus();
        QCOMPARE(Native(Box(box))->inputMethodQuery(Qt::ImEnabled).toBool(), true);
    }
}

void TypingTest::pastesByMenuMouseAndDrop() {
    // The context menu's paste.
    QLineEdit* branch = Native(m_form->Edit4);
    branch->setFocus();
    QApplication::clipboard()->setText(QStringLiteral(" shinjuku\n"));
    // Sent as if from the keyboard's menu key. The event needs the position in the box as well as
    // on the screen.
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                branch->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(branch, &menuEvent);
    QMenu* menu = nullptr;
    // The menu may open a little later, so the active popup is asked for repeatedly until it is a
    // QMenu. The assignment inside the check keeps the one found.
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
    // Looked up by object name, which does not change with the language of the menu.
    auto* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
    QVERIFY(paste);
    paste->trigger();
    menu->close();
    // The space in front and the line break are gone and the romaji is converted, the same result
    // that Ctrl+V gives.
    QCOMPARE(branch->text(), QStringLiteral("ｼﾝｼﾞｭｸ"));

    // The X11 selection, pasted with the middle button where the system has one.
    if (QApplication::clipboard()->supportsSelection()) {
        QLineEdit* bank = Native(m_form->Edit2);
        // The selection is a store of its own, apart from the clipboard that Ctrl+V uses.
        QApplication::clipboard()->setText(QStringLiteral("mizuho\n"), QClipboard::Selection);
        QTest::mouseClick(bank, Qt::MiddleButton);
        QCOMPARE(bank->text(), QStringLiteral("ﾐｽﾞﾎ"));
    }

    // Text dropped from another program.
    QLineEdit* code = Native(m_form->Edit1);
    // Stays on the stack, because both events are delivered before sendEvent() returns and only
    // point to this data.
    QMimeData data;
    data.setText(QStringLiteral("０００５\n"));
    // A drop is preceded by a drag entering the widget, so the box gets the chance to accept the
    // text first.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(code, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(code, &drop);
    QCOMPARE(code->text(), QStringLiteral("0005"));
    // Covers all the routes above: dropped line breaks and converted characters are no reason to
    // beep.
    QCOMPARE(m_beeps, 0);
}

void TypingTest::pasteLongerThanTheBoxBeeps() {
    QLineEdit* edit = Native(m_form->Edit4);
    edit->setFocus();
    // Ten ｱ more than fit. The box fills up to its limit and the cut is reported by one beep, not
    // one for each lost character.
    QApplication::clipboard()->setText(QString(edit->maxLength() + 10, QChar(0xFF71)));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), QString(edit->maxLength(), QChar(0xFF71)));
    QCOMPARE(m_beeps, 1);
    // 1.2 million characters of romaji: as much as the box holds goes in.
    edit->clear();
    // The limit applies to the kana and not to the letters: each ka becomes one ｶ, so 600,000 of
    // them remain to be cut to the box's length.
    QApplication::clipboard()->setText(QStringLiteral("ka").repeated(600000));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), QString(edit->maxLength(), QChar(0xFF76)));
    // The count runs on through this test, so each paste that loses text adds exactly one.
    QCOMPARE(m_beeps, 2);
    // A second line is text lost too.
    edit->clear();
    QApplication::clipboard()->setText(QStringLiteral("ｱ\nｲ"));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    // Only the first line goes in. Unlike a line break at the end, which is dropped in silence,
    // this one has text after it, and losing that must be heard.
    QCOMPARE(edit->text(), QStringLiteral("ｱ"));
    QCOMPARE(m_beeps, 3);
}

void TypingTest::pendingLettersAreReadWithTheText() {
    QLineEdit* edit = Native(m_form->Edit4);
    edit->setFocus();
    Enter(edit, {"k:shink"});
    // The n before k is settled as ﾝ, but k still waits for a vowel. The edit's own text leaves it
    // out, while the accessible value below includes it.
    QCOMPARE(edit->text(), QStringLiteral("ｼﾝ"));
    // Qt owns the interface it returns, so nothing here deletes it.
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(edit);
    QVERIFY(box);
    QCOMPARE(box->role(), QAccessible::EditableText);
    QCOMPARE(box->text(QAccessible::Name), QStringLiteral("支店名"));
    QCOMPARE(box->text(QAccessible::Value), QStringLiteral("ｼﾝk"));
    QAccessibleTextInterface* text = box->textInterface();
    QVERIFY(text);
    // Two kana and one pending letter. The cursor is reported behind the k, where the next letter
    // will appear.
    QCOMPARE(text->characterCount(), 3);
    QCOMPARE(text->text(0, 3), QStringLiteral("ｼﾝk"));
    QCOMPARE(text->cursorPosition(), 3);
    // The vowel completes the pair: k and u become ｸ, which takes the place of the pending letter.
    // The interface obtained earlier must report the new text.
    Enter(edit, {"k:u"});
    QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("ｼﾝｸ"));
}

void TypingTest::countIsNotReadBeforeTheFirstSearch() {
    QAccessibleInterface* count = QAccessible::queryAccessibleInterface(Native(m_form->Label8));
    QVERIFY(count);
    // The label is not shown yet, so a screen reader must get no name from it.
    QCOMPARE(count->text(QAccessible::Name), QString());
    QTest::mouseClick(Native(m_form->BitBtn2), Qt::LeftButton);
    QVERIFY(count->text(QAccessible::Name).endsWith(QStringLiteral(" 件")));
    // This text would pass the check on the ending as well, so it is ruled out separately to make
    // sure that the search has set the count.
    QVERIFY(count->text(QAccessible::Name) != QStringLiteral("99,999 件"));
}

QTEST_MAIN(TypingTest)
#include "TypingTest.moc"
