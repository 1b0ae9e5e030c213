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

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/qt/QtText.h"
#include "platform/qt/Widgets.h"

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

// Rows a header must have had before it is renewed when most of them go.
constexpr int RenewedHeaderRows = 1 << 16;

GridWidget* Grid(const TStringGrid* grid) {
    return static_cast<GridWidget*>(WidgetOf(grid));
}

}  // namespace

GridModel::GridModel(TStringGrid* grid, QObject* parent)
    : QAbstractTableModel(parent), m_grid(grid) {}

void GridModel::ShowRowCount(int rows) {
    if (m_columns != m_grid->ColCount()) {
        beginResetModel();
        m_columns = m_grid->ColCount();
        m_rows = rows;
        endResetModel();
        return;
    }
    if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    } else if (rows < m_rows) {
        beginRemoveRows({}, rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    }
    // The rows kept may hold other texts now; the view repaints what it shows of them.
    m_changePending = false;
    m_changedFirst = std::numeric_limits<int>::max();
    m_changedLast = -1;
    emit dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1), {Qt::DisplayRole});
}

void GridModel::RowsWritten(int first, int last) {
    // One notice for all the rows written before the event loop runs again, not one per cell: a
    // search writing over a full grid would otherwise spend most of its time telling the view.
    m_changedFirst = std::min(m_changedFirst, first);
    m_changedLast = std::max(m_changedLast, last);
    if (!m_changePending) {
        m_changePending = true;
        QMetaObject::invokeMethod(
            this, [this] { FlushChanges(); }, Qt::QueuedConnection);
    }
}

void GridModel::FlushChanges() {
    if (!m_changePending) {
        return;
    }
    const int first = m_changedFirst;
    const int last = std::min(m_changedLast, m_rows - 1);
    m_changePending = false;
    m_changedFirst = std::numeric_limits<int>::max();
    m_changedLast = -1;
    if (first <= last) {
        emit dataChanged(index(first, 0), index(last, m_columns - 1), {Qt::DisplayRole});
    }
}

void GridModel::TitlesChanged() {
    emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
}

int GridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole) {
        // Every cell of a row carries the row's tip: the tooltip wherever the mouse rests on it,
        // and the description a screen reader gives with whichever cell it reads.
        const std::string tip = m_grid->RowTip(index.row());
        return tip.empty() ? QVariant() : QVariant(ToQString(tip));
    }
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) {
        return {};
    }
    return ToQString(m_grid->CellView(index.column(), index.row()));
}

// The headings over the grid are labels of the window; a screen reader gets them as the columns'
// headers, which the grid never shows.
QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    const std::vector<std::string>& titles = m_grid->ColumnTitles();
    if (orientation == Qt::Horizontal && section >= 0 &&
        static_cast<std::size_t>(section) < titles.size() &&
        (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)) {
        return ToQString(titles[static_cast<std::size_t>(section)]);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

GridWidget::GridWidget(TStringGrid* grid, QWidget* parent)
    : QTableView(parent), m_grid(grid), m_model(new GridModel(grid, this)) {
    setModel(m_model);
    setItemDelegate(new CellDelegate(this));
    // A sunken two-pixel border inside the grid's bounds, the cells right inside it.
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setVerticalScrollBar(new GridScrollBar(Qt::Vertical, this));
    horizontalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(1);
    SetUpRowHeader(verticalHeader());
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setCornerButtonEnabled(false);
    // Tab belongs to the window's focus order, never to moving between cells.
    setTabKeyNavigation(false);
}

void GridWidget::SetUpRowHeader(QHeaderView* header) {
    header->hide();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setMinimumSectionSize(1);
}

void GridWidget::RenewRowHeader() {
    // Qt's header keeps an entry for every row it ever had (8 bytes each), and keeps their room
    // when rows go: after millions of rows, only a new header gives that memory back.
    const int rowHeight = verticalHeader()->defaultSectionSize();
    auto* header = new QHeaderView(Qt::Vertical, this);
    SetUpRowHeader(header);
    header->setDefaultSectionSize(rowHeight);
    setVerticalHeader(header);
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

void GridWidget::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        m_grid->CopySelection();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Ctrl+Home and Ctrl+End move to the first and last row and select it, as in any grid (and with
// Shift select up to it); Qt's own list views only move the current cell there, leaving the
// selection, and so what Ctrl+C copies, out of sight.
QItemSelectionModel::SelectionFlags GridWidget::selectionCommand(const QModelIndex& index,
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
    return QTableView::selectionCommand(index, event);
}

void GridWidget::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    TStringGrid* grid = m_grid;
    QAction* copy =
        menu->addAction(QStringLiteral("コピー"), this, [grid] { grid->CopySelection(); });
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(m_grid->SelectionHasText());
    QAction* all =
        menu->addAction(QStringLiteral("すべて選択"), this, [grid] { grid->SelectAllRows(); });
    all->setShortcut(QKeySequence::SelectAll);
    menu->popup(event->globalPos());
    event->accept();
}

TStringGrid::TStringGrid(TForm* parent)
    : TControl(parent, MakePeer<ControlPeer>(new GridWidget(this, ParentWidget(parent)))),
      m_rows(5) {
    SetTabStop(true);
    ShowRowCount(m_rowCount);
}

// The rows are set once they have all been written, at the end of a search or when the grid is
// emptied: a selection made on the rows before would lie over other rows now, and be copied.
void TStringGrid::ShowRowCount(int rows) {
    GridWidget* grid = Grid(this);
    const int before = grid->Model()->rowCount();
    grid->Model()->ShowRowCount(rows);
    if (before >= RenewedHeaderRows && rows < before / 4) {
        grid->RenewRowHeader();
    }
    if (QItemSelectionModel* selection = grid->selectionModel()) {
        selection->clearSelection();
    }
}

void TStringGrid::RowsWritten(int first, int last) {
    Grid(this)->Model()->RowsWritten(first, last);
}

std::vector<std::pair<int, int>> TStringGrid::SelectedRanges() const {
    std::vector<std::pair<int, int>> ranges;
    if (const QItemSelectionModel* selection = Grid(this)->selectionModel()) {
        for (const QItemSelectionRange& range : selection->selection()) {
            ranges.emplace_back(range.top(), range.bottom());
        }
    }
    return ranges;
}

void TStringGrid::SetColumnTitles(std::vector<std::string> titles) {
    m_columnTitles = std::move(titles);
    Grid(this)->Model()->TitlesChanged();
}

// A row or column takes its own size plus the grid line after it, so the cells keep the sizes the
// window asks for and the lines fall between them.
void TStringGrid::SetDefaultRowHeight(int height) {
    Grid(this)->verticalHeader()->setDefaultSectionSize(height + GridLineWidth);
}

int TStringGrid::DefaultRowHeight() const {
    return Grid(this)->verticalHeader()->defaultSectionSize() - GridLineWidth;
}

void TStringGrid::SetColWidths(int col, int width) {
    Grid(this)->setColumnWidth(col, width + GridLineWidth);
}

int TStringGrid::ColWidths(int col) const {
    return Grid(this)->columnWidth(col) - GridLineWidth;
}

void TStringGrid::SetOptions(int options) {
    GridWidget* grid = Grid(this);
    grid->setShowGrid((options & (goVertLine | goHorzLine)) != 0);
    grid->setSelectionBehavior((options & goRowSelect) ? QAbstractItemView::SelectRows
                                                       : QAbstractItemView::SelectItems);
    grid->setSelectionMode((options & goRangeSelect) ? QAbstractItemView::ExtendedSelection
                                                     : QAbstractItemView::SingleSelection);
}

void TStringGrid::SetScrollBars(TScrollStyle style) {
    GridWidget* grid = Grid(this);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(style == ssVertical ? Qt::ScrollBarAsNeeded
                                                         : Qt::ScrollBarAlwaysOff);
}

// Copying rows out of the grid: Ctrl+C and the context menu, for spreadsheets and transfer forms.
void TStringGrid::CopySelection() {
    const std::string text = SelectedRowsText();
    if (!text.empty()) {
        QGuiApplication::clipboard()->setText(ToQString(text));
    }
}

void TStringGrid::SelectAllRows() {
    Grid(this)->selectAll();
}
