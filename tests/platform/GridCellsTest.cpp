/*
 * Writes random texts into the grid's cell store and into a map side by side, then reads both back
 * and compares them cell by cell. One row of test data names a pattern of writes and a number of
 * rows; the pattern also seeds the random numbers, so a case repeats the same writes on each run.
 * The small lambdas in the main test keep store and map in step, so a write that goes round them
 * would make the comparison fail.
 */
#include <QtTest>

#include <map>
#include <random>
#include <string>
#include <utility>

#include "platform/Grids.h"

// The grid's cell store against a plain map of texts, through writes that fill, rewrite, shrink,
// grow, hide and change the column count.
class GridCellsTest : public QObject {
    Q_OBJECT

private slots:
    void storeKeepsWhatWasWritten_data();
    void storeKeepsWhatWasWritten();
    void columnCountChangeEmptiesTheCells();
};

namespace {

enum class Writes { RowByRow, WholeRows, RewriteLonger, RewriteShorter, Random, HugeCells };

using Expected = std::map<std::pair<int, int>, std::string>;

// Keys are column first, then row. A cell missing from the map must read as an empty text, which
// is how left-out rows and rows past the last write are checked. QFAIL returns from this function
// only: the test is marked as failed, but its caller goes on.
void CompareAll(const TStringGridCells& cells, const Expected& expected, int rows) {
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cells.ColCount(); ++col) {
            const auto at = expected.find({col, row});
            const std::string want = at == expected.end() ? std::string() : at->second;
            if (cells.Cell(col, row) != want) {
                QFAIL(qPrintable(QStringLiteral("cell %1,%2 holds '%3', wanted '%4'")
                                     .arg(col)
                                     .arg(row)
                                     .arg(QString::fromStdString(cells.Cell(col, row)).left(40))
                                     .arg(QString::fromStdString(want).left(40))));
            }
        }
    }
}

}  // namespace

void GridCellsTest::storeKeepsWhatWasWritten_data() {
    QTest::addColumn<int>("writes");
    QTest::addColumn<int>("rows");
    QTest::newRow("row by row") << static_cast<int>(Writes::RowByRow) << 20000;
    QTest::newRow("whole rows among cells") << static_cast<int>(Writes::WholeRows) << 60000;
    QTest::newRow("rows rewritten longer") << static_cast<int>(Writes::RewriteLonger) << 20000;
    QTest::newRow("rows rewritten shorter") << static_cast<int>(Writes::RewriteShorter) << 20000;
    QTest::newRow("random cells") << static_cast<int>(Writes::Random) << 3000;
    QTest::newRow("cells larger than a chunk") << static_cast<int>(Writes::HugeCells) << 40;
}

void GridCellsTest::storeKeepsWhatWasWritten() {
    QFETCH(int, writes);
    QFETCH(int, rows);
    TStringGridCells cells(nullptr);
    cells.SetColCount(4);
    Expected expected;
    // The seed is the number of the pattern plus one, so each pattern has its own sequence.
    std::mt19937 random(static_cast<unsigned>(writes) + 1);
    // Gives 0 to maxLength bytes, each from 0x20 to 0xDF. Empty texts occur, and the bytes need
    // not form valid CP932, so the store has to return them untouched.
    const auto text = [&](std::size_t maxLength) {
        std::string bytes(std::uniform_int_distribution<std::size_t>(0, maxLength)(random), 'x');
        for (char& c : bytes) {
            c = static_cast<char>(std::uniform_int_distribution<int>(0x20, 0xDF)(random));
        }
        return bytes;
    };
    const auto write = [&](int col, int row, const std::string& value) {
        cells.SetCell(col, row, value);
        expected[{col, row}] = value;
    };
    // A row in one go, as the search writes them, else cell by cell.
    const auto writeRow = [&](int row, std::size_t maxLength) {
        // The views point into these strings, which end with this call. The comparison comes much
        // later, so it passes only if the store has copied the bytes.
        const std::string texts[] = {text(maxLength), text(maxLength), text(maxLength),
                                     text(maxLength)};
        const std::string_view views[] = {texts[0], texts[1], texts[2], texts[3]};
        cells.SetRowCells(row, views);
        for (int col = 0; col < 4; ++col) {
            expected[{col, row}] = texts[col];
        }
    };
    const auto fill = [&](std::size_t maxLength) {
        for (int row = 0; row < rows; ++row) {
            for (int col = 0; col < 4; ++col) {
                write(col, row, text(maxLength));
            }
        }
    };
    switch (static_cast<Writes>(writes)) {
        case Writes::RowByRow:
            fill(20);
            break;
        case Writes::WholeRows:
            // Whole rows across chunk ends, each followed now and then by rewrites of its cells
            // and by rows left out; then every row once more, whole.
            for (int row = 0; row < rows; ++row) {
                // Rows 5, 102, 199 and so on are skipped here. Row 5 stays empty to the end, while
                // row 102, a multiple of 3, gets its first texts in the loop below.
                if (row % 97 == 5) {
                    continue;
                }
                writeRow(row, 20);
                // Rewrites one cell of a row just written, with up to 30 bytes where the row had
                // up to 20: row 14 gets a new text in column 2.
                if (row % 7 == 0) {
                    write(row % 4, row, text(30));
                }
            }
            // Every third row is written again with texts of up to 25 bytes, so some records grow
            // and others shrink among neighbours that stay as they are.
            for (int row = 0; row < rows; row += 3) {
                writeRow(row, 25);
            }
            writeRow(rows, 400000);  // a record too large for a chunk
            break;
        case Writes::RewriteLonger:
            // The same cells go from short to long and then to middling texts, so records must
            // both outgrow their place and shrink again.
            fill(8);
            fill(200);
            fill(30);
            break;
        case Writes::RewriteShorter:
            fill(60);
            fill(5);
            break;
        case Writes::Random:
            for (int n = 0; n < 40000; ++n) {
                write(std::uniform_int_distribution<int>(0, 3)(random),
                      std::uniform_int_distribution<int>(0, rows - 1)(random), text(300));
            }
            break;
        case Writes::HugeCells:
            for (int row = 0; row < rows; ++row) {
                // Every fifth row gets one cell of 1,500,000 equal bytes: row 10 holds the letter
                // k in column 2. The second write goes back to row / 2, so at row 21 it replaces
                // that long text in column 2 of row 10 with at most 50 bytes.
                write(row % 4, row, std::string(row % 5 == 0 ? 1500000 : 10, 'a' + row % 26));
                write((row + 1) % 4, row / 2, text(50));
            }
            break;
    }
    // Hiding rows erases nothing; showing them again shows the same texts.
    cells.SetRowCount(rows);
    // The comparison runs over rows + 2 rows although the count is 2 by then, so it reads hidden
    // rows, the extra row of the whole-rows case and one row past that.
    cells.SetRowCount(2);
    CompareAll(cells, expected, rows + 2);
    QCOMPARE(cells.RowCount(), 2);
}

void GridCellsTest::columnCountChangeEmptiesTheCells() {
    TStringGridCells cells(nullptr);
    cells.SetColCount(4);
    for (int row = 0; row < 100; ++row) {
        for (int col = 0; col < 4; ++col) {
            cells.SetCell(col, row, std::to_string(row * 10 + col));
        }
    }
    // Going from 4 to 3 columns must drop the texts, not move them: the empty map makes CompareAll
    // expect nothing in 100 rows.
    cells.SetColCount(3);
    QCOMPARE(cells.ColCount(), 3);
    CompareAll(cells, {}, 100);
    // The store starts afresh with the new columns.
    Expected expected;
    // One cell per row is filled, in column row % 3; the other two cells, and rows 50 to 99, must
    // still read empty and show no old numbers.
    for (int row = 0; row < 50; ++row) {
        cells.SetCell(row % 3, row, "new");
        expected[{row % 3, row}] = "new";
    }
    CompareAll(cells, expected, 100);
}

QTEST_GUILESS_MAIN(GridCellsTest)
#include "GridCellsTest.moc"
