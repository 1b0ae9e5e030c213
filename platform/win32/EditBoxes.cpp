// The system's headers first, as the backend has them (see SystemApi.h).
#include "platform/win32/SystemApi.h"

#include "platform/Controls.h"

#include <algorithm>
#include <string>

#include "platform/Seams.h"
#include "platform/win32/Peers.h"
#include "text/ConditionInput.h"
#include "text/Cp932.h"
#include "text/Romaji.h"
#include "text/WideText.h"

// The edit box as the system's EDIT window, with the program's own rules for what goes in: the
// name boxes' romaji, the input method's modes and commits, pastes and text set from outside.

namespace {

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
    bool settingText = false;   // the program's own SetText is on its way as WM_SETTEXT
};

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

// Edit boxes.

TEdit::TEdit(TForm* parent) : TControl(parent, MakePeer<EditPeer>(this)) {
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
    peer.settingText = true;
    ::SetWindowTextW(peer.window, WideFromCp932(text).c_str());
    peer.settingText = false;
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
        case WM_SETTEXT: {
            if (peer.settingText) {
                return false;
            }
            // Text another program sets (UI Automation's set value, a screen reader, a voice
            // input) replaces the whole text as a paste of it would, by the box's rules.
            const auto* text = reinterpret_cast<const wchar_t*>(lParam);
            DiscardTyping(peer);
            ::SendMessageW(peer.window, EM_SETSEL, 0, -1);
            InsertEntered(peer, EnterText(KindOf(peer), Utf8FromWide(text ? text : L""), {},
                                          EntryWay::Pasted));
            result = TRUE;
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
