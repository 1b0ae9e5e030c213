// The system's headers first, as the backend has them (see SystemApi.h).
#include "platform/win32/SystemApi.h"

#include "platform/Controls.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "platform/Colors.h"
#include "platform/win32/Dpi.h"
#include "platform/win32/Peers.h"
#include "text/Cp932.h"
#include "text/WideText.h"

// The controls as the system's own windows: labels are STATIC windows, edit boxes EDIT (their own
// rules in EditBoxes.cpp), buttons BUTTON, and the shapes a small window class of ours. Being
// real windows, they are what a screen reader on Windows reads without help.

namespace {

// RegisterShapeClass registers this name and the TShape constructor creates its window by it, so
// both must use the same string.
const wchar_t* const ShapeClassName = L"MitsuketarouShape";

// A label: its own bounds, which it grows beyond when its caption needs more room.
class LabelPeer : public ControlPeer {
public:
    explicit LabelPeer(TControl* control) : ControlPeer(control, PeerKind::Label) {}

    // The bounds asked for, in screen pixels, never the grown ones. FitToCaption starts from them
    // each time, so growth for one caption does not add to that of the next.
    RECT bounds{};
    TAlignment alignment = taLeftJustify;
    bool autoSize = false;
    bool pressed = false;
    HFONT designFont = nullptr;  // the font asked for; a caption too wide for its room is smaller
    // The first and last pixel columns the label may cover, both inclusive. The defaults amount to
    // no limit until SetRoom is called.
    int roomLeft = -32768;
    int roomRight = 32767;
};

class ShapePeer : public ControlPeer {
public:
    explicit ShapePeer(TControl* control) : ControlPeer(control, PeerKind::Shape) {}

    // Already a COLORREF. ShapeWindowProc reads it at each paint, so a new value needs the window
    // invalidated to show.
    COLORREF brush = ::GetSysColor(COLOR_BTNFACE);
};

class ButtonPeer : public ControlPeer {
public:
    explicit ButtonPeer(TControl* control) : ControlPeer(control, PeerKind::Button) {}
};

int TextWidth(HWND window, HFONT font, const std::wstring& text) {
    const HDC dc = ::GetDC(window);
    // A device context comes with its own default font, so the label's font has to be selected for
    // the measurement to be true, and the old one put back before the release.
    const HGDIOBJ old = ::SelectObject(dc, font);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(window, dc);
    return size.cx;
}

// The font's character height in pixels, and its line's height.
int FontPixels(HFONT font) {
    LOGFONTW logical{};
    ::GetObjectW(font, sizeof logical, &logical);
    // A negative lfHeight gives the character height and a positive one the cell height. Only the
    // size matters here, so -16 comes out as 16.
    return logical.lfHeight < 0 ? -logical.lfHeight : logical.lfHeight;
}

int LineHeight(HWND window, HFONT font) {
    const HDC dc = ::GetDC(window);
    const HGDIOBJ old = ::SelectObject(dc, font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, old);
    ::ReleaseDC(window, dc);
    return metrics.tmHeight;
}

// font, pixels (of the screen) high; made once for each face and height, kept for the program's
// life.
HFONT FontOfHeight(HFONT font, int pixels) {
    // The handles are shared by every label that asks for the same face and height, so a caller
    // must not delete one.
    static std::map<std::pair<std::wstring, int>, HFONT> fonts;
    LOGFONTW logical{};
    ::GetObjectW(font, sizeof logical, &logical);
    const auto key = std::make_pair(std::wstring(logical.lfFaceName), pixels);
    if (const auto found = fonts.find(key); found != fonts.end()) {
        return found->second;
    }
    // Negative, to ask for a character height, the measure FontPixels reads back.
    logical.lfHeight = -pixels;
    const HFONT made = ::CreateFontIndirectW(&logical);
    fonts.emplace(key, made);
    return made;
}

// The label at its own bounds, or wider where its caption needs it, away from the edge its
// alignment keeps; in a smaller font where its room is too narrow for it.
void FitToCaption(const TLabel* label) {
    auto& peer = As<LabelPeer>(label);
    // A label fitted before SetFont was called takes the font it has now as the one asked for.
    if (!peer.designFont) {
        peer.designFont = peer.font;
    }
    const std::wstring text = WindowText(peer.window);
    const RECT& bounds = peer.bounds;
    const int ownWidth = bounds.right - bounds.left;
    HFONT used = peer.designFont;
    int left = bounds.left;
    int width = ownWidth;
    // Tries the font asked for, then one pixel smaller each turn. Take a left-aligned label at 100
    // to 200 with room up to column 219: a caption 130 wide at 16 pixels would end at 229, so 15
    // is tried; if it is 120 wide there, it ends at 219 and fits.
    for (int pixels = FontPixels(used);; --pixels) {
        const int needed = TextWidth(peer.window, used, text);
        left = bounds.left;
        // With autoSize the width follows the caption both ways; without it the label never gets
        // narrower than its own bounds.
        width = peer.autoSize ? needed : std::max(ownWidth, needed);
        const int grown = width - ownWidth;
        // Bounds of 100 to 200 and a caption 130 wide give 30 of growth. Right-justified, the left
        // edge moves to 70 and the right one stays at 200; centred, it moves to 85, so each side
        // gains 15.
        if (!peer.autoSize && peer.alignment == taRightJustify) {
            left -= grown;
        } else if (!peer.autoSize && peer.alignment == taCenter) {
            left -= grown / 2;
        }
        const bool fits = left >= peer.roomLeft && left + width - 1 <= peer.roomRight;
        // The smallest height ends the search even when the caption still does not fit; the label
        // then reaches beyond its room rather than becoming unreadable.
        if (fits || pixels <= Scaled(TLabel::MinRoomFontPixels)) {
            break;
        }
        // Derived from designFont, not from the font in use, and one below pixels because the loop
        // lowers pixels only after this.
        used = FontOfHeight(peer.designFont, pixels - 1);
    }
    // Only the font in use changes. designFont stays, so a shorter caption later gets its full
    // size back.
    if (used != peer.font) {
        peer.font = used;
        ::SendMessageW(peer.window, WM_SETFONT, reinterpret_cast<WPARAM>(used), TRUE);
    }
    const int height =
        std::max(static_cast<int>(bounds.bottom - bounds.top), LineHeight(peer.window, used));
    int top = bounds.top;
    RECT parent{};
    // A label that would pass the bottom of its parent moves up, but not above the top: at top 90
    // with height 20 in a parent 100 high, it goes to 80.
    if (const HWND owner = ::GetParent(peer.window);
        owner && ::GetClientRect(owner, &parent) && top + height > parent.bottom) {
        top = std::max(0, static_cast<int>(parent.bottom) - height);
    }
    ::SetWindowPos(peer.window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The values are alternatives within SS_TYPEMASK, not flags to combine, so SetAlignment clears
// those bits before putting one in.
DWORD AlignmentStyle(TAlignment alignment) {
    switch (alignment) {
        case taRightJustify:
            return SS_RIGHT;
        case taCenter:
            return SS_CENTER;
        case taLeftJustify:
            break;
    }
    return SS_LEFT;
}

LRESULT CALLBACK ShapeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint{};
        // BeginPaint and EndPaint must stay paired on this path: they mark the area as painted,
        // and without them Windows would keep sending WM_PAINT.
        const HDC dc = ::BeginPaint(window, &paint);
        RECT client{};
        ::GetClientRect(window, &client);
        // Stands in when no control is found for the window.
        COLORREF brushColour = ::GetSysColor(COLOR_BTNFACE);
        if (TControl* control = ControlOfWindow(window)) {
            brushColour = As<ShapePeer>(control).brush;
        }
        const HBRUSH brush = ::CreateSolidBrush(brushColour);
        const HGDIOBJ oldBrush = ::SelectObject(dc, brush);
        // Rectangle outlines with the pen and fills with the brush. The stock pen needs no
        // deletion, but the brush is ours and must be out of the device context before it is
        // deleted.
        const HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
        ::Rectangle(dc, 0, 0, client.right, client.bottom);
        ::SelectObject(dc, oldPen);
        ::SelectObject(dc, oldBrush);
        ::DeleteObject(brush);
        ::EndPaint(window, &paint);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void RegisterShapeClass() {
    // The static's initialiser runs once, so every TShape can call this; registering the same
    // class name a second time would fail.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = ShapeWindowProc;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = ShapeClassName;
        return ::RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

}  // namespace

// What every control has.

void PeerDeleter::operator()(ControlPeer* peer) const {
    delete peer;
}

void TControl::SetBounds(int left, int top, int width, int height) {
    ::SetWindowPos(WindowOf(this), nullptr, Scaled(left), Scaled(top), ScaledSpan(left, width),
                   ScaledSpan(top, height), SWP_NOZORDER | SWP_NOACTIVATE);
}

void TControl::SetVisible(bool visible) {
    ::ShowWindow(WindowOf(this), visible ? SW_SHOWNA : SW_HIDE);
}

bool TControl::Visible() const {
    // Reads the control's own style bit, so a control on a form that is hidden still counts as
    // visible if it was not hidden itself.
    return (::GetWindowLongW(WindowOf(this), GWL_STYLE) & WS_VISIBLE) != 0;
}

void TControl::SetEnabled(bool enabled) {
    ::EnableWindow(WindowOf(this), enabled);
}

bool TControl::Enabled() const {
    return ::IsWindowEnabled(WindowOf(this)) != FALSE;
}

void TControl::SetFocus() {
    FocusWindow(WindowOf(this), false);
}

// The argument is not used; what sets this apart from SetFocus is the true handed to FocusWindow.
void TControl::FocusFromKeyboard(bool) {
    FocusWindow(WindowOf(this), true);
}

void TControl::SetFont(const TFont& font, TColor color) {
    ControlPeer& peer = PeerOf(this);
    peer.font = FontFor(font);
    ::SendMessageW(peer.window, WM_SETFONT, reinterpret_cast<WPARAM>(peer.font), TRUE);
    SetFontColor(color);
    if (auto* label = dynamic_cast<TLabel*>(this)) {
        // designFont has to be replaced before the fit, or FitToCaption would go back to the font
        // set earlier.
        As<LabelPeer>(label).designFont = peer.font;
        FitToCaption(label);
    }
}

void TControl::SetFontColor(TColor color) {
    COLORREF text = ToColorRef(color);
    // A colour without a design value skips the contrast step and stays as ToColorRef gives it.
    // The background is read now, so a later change of it needs another call.
    if (const std::optional<RgbColor> design = DesignColor(color)) {
        // Readable on the window's background, a dark one (a high-contrast theme) too.
        const COLORREF back = m_parent ? m_parent->Peer().background : ::GetSysColor(COLOR_BTNFACE);
        const RgbColor readable =
            ReadableOn(*design, {GetRValue(back), GetGValue(back), GetBValue(back)});
        text = RGB(readable.red, readable.green, readable.blue);
    }
    PeerOf(this).textColor = text;
    ::InvalidateRect(WindowOf(this), nullptr, TRUE);
}

void TControl::SetHint(const std::string& hint) {
    ControlPeer& peer = PeerOf(this);
    if (!m_parent) {
        return;  // a hint shows over a form's window
    }
    const HWND tooltip = TooltipOf(m_parent);
    TTTOOLINFOW tool{};
    // The size of the first version of the structure, which every version of the control takes.
    tool.cbSize = TTTOOLINFOW_V1_SIZE;
    // TTF_IDISHWND makes uId the control's window, and TTF_SUBCLASS lets the tooltip follow the
    // mouse over it by itself. hwnd and uId together identify the tool, so the deletion below
    // finds the one an earlier call added.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = m_parent->Peer().window;
    tool.uId = reinterpret_cast<UINT_PTR>(peer.window);
    ::SendMessageW(tooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    peer.hint = WideFromCp932(hint);
    // The old tool is gone by now, so an empty hint simply removes the hint.
    if (peer.hint.empty()) {
        return;
    }
    tool.lpszText = peer.hint.data();
    ::SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TControl::SetAccessibleName(const std::string& name) {
    // Role 0 leaves the control's role alone, and Annotate skips an empty name.
    Annotate(WindowOf(this), 0, WideFromCp932(name));
}

void TControl::SetTabStop(bool tabStop) {
    m_tabStop = tabStop;
    const HWND window = WindowOf(this);
    LONG style = ::GetWindowLongW(window, GWL_STYLE);
    style = tabStop ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
    ::SetWindowLongW(window, GWL_STYLE, style);
}

// Labels.

TLabel::TLabel(TForm* parent) : TControl(parent, MakePeer<LabelPeer>(this)) {
    // SS_NOTIFY: the label takes the mouse (its click and its hover), and is the control under
    // the pointer while the pointer is over it.
    MakeControlWindow(this, parent, L"STATIC", WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_NOTIFY, 0);
}

void TLabel::SetBounds(int left, int top, int width, int height) {
    // Both edges are scaled, not the width, so labels that share an edge in design units still
    // share it on the screen. The window itself is placed by FitToCaption.
    As<LabelPeer>(this).bounds =
        RECT{Scaled(left), Scaled(top), Scaled(left + width), Scaled(top + height)};
    FitToCaption(this);
}

void TLabel::SetCaption(const std::string& caption) {
    m_caption = caption;
    ::SetWindowTextW(WindowOf(this), WideFromCp932(caption).c_str());
    // Must follow the SetWindowTextW call, since the fit measures the text it reads back from the
    // window.
    FitToCaption(this);
    if (PeerOf(this).status && Visible()) {
        AnnounceName(WindowOf(this));  // also when the text stays the same
    }
}

void TLabel::SetAlignment(TAlignment alignment) {
    auto& peer = As<LabelPeer>(this);
    peer.alignment = alignment;
    LONG style = ::GetWindowLongW(peer.window, GWL_STYLE);
    style =
        (style & ~static_cast<LONG>(SS_TYPEMASK)) | static_cast<LONG>(AlignmentStyle(alignment));
    ::SetWindowLongW(peer.window, GWL_STYLE, style);
    ::InvalidateRect(peer.window, nullptr, TRUE);
    // The alignment decides which edge stays put when the label grows, so the position may change
    // too.
    FitToCaption(this);
}

void TLabel::SetAutoSize(bool autoSize) {
    As<LabelPeer>(this).autoSize = autoSize;
    FitToCaption(this);
}

void TLabel::SetRoom(int left, int right) {
    auto& peer = As<LabelPeer>(this);
    peer.roomLeft = Scaled(left);
    // right is inclusive, so this is the last pixel of that column. At double scale, 99 gives 200
    // - 1 = 199, where scaling 99 itself would give 198 and lose a pixel.
    peer.roomRight = Scaled(right + 1) - 1;
    FitToCaption(this);
}

// Watches the mouse without taking the message: it returns false in every case and leaves the
// result untouched.
bool HandleLabelMessage(TLabel* label, UINT message, WPARAM, LPARAM lParam, LRESULT&) {
    auto& peer = As<LabelPeer>(label);
    switch (message) {
        case WM_LBUTTONDOWN:
            // The capture brings the button's release here even when the pointer has left the
            // label, so pressed cannot stay set by a release elsewhere.
            peer.pressed = true;
            ::SetCapture(peer.window);
            return false;
        case WM_LBUTTONUP: {
            const bool wasPressed = peer.pressed;
            peer.pressed = false;
            if (::GetCapture() == peer.window) {
                ::ReleaseCapture();
            }
            RECT client{};
            ::GetClientRect(peer.window, &client);
            // The coordinates are signed, as a captured pointer can be left of or above the label:
            // -5 arrives as 65531 and the cast to short restores it.
            const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            // A click needs both the press and the release on the label. pressed is cleared before
            // OnClick runs, so a handler that lets messages through finds no press pending.
            if (wasPressed && ::PtInRect(&client, at) && label->OnClick) {
                Dispatch([label] { label->OnClick(label); });
            }
            return false;
        }
        case WM_MOUSEMOVE:
            if (label->OnMouseMove) {
                Dispatch([label] { label->OnMouseMove(label); });
            }
            return false;
        default:
            return false;
    }
}

// Shapes.

TShape::TShape(TForm* parent) : TControl(parent, MakePeer<ShapePeer>(this)) {
    // The class has to exist before a window of it can be made.
    RegisterShapeClass();
    MakeControlWindow(this, parent, ShapeClassName, WS_VISIBLE, 0);
}

void TShape::SetBrushColor(TColor color) {
    As<ShapePeer>(this).brush = ToColorRef(color);
    ::InvalidateRect(WindowOf(this), nullptr, TRUE);
}

// Buttons.

TBitBtn::TBitBtn(TForm* parent) : TControl(parent, MakePeer<ButtonPeer>(this)) {
    MakeControlWindow(this, parent, L"BUTTON", WS_VISIBLE | BS_PUSHBUTTON, 0);
    // Comes after the window is made, because SetTabStop changes the style of an existing window.
    SetTabStop(true);
}

void TBitBtn::SetCaption(const std::string& caption) {
    m_accelerator = AcceleratorOf(caption);
    ::SetWindowTextW(WindowOf(this), WideFromCp932(caption).c_str());
}

void TBitBtn::Click() {
    if (OnClick) {
        Dispatch([this] { OnClick(this); });
    }
}
