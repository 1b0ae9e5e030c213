// The system's headers first, as the backend has them (see SystemApi.h).
#include "platform/win32/SystemApi.h"

#include "platform/Grids.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/Dpi.h"
#include "platform/win32/Peers.h"
#include "text/WideText.h"

// The grid as a virtual report list view: the rows stay in the grid's own store and the list
// view asks for them only as it shows them, so 28,944 rows (or millions) appear at once. It is
// owner-drawn, so the rows have the grid's height and the cells its lines and text inset.

namespace {

constexpr int GridLineWidth = 1;
constexpr int TextInset = 2;
constexpr UINT CopyCommand = 1;
constexpr UINT SelectAllCommand = 2;

class GridPeer : public ControlPeer {
public:
    explicit GridPeer(TControl* control) : ControlPeer(control, PeerKind::Grid) {}

    int rowHeight = 24;  // with the line below it
    bool lines = true;
    bool invalidated = false;  // a repaint is on its way already
    std::wstring cellText;     // the text handed to the list view last
    int tipRow = -1;           // the row whose tip shows, or would show, under the pointer
    std::wstring tipText;      // the tip handed to the tooltip last
};

GridPeer& PeerOfGrid(const TStringGrid* grid) {
    return static_cast<GridPeer&>(PeerOf(grid));
}

TStringGrid* GridOfWindow(HWND window) {
    TControl* control = ControlOfWindow(window);
    return control && PeerOf(control).kind == PeerKind::Grid ? static_cast<TStringGrid*>(control)
                                                             : nullptr;
}

int ColumnsShown(HWND list) {
    const HWND header = ListView_GetHeader(list);
    return header ? Header_GetItemCount(header) : 0;
}

// The list view's columns, as many as the grid has.
void SyncColumns(TStringGrid* grid) {
    const HWND list = WindowOf(grid);
    int shown = ColumnsShown(list);
    while (shown < grid->ColCount()) {
        LVCOLUMNW column{};
        column.mask = LVCF_WIDTH;
        column.cx = Scaled(64) + GridLineWidth;
        ListView_InsertColumn(list, shown, &column);
        ++shown;
    }
    while (shown > grid->ColCount()) {
        ListView_DeleteColumn(list, --shown);
    }
}

// The list view asks its parent for the rows' height when its font is set: setting it again
// asks anew.
void RemeasureRows(HWND list) {
    const auto font = static_cast<WPARAM>(::SendMessageW(list, WM_GETFONT, 0, 0));
    ::SendMessageW(list, WM_SETFONT, font, TRUE);
    // Some list views only measure on a change of size.
    RECT bounds{};
    ::GetWindowRect(list, &bounds);
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    ::SetWindowPos(list, nullptr, 0, 0, width, height + 1,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(list, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void DrawRow(TStringGrid* grid, const DRAWITEMSTRUCT& item) {
    const GridPeer& peer = PeerOfGrid(grid);
    const HWND list = peer.window;
    const int row = static_cast<int>(item.itemID);
    const bool selected = (ListView_GetItemState(list, row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
    const HDC dc = item.hDC;
    const RECT& area = item.rcItem;
    ::FillRect(dc, &area, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const HGDIOBJ oldFont = ::SelectObject(dc, peer.font);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, selected ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : peer.textColor);
    const HPEN pen = ::CreatePen(PS_SOLID, GridLineWidth, ::GetSysColor(COLOR_BTNSHADOW));
    const HGDIOBJ oldPen = ::SelectObject(dc, pen);
    int left = area.left;
    for (int col = 0; col < grid->ColCount(); ++col) {
        const int width = ListView_GetColumnWidth(list, col);
        const RECT cell{left, area.top, left + width - GridLineWidth, area.bottom - GridLineWidth};
        const std::wstring text = WideFromCp932(grid->CellView(col, row));
        RECT textArea{cell.left + Scaled(TextInset), cell.top + Scaled(TextInset), cell.right,
                      cell.bottom};
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textArea,
                    DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
        if (peer.lines) {
            ::MoveToEx(dc, cell.right, area.top, nullptr);
            ::LineTo(dc, cell.right, area.bottom);
        }
        left += width;
    }
    if (peer.lines) {
        ::MoveToEx(dc, area.left, area.bottom - GridLineWidth, nullptr);
        ::LineTo(dc, left, area.bottom - GridLineWidth);
    }
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
    ::SelectObject(dc, oldFont);
    if ((item.itemState & ODS_FOCUS) && ::GetFocus() == list) {
        RECT focus{area.left, area.top, left - GridLineWidth, area.bottom - GridLineWidth};
        ::DrawFocusRect(dc, &focus);
    }
}

// The row under the pointer, or -1.
int RowUnderPointer(HWND list) {
    LVHITTESTINFO hit{};
    ::GetCursorPos(&hit.pt);
    ::ScreenToClient(list, &hit.pt);
    return ListView_HitTest(list, &hit);
}

// The row's tip (its unshown texts, the written names) shows over it as the pointer rests there.
void AddRowTips(TStringGrid* grid) {
    TForm* form = grid->Parent();
    if (!form) {
        return;
    }
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V1_SIZE;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = form->Peer().window;
    tool.uId = reinterpret_cast<UINT_PTR>(WindowOf(grid));
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    ::SendMessageW(TooltipOf(form), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void PutOnClipboard(HWND owner, const std::wstring& text) {
    if (!::OpenClipboard(owner)) {
        return;
    }
    ::EmptyClipboard();
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* at = ::GlobalLock(memory)) {
            std::memcpy(at, text.c_str(), bytes);
            ::GlobalUnlock(memory);
            if (!::SetClipboardData(CF_UNICODETEXT, memory)) {
                ::GlobalFree(memory);
            }
        } else {
            ::GlobalFree(memory);
        }
    }
    ::CloseClipboard();
}

void ShowContextMenu(TStringGrid* grid, LPARAM at) {
    const HWND list = WindowOf(grid);
    POINT point{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    if (at == -1) {
        // From the keyboard: at the grid's top left corner.
        point = POINT{0, 0};
        ::ClientToScreen(list, &point);
    }
    const HMENU menu = ::CreatePopupMenu();
    ::AppendMenuW(menu, MF_STRING | (grid->SelectionHasText() ? 0 : MF_GRAYED), CopyCommand,
                  L"コピー(&C)\tCtrl+C");
    ::AppendMenuW(menu, MF_STRING, SelectAllCommand, L"すべて選択(&A)\tCtrl+A");
    const UINT chosen = static_cast<UINT>(::TrackPopupMenu(
        menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, point.x, point.y, 0, list, nullptr));
    ::DestroyMenu(menu);
    if (chosen == CopyCommand) {
        grid->CopySelection();
    } else if (chosen == SelectAllCommand) {
        grid->SelectAllRows();
    }
}

}  // namespace

TStringGrid::TStringGrid(TForm* parent) : TControl(parent, MakePeer<GridPeer>(this)), m_rows(5) {
    // No column headers (the window's labels are the headings), rows drawn by the grid, the
    // texts asked for only as rows are shown; the selection stays shown without the focus.
    const HWND list =
        MakeControlWindow(this, parent, WC_LISTVIEWW,
                          WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_OWNERDRAWFIXED |
                              LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS,
                          WS_EX_CLIENTEDGE);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    SyncColumns(this);
    ListView_SetItemCountEx(list, m_rowCount, 0);
    AddRowTips(this);
    SetTabStop(true);
}

void TStringGrid::ShowRowCount(int rows) {
    const HWND list = WindowOf(this);
    SyncColumns(this);
    // A new set of rows: a selection made on the rows before would lie over other rows now.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    ListView_SetItemCountEx(list, rows, 0);
    ::InvalidateRect(list, nullptr, TRUE);
}

void TStringGrid::RowsWritten(int, int) {
    // One repaint for all the rows written before the window paints again: a search writes
    // thousands of rows without the window painting in between.
    GridPeer& peer = PeerOfGrid(this);
    if (!peer.invalidated) {
        peer.invalidated = true;
        ::InvalidateRect(peer.window, nullptr, FALSE);
    }
}

std::vector<std::pair<int, int>> TStringGrid::SelectedRanges() const {
    std::vector<std::pair<int, int>> ranges;
    const HWND list = WindowOf(this);
    for (int row = ListView_GetNextItem(list, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(list, row, LVNI_SELECTED)) {
        if (!ranges.empty() && ranges.back().second == row - 1) {
            ranges.back().second = row;
        } else {
            ranges.emplace_back(row, row);
        }
    }
    return ranges;
}

void TStringGrid::SetColumnTitles(std::vector<std::string> titles) {
    m_columnTitles = std::move(titles);
    // The grid shows no header row; the titles name the columns for assistive technology.
    const HWND list = WindowOf(this);
    for (int col = 0; col < ColumnsShown(list); ++col) {
        std::wstring title = static_cast<std::size_t>(col) < m_columnTitles.size()
                                 ? WideFromCp932(m_columnTitles[static_cast<std::size_t>(col)])
                                 : std::wstring();
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT;
        column.pszText = title.data();
        ListView_SetColumn(list, col, &column);
    }
}

void TStringGrid::SetDefaultRowHeight(int height) {
    PeerOfGrid(this).rowHeight = Scaled(height) + GridLineWidth;
    RemeasureRows(WindowOf(this));
}

int TStringGrid::DefaultRowHeight() const {
    return Unscaled(PeerOfGrid(this).rowHeight - GridLineWidth);
}

void TStringGrid::SetColWidths(int col, int width) {
    if (col >= 0 && col < ColCount()) {
        ListView_SetColumnWidth(WindowOf(this), col, Scaled(width) + GridLineWidth);
    }
}

int TStringGrid::ColWidths(int col) const {
    return Unscaled(ListView_GetColumnWidth(WindowOf(this), col) - GridLineWidth);
}

void TStringGrid::SetOptions(int options) {
    const HWND list = WindowOf(this);
    PeerOfGrid(this).lines = (options & (goVertLine | goHorzLine)) != 0;
    LONG style = ::GetWindowLongW(list, GWL_STYLE);
    style = (options & goRangeSelect) ? (style & ~LVS_SINGLESEL) : (style | LVS_SINGLESEL);
    ::SetWindowLongW(list, GWL_STYLE, style);
    const DWORD fullRow = (options & goRowSelect) ? LVS_EX_FULLROWSELECT : 0;
    ListView_SetExtendedListViewStyleEx(list, LVS_EX_FULLROWSELECT, fullRow);
    ::InvalidateRect(list, nullptr, TRUE);
}

void TStringGrid::SetScrollBars(TScrollStyle style) {
    // The columns fit the grid's width, so the list view shows a vertical scroll bar alone, and
    // only when there are more rows than room.
    LONG windowStyle = ::GetWindowLongW(WindowOf(this), GWL_STYLE);
    windowStyle = style == ssNone ? (windowStyle | LVS_NOSCROLL) : (windowStyle & ~LVS_NOSCROLL);
    ::SetWindowLongW(WindowOf(this), GWL_STYLE, windowStyle);
}

void TStringGrid::CopySelection() {
    const std::string text = SelectedRowsText();
    if (text.empty()) {
        return;
    }
    // Lines end in CR LF on the Windows clipboard.
    std::wstring wide;
    for (const wchar_t c : WideFromCp932(text)) {
        if (c == L'\n') {
            wide += L'\r';
        }
        wide += c;
    }
    PutOnClipboard(WindowOf(this), wide);
}

void TStringGrid::SelectAllRows() {
    ListView_SetItemState(WindowOf(this), -1, LVIS_SELECTED, LVIS_SELECTED);
}

bool HandleGridParentMessage(HWND form, UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_MEASUREITEM: {
            auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            if (measure->CtlType != ODT_LISTVIEW) {
                return false;
            }
            if (TStringGrid* grid =
                    GridOfWindow(::GetDlgItem(form, static_cast<int>(measure->CtlID)))) {
                measure->itemHeight = static_cast<UINT>(PeerOfGrid(grid).rowHeight);
                result = TRUE;
                return true;
            }
            return false;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (item->CtlType != ODT_LISTVIEW) {
                return false;
            }
            if (TStringGrid* grid = GridOfWindow(item->hwndItem)) {
                PeerOfGrid(grid).invalidated = false;
                DrawRow(grid, *item);
                result = TRUE;
                return true;
            }
            return false;
        }
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header->code == TTN_GETDISPINFOW) {
                // The tip of the row under the pointer; nothing shows over a row without one.
                TStringGrid* grid = GridOfWindow(reinterpret_cast<HWND>(header->idFrom));
                if (!grid) {
                    return false;
                }
                GridPeer& peer = PeerOfGrid(grid);
                auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
                peer.tipRow = RowUnderPointer(peer.window);
                peer.tipText = peer.tipRow >= 0 && peer.tipRow < grid->RowCount()
                                   ? WideFromCp932(grid->RowTip(peer.tipRow))
                                   : std::wstring();
                info->lpszText = peer.tipText.data();
                result = 0;
                return true;
            }
            TStringGrid* grid = GridOfWindow(header->hwndFrom);
            if (!grid || header->code != LVN_GETDISPINFOW) {
                return false;
            }
            // The texts for whoever reads the list view (a screen reader, a tooltip).
            auto* info = reinterpret_cast<NMLVDISPINFOW*>(lParam);
            if (info->item.mask & LVIF_TEXT) {
                GridPeer& peer = PeerOfGrid(grid);
                peer.cellText =
                    WideFromCp932(grid->CellView(info->item.iSubItem, info->item.iItem));
                info->item.pszText = peer.cellText.data();
            }
            result = 0;
            return true;
        }
        default:
            return false;
    }
}

bool HandleGridMessage(TStringGrid* grid, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT& result) {
    switch (message) {
        case WM_KEYDOWN: {
            const bool control = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
            if (control && wParam == 'C') {
                grid->CopySelection();
                result = 0;
                return true;
            }
            if (control && wParam == 'A') {
                grid->SelectAllRows();
                result = 0;
                return true;
            }
            return false;
        }
        case WM_MOUSEMOVE: {
            // On to another row: the tip of the row before goes, and the new row's comes as the
            // pointer rests.
            GridPeer& peer = PeerOfGrid(grid);
            if (grid->Parent() && RowUnderPointer(peer.window) != peer.tipRow) {
                peer.tipRow = -1;
                ::SendMessageW(TooltipOf(grid->Parent()), TTM_POP, 0, 0);
            }
            return false;
        }
        case WM_CHAR:
            // No search by typing: the grid's keys are for moving and selecting only.
            result = 0;
            return true;
        case WM_CONTEXTMENU:
            ShowContextMenu(grid, lParam);
            result = 0;
            return true;
        default:
            (void)wParam;
            return false;
    }
}
