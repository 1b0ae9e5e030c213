#include "Grids.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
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

// The chunks of cell storage: 1 MiB each, at most 2 GiB in all, so that a record's place fits in
// 31 bits. A record larger than a quarter of a chunk is kept on its own.
constexpr int ChunkBits = 20;
constexpr std::size_t ChunkSize = std::size_t{1} << ChunkBits;
constexpr std::size_t MaxChunks = std::size_t{1} << (31 - ChunkBits);
constexpr std::size_t MaxChunkedRecord = ChunkSize / 4;

std::size_t LengthSize(std::size_t length) {
    std::size_t size = 1;
    for (; length >= 0x80; length >>= 7) {
        ++size;
    }
    return size;
}

char* WriteLength(char* at, std::size_t length) {
    for (; length >= 0x80; length >>= 7) {
        *at++ = static_cast<char>((length & 0x7F) | 0x80);
    }
    *at++ = static_cast<char>(length);
    return at;
}

void AppendLength(std::string& record, std::size_t length) {
    char bytes[10];
    record.append(bytes, static_cast<std::size_t>(WriteLength(bytes, length) - bytes));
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

// Where the cell col of the record at record starts (its length first).
const char* CellStart(const char* record, int col) {
    for (int c = 0; c < col; ++c) {
        const std::size_t length = ReadLength(record);
        record += length;
    }
    return record;
}

std::string_view CellInRecord(const char* record, int col) {
    const char* at = CellStart(record, col);
    const std::size_t length = ReadLength(at);
    return {at, length};
}

// The line between two cells, right of and below each cell, as wide as the grid draws it.
constexpr int GridLineWidth = 1;

// The vertical scroll bar as wide as the desktop's, which the grid's width was laid out for: four
// columns and the bar fill the inside of the border exactly.
class GridScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;
    QSize sizeHint() const override {
        QSize size = QScrollBar::sizeHint();
        size.setWidth(17);
        return size;
    }
};

}  // namespace

TStringGridCells::TStringGridCells(QObject* parent) : QAbstractTableModel(parent) {}

void TStringGridCells::SetColCount(int columns) {
    columns = std::max(columns, 1);
    if (columns == m_colCount) {
        return;
    }
    // Columns are set up before any text is written, so nothing is carried over.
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
    const RecordPlace place = m_rows[static_cast<std::size_t>(row)];
    return place == NoRecord ? std::string_view() : CellInRecord(RecordStart(place), col);
}

const char* TStringGridCells::RecordStart(RecordPlace place) const {
    if (place & LargeRecord) {
        return m_large[place & ~LargeRecord].data();
    }
    return m_chunks[place >> ChunkBits].get() + (place & (ChunkSize - 1));
}

TStringGridCells::RecordPlace TStringGridCells::Store(std::string_view record) {
    const bool full = m_chunks.empty() || m_lastChunkUsed + record.size() > ChunkSize;
    if (record.size() > MaxChunkedRecord || (full && m_chunks.size() == MaxChunks)) {
        m_large.emplace_back(record);
        return LargeRecord | static_cast<RecordPlace>(m_large.size() - 1);
    }
    if (full) {
        // Left uninitialised: pages cost memory only once records are written into them.
        if (!m_chunks.empty()) {
            m_usedBytes += ChunkSize - m_lastChunkUsed;  // the end of the last chunk stays unused
        }
        m_chunks.emplace_back(new char[ChunkSize]);
        m_lastChunkUsed = 0;
    }
    const auto place =
        static_cast<RecordPlace>(((m_chunks.size() - 1) << ChunkBits) | m_lastChunkUsed);
    std::memcpy(m_chunks.back().get() + m_lastChunkUsed, record.data(), record.size());
    m_lastChunkUsed += record.size();
    m_usedBytes += record.size();
    m_liveBytes += record.size();
    return place;
}

bool TStringGridCells::EditLastRecord(RecordPlace place, int col, std::string_view text) {
    if ((place & LargeRecord) || (place >> ChunkBits) + 1 != m_chunks.size()) {
        return false;
    }
    char* record = m_chunks.back().get() + (place & (ChunkSize - 1));
    char* start = const_cast<char*>(CellStart(record, col));
    const char* at = start;
    const std::size_t oldLength = ReadLength(at);
    char* end = const_cast<char*>(at) + oldLength;
    char* recordEnd = const_cast<char*>(CellStart(end, m_colCount - 1 - col));
    if (recordEnd != m_chunks.back().get() + m_lastChunkUsed) {
        return false;
    }
    const std::size_t newSize = LengthSize(text.size()) + text.size();
    const std::size_t oldSize = static_cast<std::size_t>(end - start);
    if (m_lastChunkUsed - oldSize + newSize > ChunkSize) {
        return false;
    }
    std::memmove(start + newSize, end, static_cast<std::size_t>(recordEnd - end));
    std::memcpy(WriteLength(start, text.size()), text.data(), text.size());
    m_lastChunkUsed = m_lastChunkUsed - oldSize + newSize;
    m_usedBytes = m_usedBytes - oldSize + newSize;
    m_liveBytes = m_liveBytes - oldSize + newSize;
    return true;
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
        m_rows.resize(at + 1, NoRecord);
    }
    RecordPlace& place = m_rows[at];
    // A grid filled row by row only ever edits the last record, where it lies.
    if (place == NoRecord || !EditLastRecord(place, col, text)) {
        m_scratch.clear();
        for (int c = 0; c < m_colCount; ++c) {
            const std::string_view cell = c == col ? text : CellView(c, row);
            AppendLength(m_scratch, cell.size());
            m_scratch.append(cell);
        }
        if (place == NoRecord) {
            place = Store(m_scratch);
        } else if (place & LargeRecord) {
            m_large[place & ~LargeRecord] = m_scratch;
        } else {
            const char* start = RecordStart(place);
            const std::string_view last = CellInRecord(start, m_colCount - 1);
            const auto oldSize = static_cast<std::size_t>(last.data() + last.size() - start);
            if (m_scratch.size() <= oldSize) {
                std::memcpy(const_cast<char*>(start), m_scratch.data(), m_scratch.size());
                m_liveBytes -= oldSize - m_scratch.size();
            } else {
                m_liveBytes -= oldSize;
                place = Store(m_scratch);
            }
        }
        // Rewritten rows leave their old records behind; once those outweigh the rest, pack.
        if (m_usedBytes - m_liveBytes > std::max(m_liveBytes, ChunkSize)) {
            Rebuild(m_colCount);
        }
    }
    if (row < m_rowCount) {
        const QModelIndex cell = index(row, col);
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    }
}

void TStringGridCells::Rebuild(int columns) {
    const std::vector<std::unique_ptr<char[]>> oldChunks = std::move(m_chunks);
    const std::vector<std::string> oldLarge = std::move(m_large);
    m_chunks.clear();
    m_large.clear();
    m_lastChunkUsed = 0;
    m_usedBytes = 0;
    m_liveBytes = 0;
    const int kept = std::min(columns, m_colCount);
    for (RecordPlace& place : m_rows) {
        if (place == NoRecord) {
            continue;
        }
        const char* record = (place & LargeRecord)
                                 ? oldLarge[place & ~LargeRecord].data()
                                 : oldChunks[place >> ChunkBits].get() + (place & (ChunkSize - 1));
        m_scratch.clear();
        for (int c = 0; c < columns; ++c) {
            const std::string_view cell = c < kept ? CellInRecord(record, c) : std::string_view();
            AppendLength(m_scratch, cell.size());
            m_scratch.append(cell);
        }
        place = Store(m_scratch);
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

void TStringGridCells::SetColumnTitles(std::vector<std::string> titles) {
    m_columnTitles = std::move(titles);
    emit headerDataChanged(Qt::Horizontal, 0, m_colCount - 1);
}

// The headings over the grid are labels of the window; a screen reader gets them as the columns'
// headers, which the grid never shows.
QVariant TStringGridCells::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section >= 0 &&
        static_cast<std::size_t>(section) < m_columnTitles.size() &&
        (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)) {
        return ToQString(m_columnTitles[static_cast<std::size_t>(section)]);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

TStringGrid::TStringGrid(QWidget* parent)
    : TControlBase<QTableView>(parent), m_cells(new TStringGridCells(this)) {
    setModel(m_cells);
    setItemDelegate(new CellDelegate(this));
    // A sunken two-pixel border inside the grid's bounds, the cells right inside it.
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setVerticalScrollBar(new GridScrollBar(Qt::Vertical, this));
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

// A row or column takes its own size plus the grid line after it, so the cells keep the sizes the
// window asks for and the lines fall between them.
void TStringGrid::SetDefaultRowHeight(int height) {
    verticalHeader()->setDefaultSectionSize(height + GridLineWidth);
}

void TStringGrid::SetColWidths(int col, int width) {
    setColumnWidth(col, width + GridLineWidth);
}

int TStringGrid::ColWidths(int col) const {
    return columnWidth(col) - GridLineWidth;
}

int TStringGrid::DefaultRowHeight() const {
    return verticalHeader()->defaultSectionSize() - GridLineWidth;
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

// Copying rows out of the grid: Ctrl+C and the context menu, for spreadsheets and transfer forms.

QString TStringGrid::SelectedRowsText() const {
    QList<int> rows;
    if (const QItemSelectionModel* selection = selectionModel()) {
        for (const QModelIndex& index : selection->selectedIndexes()) {
            if (!rows.contains(index.row())) {
                rows.append(index.row());
            }
        }
    }
    std::sort(rows.begin(), rows.end());
    QString text;
    for (const int row : rows) {
        if (row >= RowCount()) {
            continue;
        }
        QStringList cells;
        bool any = false;
        for (int col = 0; col < ColCount(); ++col) {
            cells << ToQString(Cells(col, row));
            any = any || !cells.back().isEmpty();
        }
        if (any) {
            text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
        }
    }
    return text;
}

void TStringGrid::CopySelection() {
    const QString text = SelectedRowsText();
    if (!text.isEmpty()) {
        QGuiApplication::clipboard()->setText(text);
    }
}

void TStringGrid::SelectAllRows() {
    selectAll();
}

void TStringGrid::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        CopySelection();
        event->accept();
        return;
    }
    TControlBase<QTableView>::keyPressEvent(event);
}

void TStringGrid::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copy = menu->addAction(QStringLiteral("コピー"), this, &TStringGrid::CopySelection);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(!SelectedRowsText().isEmpty());
    QAction* all = menu->addAction(QStringLiteral("すべて選択"), this, &TStringGrid::SelectAllRows);
    all->setShortcut(QKeySequence::SelectAll);
    menu->popup(event->globalPos());
    event->accept();
}
