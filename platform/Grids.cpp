#include "Grids.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstring>

namespace {

// Draws the text of a cell left-aligned, 2 pixels in from the cell's top-left corner.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        const QString text = base.text;
        base.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        if (style) {
            style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);
        }
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->setFont(option.font);
        painter->setPen(
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QRect area = option.rect.adjusted(2, 2, 0, 0);
        painter->drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        painter->restore();
    }
};

// A new chunk of cell storage holds this many bytes, or one record that is larger.
constexpr std::size_t ChunkSize = 1 << 20;

void AppendLength(std::string& record, std::size_t length) {
    while (length >= 0x80) {
        record += static_cast<char>((length & 0x7F) | 0x80);
        length >>= 7;
    }
    record += static_cast<char>(length);
}

std::size_t ReadLength(const char*& at) {
    std::size_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        length |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) {
            return length;
        }
    }
}

// The text of column col in the record at record, and where the record ends when col is the
// column count.
std::string_view CellInRecord(const char* record, int col) {
    for (int c = 0;; ++c) {
        const std::size_t length = ReadLength(record);
        if (c == col) {
            return {record, length};
        }
        record += length;
    }
}

}  // namespace

TStringGridCells::TStringGridCells(QObject* parent) : QAbstractTableModel(parent) {}

void TStringGridCells::SetColCount(int columns) {
    columns = std::max(columns, 1);
    if (columns == m_colCount) {
        return;
    }
    beginResetModel();
    Rebuild(columns);
    endResetModel();
}

void TStringGridCells::SetRowCount(int rows) {
    if (rows < 1) {
        // A grid always has one row; with nothing to show it is an empty one.
        rows = 1;
        for (int col = 0; col < m_colCount; ++col) {
            SetCell(col, 0, {});
        }
    }
    if (rows > m_rowCount) {
        beginInsertRows({}, m_rowCount, rows - 1);
        m_rowCount = rows;
        endInsertRows();
    } else if (rows < m_rowCount) {
        beginRemoveRows({}, rows, m_rowCount - 1);
        m_rowCount = rows;
        endRemoveRows();
    }
}

std::string_view TStringGridCells::CellView(int col, int row) const {
    if (col < 0 || col >= m_colCount || row < 0 || static_cast<std::size_t>(row) >= m_rows.size()) {
        return {};
    }
    const RecordPlace& place = m_rows[static_cast<std::size_t>(row)];
    if (place.chunk == NoChunk) {
        return {};
    }
    return CellInRecord(m_chunks[place.chunk].bytes.get() + place.offset, col);
}

std::string_view TStringGridCells::Record(const RecordPlace& place) const {
    if (place.chunk == NoChunk) {
        return {};
    }
    const char* start = m_chunks[place.chunk].bytes.get() + place.offset;
    const std::string_view last = CellInRecord(start, m_colCount - 1);
    return {start, static_cast<std::size_t>(last.data() + last.size() - start)};
}

TStringGridCells::RecordPlace TStringGridCells::Allocate(std::size_t size) {
    if (m_chunks.empty() || m_chunks.back().used + size > m_chunks.back().capacity) {
        Chunk chunk;
        chunk.capacity = std::max(ChunkSize, size);
        // Left uninitialised: pages cost memory only once records are written into them.
        chunk.bytes.reset(new char[chunk.capacity]);
        m_chunks.push_back(std::move(chunk));
    }
    Chunk& chunk = m_chunks.back();
    const RecordPlace place{static_cast<std::uint32_t>(m_chunks.size() - 1),
                            static_cast<std::uint32_t>(chunk.used)};
    chunk.used += size;
    m_usedBytes += size;
    return place;
}

void TStringGridCells::SetCell(int col, int row, std::string_view text) {
    if (col < 0 || col >= m_colCount || row < 0) {
        return;
    }
    const auto at = static_cast<std::size_t>(row);
    if (at >= m_rows.size()) {
        if (text.empty()) {
            return;
        }
        m_rows.resize(at + 1);
    }
    m_scratch.clear();
    for (int c = 0; c < m_colCount; ++c) {
        const std::string_view cell = c == col ? text : CellView(c, row);
        AppendLength(m_scratch, cell.size());
        m_scratch.append(cell);
    }
    RecordPlace& place = m_rows[at];
    const std::string_view old = Record(place);
    const std::size_t size = m_scratch.size();
    Chunk* chunk = place.chunk == NoChunk ? nullptr : &m_chunks[place.chunk];
    if (chunk && place.chunk + 1 == m_chunks.size() && place.offset + old.size() == chunk->used &&
        place.offset + size <= chunk->capacity) {
        // The last record written (a grid filled row by row) grows or shrinks where it is.
        chunk->used = place.offset + size;
        m_usedBytes = m_usedBytes - old.size() + size;
    } else if (size > old.size()) {
        place = Allocate(size);
        chunk = &m_chunks[place.chunk];
    }
    std::memcpy(chunk->bytes.get() + place.offset, m_scratch.data(), size);
    m_liveBytes = m_liveBytes - old.size() + size;
    // Rewritten rows leave their old records behind; once those outweigh the rest, pack.
    if (m_usedBytes - m_liveBytes > std::max(m_liveBytes, ChunkSize)) {
        Rebuild(m_colCount);
    }
    if (row < m_rowCount) {
        const QModelIndex cell = index(row, col);
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    }
}

void TStringGridCells::Rebuild(int columns) {
    std::vector<Chunk> old = std::move(m_chunks);
    m_chunks.clear();
    m_usedBytes = 0;
    m_liveBytes = 0;
    const int kept = std::min(columns, m_colCount);
    for (RecordPlace& place : m_rows) {
        if (place.chunk == NoChunk) {
            continue;
        }
        const char* record = old[place.chunk].bytes.get() + place.offset;
        m_scratch.clear();
        for (int c = 0; c < columns; ++c) {
            const std::string_view cell = c < kept ? CellInRecord(record, c) : std::string_view();
            AppendLength(m_scratch, cell.size());
            m_scratch.append(cell);
        }
        place = Allocate(m_scratch.size());
        std::memcpy(m_chunks[place.chunk].bytes.get() + place.offset, m_scratch.data(),
                    m_scratch.size());
        m_liveBytes += m_scratch.size();
    }
    m_colCount = columns;
}

int TStringGridCells::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rowCount;
}

int TStringGridCells::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_colCount;
}

QVariant TStringGridCells::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) {
        return {};
    }
    return ToQString(CellView(index.column(), index.row()));
}

TStringGrid::TStringGrid(QWidget* parent)
    : TControlBase<QTableView>(parent), m_cells(new TStringGridCells(this)) {
    setModel(m_cells);
    setItemDelegate(new CellDelegate(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setCornerButtonEnabled(false);
    // Tab belongs to the window's focus order, never to moving between cells.
    setTabKeyNavigation(false);
}

void TStringGrid::SetColCount(int columns) {
    m_cells->SetColCount(columns);
}

void TStringGrid::SetRowCount(int rows) {
    m_cells->SetRowCount(rows);
}

void TStringGrid::SetDefaultRowHeight(int height) {
    verticalHeader()->setDefaultSectionSize(height);
}

void TStringGrid::SetColWidths(int col, int width) {
    setColumnWidth(col, width);
}

void TStringGrid::SetOptions(int options) {
    setShowGrid((options & (goVertLine | goHorzLine)) != 0);
    setSelectionBehavior((options & goRowSelect) ? SelectRows : SelectItems);
    setSelectionMode((options & goRangeSelect) ? ExtendedSelection : SingleSelection);
}

void TStringGrid::SetScrollBars(TScrollStyle style) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(style == ssVertical ? Qt::ScrollBarAsNeeded
                                                   : Qt::ScrollBarAlwaysOff);
}
