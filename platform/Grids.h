#pragma once

#include <QAbstractTableModel>
#include <QTableView>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Controls.h"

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

    /// Sets the number of columns.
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

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    // Where a row's record is: a chunk of storage and the offset in it. A record holds, for each
    // column, the text's length (7 bits a byte, low bits first) and then its bytes.
    struct RecordPlace {
        std::uint32_t chunk = NoChunk;
        std::uint32_t offset = 0;
    };
    static constexpr std::uint32_t NoChunk = 0xFFFFFFFF;
    struct Chunk {
        std::unique_ptr<char[]> bytes;
        std::size_t capacity = 0;
        std::size_t used = 0;
    };

    // The text of a cell; valid until the next write.
    std::string_view CellView(int col, int row) const;
    // The bytes of a row's record (empty for a row never written).
    std::string_view Record(const RecordPlace& place) const;
    // Room for size bytes at the end of the storage.
    RecordPlace Allocate(std::size_t size);
    // Writes every record again, packed, with columns cells each.
    void Rebuild(int columns);

    std::deque<RecordPlace> m_rows;  // one per row ever written
    std::vector<Chunk> m_chunks;
    std::size_t m_usedBytes = 0;  // bytes taken in the chunks, by records and by their leftovers
    std::size_t m_liveBytes = 0;  // bytes of the current records
    std::string m_scratch;        // a record being put together
    int m_colCount = 5;
    int m_rowCount = 1;
};

/// A grid of texts: fixed column widths and row height, whole-row selection, no editing.
class TStringGrid : public TControlBase<QTableView> {
    Q_OBJECT
public:
    explicit TStringGrid(QWidget* parent);

    /// Sets the number of columns.
    void SetColCount(int columns);
    /// The number of columns.
    int ColCount() const { return m_cells->ColCount(); }
    /// Sets the number of rows shown; a count below one keeps one empty row.
    void SetRowCount(int rows);
    /// The number of rows shown.
    int RowCount() const { return m_cells->RowCount(); }
    /// Sets the height of every row in pixels.
    void SetDefaultRowHeight(int height);
    /// Sets the width of one column in pixels.
    void SetColWidths(int col, int width);
    /// The width of one column in pixels.
    int ColWidths(int col) const { return columnWidth(col); }
    /// The text of a cell (CP932).
    std::string Cells(int col, int row) const { return m_cells->Cell(col, row); }
    /// Writes the text (CP932) of a cell.
    void SetCells(int col, int row, std::string text) {
        m_cells->SetCell(col, row, std::move(text));
    }
    /// Sets the grid options (TGridOption flags).
    void SetOptions(int options);
    /// Sets which scroll bars are shown.
    void SetScrollBars(TScrollStyle style);

private:
    TStringGridCells* m_cells;
};
