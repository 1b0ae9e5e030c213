#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Controls.h"
#include "platform/GridRows.h"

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

/// A grid of texts: fixed column widths and row height, whole-row selection, no editing. Inside a
/// two-pixel sunken border, each column takes its width plus one pixel of grid line, each row its
/// height plus one. Texts are CP932, decoded only when a cell is painted.
///
/// The grid holds the texts of the rows it shows and no more: rows are written in order from the
/// first, and writing the first row again starts a new set of rows, as a search does. Lowering the
/// row count drops the rows beyond it, so a search that finds fewer rows, or emptying the grid,
/// gives their memory back; rows shown beyond those written are empty.
class TStringGrid : public TControl {
public:
    /// Makes a grid on parent.
    explicit TStringGrid(TForm* parent);

    /// Sets the number of columns; a change empties every cell.
    void SetColCount(int columns);
    /// The number of columns.
    int ColCount() const { return m_columns; }
    /// Sets how many texts each row keeps after its shown cells without showing them (written by
    /// SetRowCells after the shown ones): the row's tip, and more columns where it is copied; a
    /// change empties every cell.
    void SetHiddenColCount(int columns);
    /// The number of texts each row keeps without showing them.
    int HiddenColCount() const { return m_rows.Columns() - m_columns; }
    /// A row's unshown texts joined by a space (CP932), the empty ones left out; empty for a row
    /// without text. The row shows it as its tooltip and tells assistive technology it as its
    /// description.
    std::string RowTip(int row) const;
    /// Sets the number of rows shown, a new set of rows: the selection is dropped, and so are the
    /// texts of rows beyond it. A count below one keeps one empty row.
    void SetRowCount(int rows);
    /// The number of rows shown.
    int RowCount() const { return m_rowCount; }
    /// Sets the height of every row in pixels, not counting the grid line below it.
    void SetDefaultRowHeight(int height);
    /// The height of every row in pixels, not counting the grid line below it.
    int DefaultRowHeight() const;
    /// Sets the width of one column in pixels, not counting the grid line right of it.
    void SetColWidths(int col, int width);
    /// The width of one column in pixels, not counting the grid line right of it.
    int ColWidths(int col) const;
    /// The text of a cell (CP932); empty when not written.
    std::string Cells(int col, int row) const { return std::string(CellView(col, row)); }
    /// The text of a cell (CP932), valid until the next write.
    std::string_view CellView(int col, int row) const;
    /// Writes the text (CP932) of a cell.
    void SetCells(int col, int row, std::string_view text);
    /// Writes the texts (CP932) of a row's cells from column 0 on, then its unshown texts; row 0
    /// starts a new set of rows.
    void SetRowCells(int row, std::initializer_list<std::string_view> texts) {
        SetRowCells(row, std::span<const std::string_view>(texts.begin(), texts.size()));
    }
    /// The same from a span of texts.
    void SetRowCells(int row, std::span<const std::string_view> texts);
    /// Sets the grid options (TGridOption flags).
    void SetOptions(int options);
    /// Sets which scroll bars are shown.
    void SetScrollBars(TScrollStyle style);
    /// Names the columns (CP932) for assistive technology, the grid showing no header row.
    void SetColumnTitles(std::vector<std::string> titles);
    /// The column names (CP932).
    const std::vector<std::string>& ColumnTitles() const { return m_columnTitles; }

    /// Whether a shown row has any text.
    bool RowHasText(int row) const;
    /// The selected rows, top to bottom, as lines of their cell texts separated by TABs, each line
    /// ending in a line feed (CP932); rows with no text at all are left out. A row with unshown
    /// texts has them as further columns.
    std::string SelectedRowsText() const;
    /// Whether any selected row has text, so there is something to copy.
    bool SelectionHasText() const;
    /// Puts the selected rows on the clipboard; with no row selected the clipboard is left alone.
    void CopySelection();
    /// Selects every row shown.
    void SelectAllRows();

private:
    // Calls visit(row) for every selected row shown, top to bottom, once each, until it returns
    // false.
    template <class Visit>
    void ForSelectedRows(Visit visit) const;

    // What the backend does (defined by each backend): shows rows as the count, the cells of every
    // row shown as written anew and the selection dropped;
    void ShowRowCount(int rows);
    // repaints rows first to last, written while shown;
    void RowsWritten(int first, int last);
    // the selected rows, as ranges of rows (first and last), in any order, maybe overlapping.
    std::vector<std::pair<int, int>> SelectedRanges() const;

    GridRows m_rows;
    int m_columns = 5;
    int m_rowCount = 1;
    std::vector<std::string> m_columnTitles;
};
