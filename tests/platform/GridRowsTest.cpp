/*
 * Drives the row store through appends, rewrites, single-cell writes and truncation, and compares
 * it with a map that took the same writes. The data function names the pattern and the number of
 * rows, and the pattern seeds the random texts, so a case repeats itself. Two further tests look
 * at what the comparison cannot show: the memory still held after rows are dropped, and the effect
 * of a new column count.
 */
#include <QtTest>

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/GridRows.h"

// The grid's row store against a plain map of texts, through writes that append, rewrite, pad,
// shrink and empty it.
class GridRowsTest : public QObject {
    Q_OBJECT

private slots:
    void storeKeepsWhatWasWritten_data();
    void storeKeepsWhatWasWritten();
    void droppedRowsGiveTheirMemoryBack();
    void columnCountChangeEmptiesTheStore();
};

namespace {

enum class Writes {
    Appended,
    RewrittenLonger,
    RewrittenShorter,
    RandomCells,
    HugeCells,
    Truncated
};

using Expected = std::map<std::pair<std::size_t, int>, std::string>;

// Keys are row first, then column, the same order as the store's own Cell. Callers pass a count
// past the end of the store, so a row that does not exist must read as empty texts. QFAIL leaves
// only this function, with the test marked as failed.
void CompareAll(const GridRows& rows, const Expected& expected, std::size_t count) {
    for (std::size_t row = 0; row < count; ++row) {
        for (int col = 0; col < rows.Columns(); ++col) {
            const auto at = expected.find({row, col});
            const std::string want = at == expected.end() ? std::string() : at->second;
            const std::string held(rows.Cell(row, col));
            if (held != want) {
                QFAIL(qPrintable(QStringLiteral("cell %1,%2 holds '%3', wanted '%4'")
                                     .arg(row)
                                     .arg(col)
                                     .arg(QString::fromStdString(held).left(40))
                                     .arg(QString::fromStdString(want).left(40))));
            }
        }
    }
}

}  // namespace

void GridRowsTest::storeKeepsWhatWasWritten_data() {
    QTest::addColumn<int>("writes");
    QTest::addColumn<int>("rows");
    QTest::newRow("appended across chunk ends") << static_cast<int>(Writes::Appended) << 80000;
    QTest::newRow("rows rewritten longer") << static_cast<int>(Writes::RewrittenLonger) << 20000;
    QTest::newRow("rows rewritten shorter") << static_cast<int>(Writes::RewrittenShorter) << 20000;
    QTest::newRow("random cells, beyond the end too")
        << static_cast<int>(Writes::RandomCells) << 3000;
    QTest::newRow("cells larger than a chunk") << static_cast<int>(Writes::HugeCells) << 40;
    QTest::newRow("truncated after rewrites") << static_cast<int>(Writes::Truncated) << 30000;
}

void GridRowsTest::storeKeepsWhatWasWritten() {
    QFETCH(int, writes);
    QFETCH(int, rows);
    const auto count = static_cast<std::size_t>(rows);
    GridRows store(4);
    Expected expected;
    std::mt19937 random(static_cast<unsigned>(writes) + 1);
    // Makes 0 to maxLength bytes between 0x20 and 0xDF, so empty cells and byte runs that are not
    // valid text both occur.
    const auto text = [&](std::size_t maxLength) {
        std::string bytes(std::uniform_int_distribution<std::size_t>(0, maxLength)(random), 'x');
        for (char& c : bytes) {
            c = static_cast<char>(std::uniform_int_distribution<int>(0x20, 0xDF)(random));
        }
        return bytes;
    };
    // A whole row, appended when it is the next one, else written anew; sometimes with fewer
    // texts than cells, the rest empty.
    const auto writeRow = [&](std::size_t row, std::size_t maxLength) {
        // These strings end with the call while the store is read at the end of the test, so the
        // store must keep its own copy of the bytes.
        const std::string texts[] = {text(maxLength), text(maxLength), text(maxLength),
                                     text(maxLength)};
        // row % 3 / 2 is 1 when row % 3 is 2 and 0 otherwise: rows 2, 5, 8 and so on pass three
        // texts, the others four. The cell left out must read as empty.
        const std::vector<std::string_view> views(texts, texts + 4 - row % 3 / 2);
        // Rows have to come in order the first time, so that each one equals the size and is
        // appended. A second fill finds them all present and takes the Write branch.
        if (row == store.Size()) {
            store.Append(views);
        } else {
            store.Write(row, views);
        }
        for (int col = 0; col < 4; ++col) {
            expected[{row, col}] = static_cast<std::size_t>(col) < views.size() ? texts[col] : "";
        }
    };
    const auto fill = [&](std::size_t maxLength) {
        for (std::size_t row = 0; row < count; ++row) {
            writeRow(row, maxLength);
        }
    };
    switch (static_cast<Writes>(writes)) {
        case Writes::Appended:
            fill(20);
            // The row number equals the store's size after the fill, so this is one more append,
            // with texts of up to 400,000 bytes.
            writeRow(count, 400000);  // a record too large for a chunk
            break;
        case Writes::RewrittenLonger:
            fill(8);
            fill(200);
            break;
        case Writes::RewrittenShorter:
            fill(60);
            fill(5);
            break;
        case Writes::RandomCells:
            // The store starts empty, so an early write can land far beyond its end: row 1500
            // first means that the rows before it come into being with empty cells.
            for (int n = 0; n < 20000; ++n) {
                const auto row = std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
                const int col = std::uniform_int_distribution<int>(0, 3)(random);
                const std::string value = text(300);
                store.WriteCell(row, col, value);
                expected[{row, col}] = value;
            }
            break;
        case Writes::HugeCells:
            for (std::size_t row = 0; row < count; ++row) {
                // Rows 0, 5, 10 and so on get 1,500,000 bytes, the others 10, each in column row %
                // 4. Each write falls on the row just past the end, so WriteCell also extends the
                // store here.
                const std::string value(row % 5 == 0 ? 1500000 : 10,
                                        static_cast<char>('a' + row % 26));
                store.WriteCell(row, static_cast<int>(row % 4), value);
                expected[{row, static_cast<int>(row % 4)}] = value;
            }
            break;
        case Writes::Truncated:
            fill(20);
            // Every seventh row is rewritten with texts of up to 30 bytes before the cut, so the
            // truncation meets records that have been replaced as well as those first appended.
            for (std::size_t row = 0; row < count; row += 7) {
                writeRow(row, 30);
            }
            // Of 30,000 rows the first 10,000 stay. The map loses its keys from row 10,000 on, and
            // erase returns the next position, so the loop does not step on a removed entry.
            store.Truncate(count / 3);
            for (auto at = expected.begin(); at != expected.end();) {
                at = at->first.first >= count / 3 ? expected.erase(at) : std::next(at);
            }
            break;
    }
    // The two rows past the end must read as empty. After the truncation these are rows 10,000 and
    // 10,001, which held texts before.
    CompareAll(store, expected, store.Size() + 2);
}

// What a search and the clear command do to the grid: many rows, then one; then none.
void GridRowsTest::droppedRowsGiveTheirMemoryBack() {
    GridRows store(4);
    const std::string_view row[] = {"0001", "ﾐｽﾞﾎ", "001", "ﾄｳｷﾖｳｴｲｷﾞﾖｳﾌﾞ"};
    for (int n = 0; n < 200000; ++n) {
        store.Append(row);
    }
    // A half-width kana takes three bytes in UTF-8, so a row holds 4 + 12 + 3 + 39 = 58 bytes of
    // text and the store about 11.6 million. Asking for more than 6 million makes sure there is
    // memory to give back before the cut is judged.
    QVERIFY(store.HeldBytes() > 200000 * 30);
    store.Truncate(1);
    QCOMPARE(store.Size(), std::size_t{1});
    QCOMPARE(store.Cell(0, 3), row[3]);
    // The limit is 2,097,152 bytes: one small row may keep a chunk alive, but not the millions
    // held before. Clear has to go down to exactly zero.
    QVERIFY2(store.HeldBytes() <= (std::size_t{1} << 21), "one row kept holds more than 2 MiB");
    store.Clear();
    QCOMPARE(store.Size(), std::size_t{0});
    QCOMPARE(store.HeldBytes(), std::size_t{0});
    QCOMPARE(store.Cell(0, 0), std::string_view());
}

void GridRowsTest::columnCountChangeEmptiesTheStore() {
    GridRows store(4);
    for (int n = 0; n < 100; ++n) {
        const std::string text = std::to_string(n);
        const std::string_view texts[] = {text, text, text, text};
        store.Append(texts);
    }
    store.SetColumns(3);
    QCOMPARE(store.Columns(), 3);
    QCOMPARE(store.Size(), std::size_t{0});
    // Four texts for three columns: the fourth is dropped, and a read of column 3, past the last
    // column, gives an empty text.
    const std::string_view texts[] = {"a", "b", "c", "d"};
    store.Append(texts);
    QCOMPARE(store.Cell(0, 2), std::string_view("c"));
    QCOMPARE(store.Cell(0, 3), std::string_view());
}

QTEST_GUILESS_MAIN(GridRowsTest)
#include "GridRowsTest.moc"
