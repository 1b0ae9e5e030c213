#pragma once

#include <QAbstractTableModel>
#include <QTableView>

#include <string>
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
/// cell is painted.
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
    const std::string& Cell(int col, int row) const;
    /// Writes the text (CP932) of a cell, at or beyond the rows shown as well.
    void SetCell(int col, int row, std::string text);

    /// Names the columns (CP932) for assistive technology; no header row is shown.
    void SetColumnTitles(std::vector<std::string> titles);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // Where a cell's text is kept in m_cells (which may not reach that far yet).
    std::size_t CellIndex(int col, int row) const;

    std::vector<std::string> m_cells;  // row by row, m_colCount cells each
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
    /// Sets the number of rows shown; a count below one keeps one empty row.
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
    const std::string& Cells(int col, int row) const { return m_cells->Cell(col, row); }
    /// Writes the text (CP932) of a cell.
    void SetCells(int col, int row, std::string text) {
        m_cells->SetCell(col, row, std::move(text));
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

private:
    TStringGridCells* m_cells;
};
