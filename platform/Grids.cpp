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

const std::string NoText;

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
    m_cells.clear();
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

const std::string& TStringGridCells::Cell(int col, int row) const {
    if (col < 0 || col >= m_colCount || row < 0) {
        return NoText;
    }
    const std::size_t at = CellIndex(col, row);
    return at < m_cells.size() ? m_cells[at] : NoText;
}

void TStringGridCells::SetCell(int col, int row, std::string text) {
    if (col < 0 || col >= m_colCount || row < 0) {
        return;
    }
    const std::size_t at = CellIndex(col, row);
    if (at >= m_cells.size()) {
        if (text.empty()) {
            return;
        }
        // Whole rows at a time; the vector's own growth keeps filling row after row cheap.
        m_cells.resize(CellIndex(0, row + 1));
    }
    m_cells[at] = std::move(text);
    if (row < m_rowCount) {
        const QModelIndex cell = index(row, col);
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    }
}

std::size_t TStringGridCells::CellIndex(int col, int row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(m_colCount) +
           static_cast<std::size_t>(col);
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
    return ToQString(Cell(index.column(), index.row()));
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
