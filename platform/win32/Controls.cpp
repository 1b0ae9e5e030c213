// The system's headers first, as the backend has them (see SystemApi.h).
#include "platform/win32/SystemApi.h"

#include "platform/Controls.h"

#include <algorithm>
#include <string>

#include "platform/Seams.h"
#include "platform/win32/Peers.h"
#include "platform/win32/WideText.h"
#include "text/ConditionInput.h"
#include "text/Cp932.h"
#include "text/Romaji.h"

// The controls as the system's own windows: labels are STATIC windows, edit boxes EDIT, buttons
// BUTTON, and the shapes a small window class of ours. Being real windows, they are what a
// screen reader on Windows reads without help.

namespace {

const wchar_t* const ShapeClassName = L"MitsuketarouShape";

// A label: its own bounds, which it grows beyond when its caption needs more room.
class LabelPeer : public ControlPeer {
public:
    explicit LabelPeer(TControl* control) : ControlPeer(control, PeerKind::Label) {}

    RECT bounds{};
    TAlignment alignment = taLeftJustify;
    bool autoSize = false;
    bool pressed = false;
};

class ShapePeer : public ControlPeer {
public:
    explicit ShapePeer(TControl* control) : ControlPeer(control, PeerKind::Shape) {}

    COLORREF brush = ::GetSysColor(COLOR_BTNFACE);
};

// An edit box and, in imSKata, its romaji: the letters typed that are not a syllable yet stand in
// the text after the kana before them, underlined, until more letters resolve them or the box
// is left. What goes in follows the rules every box of the program follows (text/ConditionInput).
class EditPeer : public ControlPeer {
public:
    explicit EditPeer(TControl* control) : ControlPeer(control, PeerKind::Edit) {}

    TImeMode imeMode = imClose;
    NameTyping typing;          // the name box's romaji
    int pendingStart = 0;       // where its pending letters stand in the text (UTF-16 units)
    int pendingLength = 0;      // how many of them there are in the text
    wchar_t highSurrogate = 0;  // the first half of a character typed in two
};

class ButtonPeer : public ControlPeer {
public:
    explicit ButtonPeer(TControl* control) : ControlPeer(control, PeerKind::Button) {}
};

template <class Peer>
Peer& As(const TControl* control) {
    return static_cast<Peer&>(PeerOf(control));
}

int TextWidth(HWND window, HFONT font, const std::wstring& text) {
    const HDC dc = ::GetDC(window);
    const HGDIOBJ old = ::SelectObject(dc, font);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(window, dc);
    return size.cx;
}

std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The label at its own bounds, or wider where its caption needs it, away from the edge its
// alignment keeps.
void FitToCaption(const TLabel* label) {
    auto& peer = As<LabelPeer>(label);
    const int needed = TextWidth(peer.window, peer.font, WindowText(peer.window));
    const RECT& bounds = peer.bounds;
    const int ownWidth = bounds.right - bounds.left;
    int left = bounds.left;
    int width = ownWidth;
    if (peer.autoSize) {
        width = needed;
    } else if (needed > ownWidth) {
        width = needed;
        const int grown = needed - ownWidth;
        if (peer.alignment == taRightJustify) {
            left -= grown;
        } else if (peer.alignment == taCenter) {
            left -= grown / 2;
        }
    }
    ::SetWindowPos(peer.window, nullptr, left, bounds.top, width, bounds.bottom - bounds.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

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
        const HDC dc = ::BeginPaint(window, &paint);
        RECT client{};
        ::GetClientRect(window, &client);
        COLORREF brushColour = ::GetSysColor(COLOR_BTNFACE);
        if (TControl* control = ControlOfWindow(window)) {
            brushColour = As<ShapePeer>(control).brush;
        }
        const HBRUSH brush = ::CreateSolidBrush(brushColour);
        const HGDIOBJ oldBrush = ::SelectObject(dc, brush);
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

// The edit box's romaji and text.

void Beep() {
    if (!BeepHooked()) {
        ::MessageBeep(MB_OK);
    }
}

// The text with the pending letters resolved as leaving the box resolves them.
std::wstring FinishedText(const EditPeer& peer) {
    std::wstring text = WindowText(peer.window);
    if (peer.pendingLength > 0) {
        text.replace(static_cast<std::size_t>(peer.pendingStart),
                     static_cast<std::size_t>(peer.pendingLength),
                     WideFromUtf8(FinishRomaji(peer.typing.Pending())));
    }
    return text;
}

// The box's text before the caret (or the selection), the pending letters left out.
std::string Before(const EditPeer& peer) {
    DWORD start = 0;
    ::SendMessageW(peer.window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    const std::size_t end =
        peer.pendingLength > 0 ? static_cast<std::size_t>(peer.pendingStart) : start;
    const std::wstring text = WindowText(peer.window);
    return Utf8FromWide(std::wstring_view(text).substr(0, std::min(end, text.size())));
}

// Puts commit (UTF-8) in place of the pending letters (or of the selection when there are none)
// and shows pending after it.
void Show(EditPeer& peer, const std::string& commit, const std::string& pending) {
    if (peer.pendingLength > 0) {
        ::SendMessageW(peer.window, EM_SETSEL, static_cast<WPARAM>(peer.pendingStart),
                       static_cast<LPARAM>(peer.pendingStart + peer.pendingLength));
    }
    DWORD start = 0;
    ::SendMessageW(peer.window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    const std::wstring committed = WideFromUtf8(commit);
    const std::wstring letters = WideFromUtf8(pending);
    const std::wstring shown = committed + letters;
    ::SendMessageW(peer.window, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(shown.c_str()));
    peer.pendingStart = static_cast<int>(start + committed.size());
    peer.pendingLength = static_cast<int>(letters.size());
    ::InvalidateRect(peer.window, nullptr, FALSE);
}

void FinishTyping(EditPeer& peer) {
    const bool pending = peer.pendingLength > 0;
    const std::string resolved = peer.typing.Finish();
    if (pending) {
        Show(peer, resolved, {});
    }
}

void DiscardTyping(EditPeer& peer) {
    peer.typing.Discard();
    peer.pendingLength = 0;
}

ConditionKind KindOf(const EditPeer& peer) {
    return peer.imeMode == imSKata ? ConditionKind::Name : ConditionKind::Code;
}

// Puts text entered whole (a paste, an input method's commit) at the caret; a refused character
// or a paste cut short beeps.
void InsertEntered(EditPeer& peer, const EnteredText& entered) {
    const std::wstring text = WideFromUtf8(entered.text);
    ::SendMessageW(peer.window, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    if (!entered.refused.empty() || entered.linesDropped) {
        Beep();
    }
}

void Enter(EditPeer& peer, const std::wstring& text, EntryWay way) {
    FinishTyping(peer);
    InsertEntered(peer, EnterText(KindOf(peer), Utf8FromWide(text), Before(peer), way));
}

// A character typed into the box (wide; a character outside the BMP comes as its two halves).
void Type(EditPeer& peer, wchar_t character) {
    std::wstring typed;
    if (character >= 0xD800 && character <= 0xDBFF) {
        peer.highSurrogate = character;
        return;
    }
    if (character >= 0xDC00 && character <= 0xDFFF && peer.highSurrogate) {
        typed = std::wstring{peer.highSurrogate, character};
    } else {
        typed = std::wstring(1, character);
    }
    peer.highSurrogate = 0;
    if (peer.imeMode != imSKata) {
        // A code box: a full-width digit goes in as a digit.
        InsertEntered(peer,
                      EnterText(ConditionKind::Code, Utf8FromWide(typed), {}, EntryWay::Typed));
        return;
    }
    const EnteredText entered = peer.typing.Type(Utf8FromWide(typed), Before(peer));
    Show(peer, entered.text, peer.typing.Pending());
    if (!entered.refused.empty()) {
        Beep();
    }
}

// What an input method commits: in a name box by the rules of typed text; a code box takes its
// digits only, and refuses the rest with a beep.
void Commit(EditPeer& peer, const std::wstring& text) {
    if (peer.imeMode == imSKata) {
        Enter(peer, text, EntryWay::Typed);
        return;
    }
    const EnteredText entered =
        EnterText(ConditionKind::Code, Utf8FromWide(text), {}, EntryWay::Typed);
    EnteredText digits;
    bool refused = !entered.refused.empty();
    for (const char c : entered.text) {
        if (c >= '0' && c <= '9') {
            digits.text += c;
        } else {
            refused = true;
        }
    }
    InsertEntered(peer, digits);
    if (refused) {
        Beep();
    }
}

std::wstring ClipboardText(HWND owner) {
    std::wstring text;
    if (!::IsClipboardFormatAvailable(CF_UNICODETEXT) || !::OpenClipboard(owner)) {
        return text;
    }
    if (const HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(::GlobalLock(data))) {
            text = chars;
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

void ApplyImeMode(const EditPeer& peer) {
    const HIMC context = ::ImmGetContext(peer.window);
    if (!context) {
        return;  // no input method on this desktop: the romaji input stands alone
    }
    if (peer.imeMode == imSKata) {
        // Native katakana, not full-shape: half-width katakana. The user's romaji or kana
        // typing stays as it was.
        DWORD conversion = 0, sentence = 0;
        ::ImmGetConversionStatus(context, &conversion, &sentence);
        conversion &= ~static_cast<DWORD>(IME_CMODE_FULLSHAPE);
        conversion |= IME_CMODE_NATIVE | IME_CMODE_KATAKANA;
        ::ImmSetOpenStatus(context, TRUE);
        ::ImmSetConversionStatus(context, conversion, sentence);
    } else {
        ::ImmSetOpenStatus(context, FALSE);
    }
    ::ImmReleaseContext(peer.window, context);
}

// Underlines the pending letters once the box has drawn its text.
void UnderlinePending(const EditPeer& peer) {
    if (peer.pendingLength == 0) {
        return;
    }
    const LRESULT first =
        ::SendMessageW(peer.window, EM_POSFROMCHAR, static_cast<WPARAM>(peer.pendingStart), 0);
    if (first == -1) {
        return;
    }
    const int left = static_cast<short>(LOWORD(first));
    const int top = static_cast<short>(HIWORD(first));
    const HDC dc = ::GetDC(peer.window);
    const HGDIOBJ oldFont = ::SelectObject(dc, peer.font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    const std::wstring letters = WideFromUtf8(peer.typing.Pending());
    SIZE size{};
    ::GetTextExtentPoint32W(dc, letters.c_str(), static_cast<int>(letters.size()), &size);
    RECT line{left, top + metrics.tmAscent + 1, left + size.cx, top + metrics.tmAscent + 2};
    ::FillRect(dc, &line, ::GetSysColorBrush(COLOR_WINDOWTEXT));
    ::SelectObject(dc, oldFont);
    ::ReleaseDC(peer.window, dc);
}

}  // namespace

// What every control has.

TControl::TControl(TForm* parent, std::unique_ptr<ControlPeer> peer)
    : m_parent(parent), m_peer(std::move(peer)) {
    if (parent) {
        parent->m_controls.push_back(this);
    }
}

TControl::~TControl() {
    if (m_parent) {
        std::vector<TControl*>& controls = m_parent->m_controls;
        controls.erase(std::remove(controls.begin(), controls.end(), this), controls.end());
        std::vector<TControl*>& order = m_parent->m_tabOrder;
        order.erase(std::remove(order.begin(), order.end(), this), order.end());
        FormPeer& form = m_parent->Peer();
        if (form.activeControl == this) {
            form.activeControl = nullptr;
        }
    }
}

void TControl::SetBounds(int left, int top, int width, int height) {
    ::SetWindowPos(WindowOf(this), nullptr, left, top, width, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void TControl::SetVisible(bool visible) {
    ::ShowWindow(WindowOf(this), visible ? SW_SHOWNA : SW_HIDE);
}

bool TControl::Visible() const {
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

void TControl::FocusFromKeyboard(bool) {
    FocusWindow(WindowOf(this), true);
}

void TControl::SetFont(const TFont& font, TColor color) {
    ControlPeer& peer = PeerOf(this);
    peer.font = FontFor(font);
    ::SendMessageW(peer.window, WM_SETFONT, reinterpret_cast<WPARAM>(peer.font), TRUE);
    SetFontColor(color);
    if (auto* label = dynamic_cast<TLabel*>(this)) {
        FitToCaption(label);
    }
}

void TControl::SetFontColor(TColor color) {
    PeerOf(this).textColor = ToColorRef(color);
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
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = m_parent->Peer().window;
    tool.uId = reinterpret_cast<UINT_PTR>(peer.window);
    ::SendMessageW(tooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    peer.hint = WideFromCp932(hint);
    if (peer.hint.empty()) {
        return;
    }
    tool.lpszText = peer.hint.data();
    ::SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TControl::SetAccessibleName(const std::string& name) {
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

TLabel::TLabel(TForm* parent) : TControl(parent, std::make_unique<LabelPeer>(this)) {
    // SS_NOTIFY: the label takes the mouse (its click and its hover), and is the control under
    // the pointer while the pointer is over it.
    MakeControlWindow(this, parent, L"STATIC", WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_NOTIFY, 0);
}

void TLabel::SetBounds(int left, int top, int width, int height) {
    As<LabelPeer>(this).bounds = RECT{left, top, left + width, top + height};
    FitToCaption(this);
}

void TLabel::SetCaption(const std::string& caption) {
    m_caption = caption;
    ::SetWindowTextW(WindowOf(this), WideFromCp932(caption).c_str());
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
    FitToCaption(this);
}

void TLabel::SetAutoSize(bool autoSize) {
    As<LabelPeer>(this).autoSize = autoSize;
    FitToCaption(this);
}

bool HandleLabelMessage(TLabel* label, UINT message, WPARAM, LPARAM lParam, LRESULT&) {
    auto& peer = As<LabelPeer>(label);
    switch (message) {
        case WM_LBUTTONDOWN:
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
            const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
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

TShape::TShape(TForm* parent) : TControl(parent, std::make_unique<ShapePeer>(this)) {
    RegisterShapeClass();
    MakeControlWindow(this, parent, ShapeClassName, WS_VISIBLE, 0);
}

void TShape::SetBrushColor(TColor color) {
    As<ShapePeer>(this).brush = ToColorRef(color);
    ::InvalidateRect(WindowOf(this), nullptr, TRUE);
}

// Edit boxes.

TEdit::TEdit(TForm* parent) : TControl(parent, std::make_unique<EditPeer>(this)) {
    const HWND window = MakeControlWindow(this, parent, L"EDIT",
                                          WS_VISIBLE | ES_AUTOHSCROLL | ES_LEFT, WS_EX_CLIENTEDGE);
    // No limit of the box's own (a one-line box would stop at 32,767 characters).
    ::SendMessageW(window, EM_SETLIMITTEXT, 0, 0);
    SetTabStop(true);
}

std::string TEdit::Text() const {
    return Cp932FromWide(FinishedText(As<EditPeer>(this)));
}

void TEdit::SetText(const std::string& text) {
    auto& peer = As<EditPeer>(this);
    DiscardTyping(peer);
    ::SetWindowTextW(peer.window, WideFromCp932(text).c_str());
}

void TEdit::SetReadOnly(bool readOnly) {
    auto& peer = As<EditPeer>(this);
    DiscardTyping(peer);
    ::SendMessageW(peer.window, EM_SETREADONLY, readOnly ? TRUE : FALSE, 0);
}

void TEdit::SetImeMode(TImeMode mode) {
    auto& peer = As<EditPeer>(this);
    FinishTyping(peer);
    peer.imeMode = mode;
    if (::GetFocus() == peer.window) {
        ApplyImeMode(peer);
    }
}

bool HandleEditMessage(TEdit* edit, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    auto& peer = As<EditPeer>(edit);
    // A read-only box is the system's own: it refuses typing, pastes and commits itself (the
    // box's rules below would insert them with EM_REPLACESEL, which a read-only box still takes).
    if ((::GetWindowLongW(peer.window, GWL_STYLE) & ES_READONLY) != 0 &&
        (message == WM_CHAR || message == WM_PASTE || message == WM_IME_COMPOSITION ||
         message == WM_IME_CHAR)) {
        return false;
    }
    switch (message) {
        case WM_SETFOCUS:
            ApplyImeMode(peer);
            result = CallOriginal(peer.window, message, wParam, lParam);
            // Reached otherwise than by a click, the box selects its text, so typing replaces
            // the condition.
            if ((::GetKeyState(VK_LBUTTON) & 0x8000) == 0) {
                ::SendMessageW(peer.window, EM_SETSEL, 0, -1);
            }
            return true;
        case WM_KILLFOCUS:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_CONTEXTMENU:
            FinishTyping(peer);
            return false;
        case WM_SHOWWINDOW:
            if (!wParam) {
                FinishTyping(peer);
            }
            return false;
        case WM_KEYDOWN:
            // Keys that move the caret or change the text act on resolved text.
            switch (wParam) {
                case VK_LEFT:
                case VK_RIGHT:
                case VK_UP:
                case VK_DOWN:
                case VK_HOME:
                case VK_END:
                case VK_PRIOR:
                case VK_NEXT:
                case VK_DELETE:
                case VK_INSERT:
                    FinishTyping(peer);
                    break;
                default:
                    break;
            }
            return false;
        case WM_CHAR: {
            const auto character = static_cast<wchar_t>(wParam);
            if (OfferKeyPress(edit, edit->OnKeyPress, character)) {
                // A focus character: the romaji typed before it resolves before the focus moves.
                FinishTyping(peer);
                result = 0;
                return true;
            }
            if (character < 0x20 || character == 0x7F) {
                // Backspace takes back a pending letter; other control characters (the box's
                // own Ctrl shortcuts) act on resolved text.
                if (character == L'\b' && peer.typing.Backspace()) {
                    Show(peer, {}, peer.typing.Pending());
                    result = 0;
                    return true;
                }
                FinishTyping(peer);
                return false;
            }
            Type(peer, character);
            result = 0;
            return true;
        }
        case WM_PASTE:
            // Ctrl+V, Shift+Insert and the box's own menu all paste through here.
            Enter(peer, ClipboardText(peer.window), EntryWay::Pasted);
            result = 0;
            return true;
        case WM_IME_COMPOSITION:
            if (lParam & GCS_RESULTSTR) {
                // What the input method commits goes in by the box's rules; its composition
                // still shows as the input method draws it.
                std::wstring committed;
                if (const HIMC context = ::ImmGetContext(peer.window)) {
                    const LONG bytes =
                        ::ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
                    if (bytes > 0) {
                        committed.resize(static_cast<std::size_t>(bytes) / sizeof(wchar_t));
                        ::ImmGetCompositionStringW(context, GCS_RESULTSTR, committed.data(),
                                                   static_cast<DWORD>(bytes));
                    }
                    ::ImmReleaseContext(peer.window, context);
                }
                Commit(peer, committed);
                const LPARAM rest =
                    lParam & ~static_cast<LPARAM>(GCS_RESULTSTR | GCS_RESULTREADSTR |
                                                  GCS_RESULTCLAUSE | GCS_RESULTREADCLAUSE);
                result = rest ? CallOriginal(peer.window, message, wParam, rest) : 0;
                return true;
            }
            return false;
        case WM_IME_CHAR:
            // Characters an input method sends one by one (when its result was not taken whole).
            Commit(peer, std::wstring(1, static_cast<wchar_t>(wParam)));
            result = 0;
            return true;
        case WM_PAINT:
            result = CallOriginal(peer.window, message, wParam, lParam);
            UnderlinePending(peer);
            return true;
        default:
            return false;
    }
}

// Buttons.

TBitBtn::TBitBtn(TForm* parent) : TControl(parent, std::make_unique<ButtonPeer>(this)) {
    MakeControlWindow(this, parent, L"BUTTON", WS_VISIBLE | BS_PUSHBUTTON, 0);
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
