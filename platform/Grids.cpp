#include "platform/Grids.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "text/Cp932.h"

// The grid's texts and row count, the same for every backend; the backend shows them.

std::string_view TStringGrid::CellView(int col, int row) const {
    if (row < 0 || row >= m_rowCount || col >= m_columns) {
        return {};
    }
    return m_rows.Cell(static_cast<std::size_t>(row), col);
}

void TStringGrid::SetColCount(int columns) {
    columns = std::max(columns, 1);
    if (columns == m_columns) {
        return;
    }
    const int hidden = HiddenColCount();
    m_columns = columns;
    m_rows.SetColumns(columns + hidden);
    ShowRowCount(m_rowCount);
}

void TStringGrid::SetHiddenColCount(int columns) {
    columns = std::max(columns, 0);
    if (columns == HiddenColCount()) {
        return;
    }
    m_rows.SetColumns(m_columns + columns);
    ShowRowCount(m_rowCount);
}

namespace {

// A written name of a hand-made file can be megabytes long, and a tip of that size takes seconds
// to lay out and would not fit a screen: the tip shows a name's first line, as much of it as a
// reader takes in at a glance.
std::string TipText(std::string_view text) {
    constexpr std::size_t TipCharacters = 64;
    static const std::string Ellipsis = Utf8ToCp932("…");
    std::string_view shown = Cp932Prefix(text, TipCharacters);
    shown = shown.substr(0, shown.find('\n'));
    if (shown.size() == text.size()) {
        return std::string(text);
    }
    // A lead byte left without its trail would take the first byte of "…" as one.
    while (!shown.empty() &&
           Cp932ToUtf8(std::string(shown) + Ellipsis) != Cp932ToUtf8(shown) + "…") {
        shown.remove_suffix(1);
    }
    return std::string(shown) + Ellipsis;
}

}  // namespace

std::string TStringGrid::RowTip(int row) const {
    std::string tip;
    if (row < 0 || row >= m_rowCount || !RowHasText(row)) {
        return tip;
    }
    for (int col = m_columns; col < m_rows.Columns(); ++col) {
        const std::string_view text = m_rows.Cell(static_cast<std::size_t>(row), col);
        if (!text.empty()) {
            if (!tip.empty()) {
                tip += ' ';
            }
            tip += TipText(text);
        }
    }
    return tip;
}

void TStringGrid::SetRowCount(int rows) {
    if (rows < 1) {
        // A grid always has one row; with nothing to show it is an empty one.
        rows = 1;
        m_rows.Clear();
    } else {
        m_rows.Truncate(static_cast<std::size_t>(rows));
    }
    m_rowCount = rows;
    ShowRowCount(rows);
}

void TStringGrid::SetCells(int col, int row, std::string_view text) {
    if (col < 0 || col >= ColCount() || row < 0) {
        return;
    }
    if (text.empty() && static_cast<std::size_t>(row) >= m_rows.Size()) {
        return;  // empty already
    }
    m_rows.WriteCell(static_cast<std::size_t>(row), col, text);
    if (row < m_rowCount) {
        RowsWritten(row, row);
    }
}

void TStringGrid::SetRowCells(int row, std::span<const std::string_view> texts) {
    if (row < 0) {
        return;
    }
    const auto at = static_cast<std::size_t>(row);
    if (at == m_rows.Size()) {
        m_rows.Append(texts);  // the next row of a search
    } else if (row == 0) {
        // The first row of a new set: what the rows before held goes.
        m_rows.Clear();
        m_rows.Append(texts);
    } else {
        m_rows.Write(at, texts);
    }
    if (row < m_rowCount) {
        RowsWritten(row, row);
    }
}

bool TStringGrid::RowHasText(int row) const {
    for (int col = 0; col < ColCount(); ++col) {
        if (!CellView(col, row).empty()) {
            return true;
        }
    }
    return false;
}

// The rows come from the selection's ranges, not from its cells one by one: a whole grid selected
// is one range, however many rows it has.
template <class Visit>
void TStringGrid::ForSelectedRows(Visit visit) const {
    std::vector<std::pair<int, int>> spans = SelectedRanges();
    std::sort(spans.begin(), spans.end());
    int next = 0;  // the first row not visited yet; ranges may overlap
    for (const auto& [top, bottom] : spans) {
        const int last = std::min(bottom, RowCount() - 1);
        for (int row = std::max(top, next); row <= last; ++row) {
            if (!visit(row)) {
                return;
            }
        }
        next = std::max(next, last + 1);
    }
}

std::string TStringGrid::SelectedRowsText() const {
    std::string text;
    ForSelectedRows([&](int row) {
        if (RowHasText(row)) {
            for (int col = 0; col < ColCount(); ++col) {
                if (col > 0) {
                    text += '\t';
                }
                text += CellView(col, row);
            }
            // The unshown texts follow where the row has any, all of them, so each keeps its
            // column.
            const auto at = static_cast<std::size_t>(row);
            bool hidden = false;
            for (int col = m_columns; col < m_rows.Columns() && !hidden; ++col) {
                hidden = !m_rows.Cell(at, col).empty();
            }
            for (int col = m_columns; hidden && col < m_rows.Columns(); ++col) {
                text += '\t';
                text += m_rows.Cell(at, col);
            }
            text += '\n';
        }
        return true;
    });
    return text;
}

bool TStringGrid::SelectionHasText() const {
    bool anyText = false;
    ForSelectedRows([&](int row) { return !(anyText = RowHasText(row)); });
    return anyText;
}
