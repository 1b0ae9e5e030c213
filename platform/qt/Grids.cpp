#include "platform/Grids.h"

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
#include <limits>
#include <utility>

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

// Copies a cell's text into a record. Texts of a grid row are mostly short, where copying in a
// few fixed-size moves is quicker than a call to memcpy; the moves overlap, never reading past the
// text.
void CopyText(char* to, std::string_view text) {
    const char* from = text.data();
    const std::size_t size = text.size();
    if (size > 16) {
        std::memcpy(to, from, size);
    } else if (size >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + size - 8, from + size - 8, 8);
    } else if (size >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + size - 4, from + size - 4, 4);
    } else {
        for (std::size_t k = 0; k < size; ++k) {
            to[k] = from[k];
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
    m_colCount = columns;
    m_rows.clear();
    DropRecords();
    endResetModel();
}

void TStringGridCells::DropRecords() {
    m_chunks.clear();
    m_large.clear();
    m_lastChunkUsed = 0;
    m_lastRow = -1;
    m_usedBytes = 0;
    m_liveBytes = 0;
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

bool TStringGridCells::MakeRoom(std::size_t size) {
    if (!m_chunks.empty() && m_lastChunkUsed + size <= ChunkSize) {
        return true;
    }
    if (m_chunks.size() == MaxChunks) {
        return false;
    }
    if (!m_chunks.empty()) {
        m_usedBytes += ChunkSize - m_lastChunkUsed;  // the end of the last chunk stays unused
    }
    // Left uninitialised: pages cost memory only once records are written into them.
    m_chunks.emplace_back(new char[ChunkSize]);
    m_lastChunkUsed = 0;
    return true;
}

TStringGridCells::RecordPlace TStringGridCells::Store(int row, std::string_view record) {
    if (record.size() > MaxChunkedRecord || !MakeRoom(record.size())) {
        if (row == m_lastRow) {
            m_lastRow = -1;
        }
        m_large.emplace_back(record);
        return LargeRecord | static_cast<RecordPlace>(m_large.size() - 1);
    }
    const auto place =
        static_cast<RecordPlace>(((m_chunks.size() - 1) << ChunkBits) | m_lastChunkUsed);
    char* start = m_chunks.back().get() + m_lastChunkUsed;
    std::memcpy(start, record.data(), record.size());
    m_lastRow = row;
    m_lastRecordOffset = m_lastChunkUsed;
    m_lastCellStartsKnown = false;
    m_lastChunkUsed += record.size();
    m_usedBytes += record.size();
    m_liveBytes += record.size();
    return place;
}

void TStringGridCells::FindLastCellStarts() {
    const char* const start = m_chunks.back().get() + m_lastRecordOffset;
    const char* at = start;
    m_lastCellStarts.resize(static_cast<std::size_t>(m_colCount) + 1);
    for (int c = 0; c < m_colCount; ++c) {
        m_lastCellStarts[static_cast<std::size_t>(c)] = static_cast<std::size_t>(at - start);
        const std::size_t length = ReadLength(at);
        at += length;
    }
    m_lastCellStarts.back() = static_cast<std::size_t>(at - start);
    m_lastCellStartsKnown = true;
}

bool TStringGridCells::EditLastRecord(int row, int col, std::string_view text) {
    if (row != m_lastRow) {
        return false;
    }
    if (!m_lastCellStartsKnown) {
        FindLastCellStarts();
    }
    std::vector<std::size_t>& starts = m_lastCellStarts;
    const auto c = static_cast<std::size_t>(col);
    const std::size_t oldSize = starts[c + 1] - starts[c];
    const std::size_t newSize = LengthSize(text.size()) + text.size();
    const std::size_t recordSize = starts.back();
    if (m_lastRecordOffset + recordSize - oldSize + newSize > ChunkSize) {
        return false;
    }
    char* record = m_chunks.back().get() + m_lastRecordOffset;
    const std::size_t later = recordSize - starts[c + 1];
    if (later == starts.size() - 2 - c) {
        // The cells after it are all still empty, as while a row is filled from left to right:
        // their lengths of 0 are written afresh rather than moved.
        for (std::size_t k = 0; k < later; ++k) {
            record[starts[c] + newSize + k] = '\0';
        }
    } else {
        std::memmove(record + starts[c] + newSize, record + starts[c + 1], later);
    }
    char* textStart = WriteLength(record + starts[c], text.size());
    if (!text.empty()) {  // an empty view may hold no pointer at all
        std::memcpy(textStart, text.data(), text.size());
    }
    for (std::size_t k = c + 1; k < starts.size(); ++k) {
        starts[k] = starts[k] - oldSize + newSize;
    }
    m_lastChunkUsed = m_lastRecordOffset + starts.back();
    m_usedBytes = m_usedBytes - oldSize + newSize;
    m_liveBytes = m_liveBytes - oldSize + newSize;
    return true;
}

void TStringGridCells::SetCell(int col, int row, std::string_view text) {
    if (col < 0 || col >= m_colCount || row < 0) {
        return;
    }
    // A grid filled row by row only ever edits the last record, where it lies.
    if (EditLastRecord(row, col, text)) {
        NotifyChanged(row);
        return;
    }
    const auto at = static_cast<std::size_t>(row);
    if (at >= m_rows.size()) {
        if (text.empty()) {
            return;
        }
        if (at == m_rows.size() && StartRecord(col, text)) {
            m_rows.push_back(static_cast<RecordPlace>(((m_chunks.size() - 1) << ChunkBits) |
                                                      m_lastRecordOffset));
            m_lastRow = row;
            NotifyChanged(row);
            return;
        }
        m_rows.resize(at + 1, NoRecord);
    }
    RecordPlace& place = m_rows[at];
    if (place != NoRecord) {
        // A text of the same length as the one it replaces (the same search again) goes in its
        // place.
        const std::string_view old = CellInRecord(RecordStart(place), col);
        if (old.size() == text.size()) {
            if (!text.empty()) {
                std::memcpy(const_cast<char*>(old.data()), text.data(), text.size());
            }
            NotifyChanged(row);
            return;
        }
    }
    m_scratch.clear();
    for (int c = 0; c < m_colCount; ++c) {
        const std::string_view cell = c == col ? text : CellView(c, row);
        AppendLength(m_scratch, cell.size());
        m_scratch.append(cell);
    }
    if (place == NoRecord) {
        place = Store(row, m_scratch);
    } else if (place & LargeRecord) {
        m_large[place & ~LargeRecord] = m_scratch;
    } else {
        const char* start = RecordStart(place);
        const std::string_view last = CellInRecord(start, m_colCount - 1);
        const auto oldSize = static_cast<std::size_t>(last.data() + last.size() - start);
        if (m_scratch.size() <= oldSize) {
            std::memcpy(const_cast<char*>(start), m_scratch.data(), m_scratch.size());
            m_liveBytes -= oldSize - m_scratch.size();
            if (row == m_lastRow) {
                m_lastRow = -1;  // its record no longer reaches the end of the chunk
            }
        } else {
            m_liveBytes -= oldSize;
            place = Store(row, m_scratch);
        }
    }
    // Rewritten rows leave their old records behind; once those outweigh the rest, pack.
    if (m_usedBytes - m_liveBytes > std::max(m_liveBytes, ChunkSize)) {
        Pack();
    }
    NotifyChanged(row);
}

void TStringGridCells::SetRowCells(int row, std::span<const std::string_view> texts) {
    // A grid filled row by row gets each row as the record after the last one, written in one go.
    if (row >= 0 && static_cast<std::size_t>(row) == m_rows.size() &&
        texts.size() == static_cast<std::size_t>(m_colCount)) {
        std::size_t size = 0;
        for (const std::string_view text : texts) {
            size += LengthSize(text.size()) + text.size();
        }
        if (size <= MaxChunkedRecord && MakeRoom(size)) {
            char* at = m_chunks.back().get() + m_lastChunkUsed;
            for (const std::string_view text : texts) {
                at = WriteLength(at, text.size());
                CopyText(at, text);
                at += text.size();
            }
            m_rows.push_back(
                static_cast<RecordPlace>(((m_chunks.size() - 1) << ChunkBits) | m_lastChunkUsed));
            m_lastRow = row;
            m_lastRecordOffset = m_lastChunkUsed;
            m_lastCellStartsKnown = false;
            m_lastChunkUsed += size;
            m_usedBytes += size;
            m_liveBytes += size;
            if (row < m_rowCount) {
                NotifyChanged(row);
            }
            return;
        }
    }
    const auto columns = std::min(texts.size(), static_cast<std::size_t>(m_colCount));
    for (std::size_t col = 0; col < columns; ++col) {
        SetCell(static_cast<int>(col), row, texts[col]);
    }
}

bool TStringGridCells::StartRecord(int col, std::string_view text) {
    // Every other cell is empty: one length byte of 0 each.
    const auto c = static_cast<std::size_t>(col);
    const auto columns = static_cast<std::size_t>(m_colCount);
    const std::size_t cellSize = LengthSize(text.size()) + text.size();
    const std::size_t size = columns - 1 + cellSize;
    if (m_chunks.empty() || m_lastChunkUsed + size > ChunkSize) {
        return false;
    }
    char* record = m_chunks.back().get() + m_lastChunkUsed;
    std::memset(record, 0, c);
    std::memcpy(WriteLength(record + c, text.size()), text.data(), text.size());
    std::memset(record + c + cellSize, 0, columns - 1 - c);
    m_lastCellStarts.resize(columns + 1);
    for (std::size_t k = 0; k <= columns; ++k) {
        m_lastCellStarts[k] = k <= c ? k : k - 1 + cellSize;
    }
    m_lastCellStartsKnown = true;
    m_lastRecordOffset = m_lastChunkUsed;
    m_lastChunkUsed += size;
    m_usedBytes += size;
    m_liveBytes += size;
    return true;
}

void TStringGridCells::NotifyChanged(int row) {
    if (row >= m_rowCount) {
        return;
    }
    // One notice for all the rows written before the event loop runs again, not one per cell: a
    // search writing over a full grid would otherwise spend most of its time telling the view.
    m_changedFirst = std::min(m_changedFirst, row);
    m_changedLast = std::max(m_changedLast, row);
    if (!m_changePending) {
        m_changePending = true;
        QMetaObject::invokeMethod(
            this, [this] { FlushChanges(); }, Qt::QueuedConnection);
    }
}

void TStringGridCells::FlushChanges() {
    const int first = m_changedFirst;
    const int last = std::min(m_changedLast, m_rowCount - 1);
    m_changePending = false;
    m_changedFirst = std::numeric_limits<int>::max();
    m_changedLast = -1;
    if (first <= last) {
        emit dataChanged(index(first, 0), index(last, m_colCount - 1), {Qt::DisplayRole});
    }
}

void TStringGridCells::Pack() {
    const std::vector<std::unique_ptr<char[]>> oldChunks = std::move(m_chunks);
    const std::vector<std::string> oldLarge = std::move(m_large);
    DropRecords();
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        RecordPlace& place = m_rows[row];
        if (place == NoRecord) {
            continue;
        }
        const char* start = (place & LargeRecord)
                                ? oldLarge[place & ~LargeRecord].data()
                                : oldChunks[place >> ChunkBits].get() + (place & (ChunkSize - 1));
        const std::string_view last = CellInRecord(start, m_colCount - 1);
        place = Store(static_cast<int>(row),
                      {start, static_cast<std::size_t>(last.data() + last.size() - start)});
    }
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

// The rows are set once they have all been written, at the end of a search or when the grid is
// emptied: a selection made on the rows before would lie over other rows now, and be copied.
void TStringGrid::SetRowCount(int rows) {
    m_cells->SetRowCount(rows);
    if (QItemSelectionModel* selection = selectionModel()) {
        selection->clearSelection();
    }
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

// Calls visit(row) for every selected row shown, top to bottom, once each, until it returns
// false. The rows come from the selection's ranges, not from its cells one by one: a whole grid
// selected is one range, however many rows it has.
template <class Visit>
void TStringGrid::ForSelectedRows(Visit visit) const {
    std::vector<std::pair<int, int>> spans;
    if (const QItemSelectionModel* selection = selectionModel()) {
        for (const QItemSelectionRange& range : selection->selection()) {
            spans.emplace_back(range.top(), range.bottom());
        }
    }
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

bool TStringGrid::RowHasText(int row) const {
    for (int col = 0; col < ColCount(); ++col) {
        if (!m_cells->Cell(col, row).empty()) {
            return true;
        }
    }
    return false;
}

QString TStringGrid::SelectedRowsText() const {
    QString text;
    ForSelectedRows([&](int row) {
        if (RowHasText(row)) {
            QStringList cells;
            for (int col = 0; col < ColCount(); ++col) {
                cells << ToQString(Cells(col, row));
            }
            text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
        }
        return true;
    });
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

// Ctrl+Home and Ctrl+End move to the first and last row and select it, as in any grid (and with
// Shift select up to it); Qt's own list views only move the current cell there, leaving the
// selection, and so what Ctrl+C copies, out of sight.
QItemSelectionModel::SelectionFlags TStringGrid::selectionCommand(const QModelIndex& index,
                                                                  const QEvent* event) const {
    if (event && event->type() == QEvent::KeyPress && selectionMode() == ExtendedSelection) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Home || key->key() == Qt::Key_End) &&
            (key->modifiers() & Qt::ControlModifier)) {
            const QItemSelectionModel::SelectionFlags rows = selectionBehavior() == SelectRows
                                                                 ? QItemSelectionModel::Rows
                                                                 : QItemSelectionModel::NoUpdate;
            return ((key->modifiers() & Qt::ShiftModifier) ? QItemSelectionModel::SelectCurrent
                                                           : QItemSelectionModel::ClearAndSelect) |
                   rows;
        }
    }
    return TControlBase<QTableView>::selectionCommand(index, event);
}

void TStringGrid::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copy = menu->addAction(QStringLiteral("コピー"), this, &TStringGrid::CopySelection);
    copy->setShortcut(QKeySequence::Copy);
    bool anyText = false;
    ForSelectedRows([&](int row) { return !(anyText = RowHasText(row)); });
    copy->setEnabled(anyText);
    QAction* all = menu->addAction(QStringLiteral("すべて選択"), this, &TStringGrid::SelectAllRows);
    all->setShortcut(QKeySequence::SelectAll);
    menu->popup(event->globalPos());
    event->accept();
}
