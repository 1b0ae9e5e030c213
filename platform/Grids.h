#pragma once

#include <QAbstractTableModel>
#include <QTableView>

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Controls.h"

/// Grid options the window sets.
enum TGridOption {
    goFixedVertLine = 1 << 0,
    goFixedHorzLine = 1 << 1,
    goVertLine = 1 << 2,
    goHorzLine = 1 << 3,
    goRangeSelect = 1 << 4,
    goRowSelect = 1 << 5,
};

/// Scroll bars a grid may show.
enum TScrollStyle { ssNone, ssVertical };

/// The cell texts of a grid, kept apart from its row count: a cell can be written beyond the rows
/// shown, and fewer rows hide texts without erasing them. Texts are CP932, decoded only when a
/// cell is painted. Each row's texts are kept together in one compact record, so millions of
/// rows cost little more than their bytes.
class TStringGridCells : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TStringGridCells(QObject* parent);

    /// Sets the number of columns; a change empties every cell.
    void SetColCount(int columns);
    /// The number of columns.
    int ColCount() const { return m_colCount; }
    /// Sets the number of rows shown; never fewer than one.
    void SetRowCount(int rows);
    /// The number of rows shown.
    int RowCount() const { return m_rowCount; }
    /// The text of the cell in column col of row, CP932 (empty when never written).
    std::string Cell(int col, int row) const { return std::string(CellView(col, row)); }
    /// Writes the text (CP932) of a cell, at or beyond the rows shown as well.
    void SetCell(int col, int row, std::string_view text);
    /// Writes the texts (CP932) of a row's cells from column 0 on, as SetCell would one by one.
    void SetRowCells(int row, std::span<const std::string_view> texts);

    /// Names the columns (CP932) for assistive technology; no header row is shown.
    void SetColumnTitles(std::vector<std::string> titles);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // Where a row's record is: an offset into the chunks of storage, or, with LargeRecord set, an
    // index into m_large. A record holds, for each column, the text's length (7 bits a byte, low
    // bits first) and then its bytes.
    using RecordPlace = std::uint32_t;
    static constexpr RecordPlace NoRecord = 0xFFFFFFFF;
    static constexpr RecordPlace LargeRecord = 0x80000000;

    // The text of a cell; valid until the next write.
    std::string_view CellView(int col, int row) const;
    // Where the record at place starts.
    const char* RecordStart(RecordPlace place) const;
    // Keeps row's record, in the chunks while they have room, else in m_large.
    RecordPlace Store(int row, std::string_view record);
    // Makes room for size bytes at the end of the last chunk, starting a chunk when it has too
    // little; false when no chunk can be added.
    bool MakeRoom(std::size_t size);
    // Finds where each cell of the last record starts, for rewriting them in place.
    void FindLastCellStarts();
    // Rewrites a cell of row where its record lies when it is the last record of the chunks;
    // false when it is not, or cannot grow there.
    bool EditLastRecord(int row, int col, std::string_view text);
    // Starts the record of the row after the last one at the end of the last chunk, with only
    // cell col set; false when the chunk has no room.
    bool StartRecord(int col, std::string_view text);
    // Tells the view, once the event loop runs, about written rows that are shown.
    void NotifyChanged(int row);
    // Sends the notice for the rows written since the last one.
    void FlushChanges();
    // Writes every record again, packed, leaving out what rewritten rows left behind.
    void Pack();
    // Drops every record (the row places stay as they are).
    void DropRecords();

    std::deque<RecordPlace> m_rows;  // one per row ever written
    std::vector<std::unique_ptr<char[]>> m_chunks;
    std::vector<std::string> m_large;  // records too large for a chunk
    std::size_t m_lastChunkUsed = 0;
    // The row whose record ends the last chunk (-1 when none does), where that record starts, and
    // where each of its cells starts with the record's end last, so filling it row by row needs no
    // walk through the record.
    int m_lastRow = -1;
    std::size_t m_lastRecordOffset = 0;
    std::vector<std::size_t> m_lastCellStarts;
    bool m_lastCellStartsKnown = false;  // found only once a cell of the record is rewritten
    std::size_t m_usedBytes = 0;  // bytes taken in the chunks, by records and by their leftovers
    std::size_t m_liveBytes = 0;  // bytes of the current records in the chunks
    std::string m_scratch;        // a record being put together
    int m_changedFirst = std::numeric_limits<int>::max();  // rows written and not yet told
    int m_changedLast = -1;
    bool m_changePending = false;
    int m_colCount = 5;
    int m_rowCount = 1;
    std::vector<std::string> m_columnTitles;
};

/// A grid of texts: fixed column widths and row height, whole-row selection, no editing. Inside a
/// two-pixel sunken border, each column takes its width plus one pixel of grid line, each row its
/// height plus one.
class TStringGrid : public TControlBase<QTableView> {
    Q_OBJECT
public:
    explicit TStringGrid(QWidget* parent);

    /// Sets the number of columns; a change empties every cell.
    void SetColCount(int columns);
    /// The number of columns.
    int ColCount() const { return m_cells->ColCount(); }
    /// Sets the number of rows shown, a new set of rows: the selection is dropped. A count below
    /// one keeps one empty row.
    void SetRowCount(int rows);
    /// The number of rows shown.
    int RowCount() const { return m_cells->RowCount(); }
    /// Sets the height of every row in pixels, not counting the grid line below it.
    void SetDefaultRowHeight(int height);
    /// The height of every row in pixels, not counting the grid line below it.
    int DefaultRowHeight() const;
    /// Sets the width of one column in pixels, not counting the grid line right of it.
    void SetColWidths(int col, int width);
    /// The width of one column in pixels, not counting the grid line right of it.
    int ColWidths(int col) const;
    /// The text of a cell (CP932).
    std::string Cells(int col, int row) const { return m_cells->Cell(col, row); }
    /// Writes the text (CP932) of a cell.
    void SetCells(int col, int row, std::string_view text) { m_cells->SetCell(col, row, text); }
    /// Writes the texts (CP932) of a row's cells from column 0 on, as SetCells would one by one.
    void SetRowCells(int row, std::initializer_list<std::string_view> texts) {
        m_cells->SetRowCells(row, {texts.begin(), texts.size()});
    }
    /// Sets the grid options (TGridOption flags).
    void SetOptions(int options);
    /// Sets which scroll bars are shown.
    void SetScrollBars(TScrollStyle style);
    /// Names the columns (CP932) for assistive technology, the grid showing no header row.
    void SetColumnTitles(std::vector<std::string> titles) {
        m_cells->SetColumnTitles(std::move(titles));
    }

    /// The selected rows, top to bottom, as lines of their cell texts separated by TABs (Unicode,
    /// each line ending in a line feed); rows with no text at all are left out.
    QString SelectedRowsText() const;
    /// Puts the selected rows on the clipboard; with no row selected the clipboard is left alone.
    void CopySelection();
    /// Selects every row shown.
    void SelectAllRows();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

private:
    template <class Visit>
    void ForSelectedRows(Visit visit) const;
    bool RowHasText(int row) const;

    TStringGridCells* m_cells;
};
