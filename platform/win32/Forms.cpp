// The system's headers first, as the backend has them (see SystemApi.h).
#include "platform/win32/SystemApi.h"

#include "platform/Forms.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/Controls.h"
#include "platform/Grids.h"
#include "platform/XpmImage.h"
#include "platform/win32/Dpi.h"
#include "platform/win32/Peers.h"
#include "text/WideText.h"

// The application and its forms on the Win32 API, and what every control's window shares; the
// message loop is in MessageLoop.cpp.

namespace {

// These window properties lead from an HWND back to its C++ object: control windows carry the
// first, form windows the second. ControlOfWindow and FormOfWindow depend on them, so each is set
// once its window exists and removed as the window goes.
const wchar_t* const ControlProperty = L"Mitsuketarou.Control";
const wchar_t* const FormProperty = L"Mitsuketarou.Form";

// The main form, once the message loop runs: closing it ends the loop.
TForm* MainFormOfLoop = nullptr;
// The program's icons, once SetIcon has made them.
HICON BigIcon = nullptr;
HICON SmallIcon = nullptr;

HINSTANCE Instance() {
    return ::GetModuleHandleW(nullptr);
}

// Keeps the focus marks and accelerator underlines of a window shown: the window is used from
// the keyboard as much as with the mouse.
void ShowKeyboardCues(HWND window) {
    ::SendMessageW(window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL),
                   0);
}

// Sizes window so that its client area is width × height pixels of the screen.
void SetClientPixels(HWND window, int width, int height) {
    RECT frame{0, 0, width, height};
    ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongW(window, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongW(window, GWL_EXSTYLE)));
    ::SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Centres the form in the work area, which leaves out the taskbar, of the monitor it overlaps
// most, or of the primary one if it overlaps none. It reads the window's present size, so the size
// must be set before this runs.
void PlaceOnScreen(FormPeer& peer) {
    RECT frame{};
    ::GetWindowRect(peer.window, &frame);
    MONITORINFO monitor{};
    // GetMonitorInfoW fails unless the size is filled in, and rcWork would then stay all zero.
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(peer.window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& area = monitor.rcWork;
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // Never with the title bar above the top of a screen too small for the window.
    const int left = std::max(area.left + (area.right - area.left - width) / 2, area.left);
    // With a work area from 0 to 1040, a window 600 high gets top 220; one 1200 high would get
    // -80, which the maximum raises to 0.
    const int top = std::max(area.top + (area.bottom - area.top - height) / 2, area.top);
    ::SetWindowPos(peer.window, nullptr, left, top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A case that returns has dealt with its message; one that breaks goes on to DefWindowProcW. The
// grid's parent handling sees each message before the switch, and what it takes never gets there.
LRESULT CALLBACK FormWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TForm* form = FormOfWindow(window);
    // Messages sent while CreateWindowExW is still running come before FormPeer has set the
    // property, and the last ones come after its destructor has removed it. Both get the system's
    // default handling.
    if (!form) {
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    FormPeer& peer = form->Peer();
    LRESULT result = 0;
    if (HandleGridParentMessage(window, message, wParam, lParam, result)) {
        return result;
    }
    switch (message) {
        case WM_ERASEBKGND: {
            RECT client{};
            ::GetClientRect(window, &client);
            ::FillRect(reinterpret_cast<HDC>(wParam), &client, peer.backgroundBrush);
            // Nonzero tells the system that the background is erased. The window class has no
            // brush of its own, so the colour comes from here alone.
            return 1;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN: {
            const auto dc = reinterpret_cast<HDC>(wParam);
            TControl* control = ControlOfWindow(reinterpret_cast<HWND>(lParam));
            if (!control) {
                break;
            }
            ::SetTextColor(dc, PeerOf(control).textColor);
            // A read-only or disabled edit box asks with WM_CTLCOLORSTATIC instead, so it takes
            // the form's background and not the window colour. The system does not free the brush
            // returned, so the peer keeps ownership of its own.
            if (message == WM_CTLCOLOREDIT) {
                ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
                return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
            }
            ::SetBkColor(dc, peer.background);
            return reinterpret_cast<LRESULT>(peer.backgroundBrush);
        }
        case WM_COMMAND:
            // BN_CLICKED is zero, and so is the high word of a menu command; only a control's
            // notification also has a window in lParam.
            if (HIWORD(wParam) == BN_CLICKED && lParam) {
                if (auto* button =
                        dynamic_cast<TBitBtn*>(ControlOfWindow(reinterpret_cast<HWND>(lParam)))) {
                    button->Click();
                    return 0;
                }
            }
            break;
        case WM_NEXTDLGCTL: {
            TMessage next{message, wParam, lParam, 0};
            form->Perform(next);
            return 0;
        }
        case WM_SETCURSOR:
            // The system asks again at each move of the mouse, so a cursor set for the whole
            // program must be put back each time. TRUE ends the matter before the default handling
            // can choose another.
            if (Screen->Cursor() != crDefault) {
                Screen->SetCursor(Screen->Cursor());
                return TRUE;
            }
            break;
        case WM_MOUSELEAVE:
            // The idle check that follows sees where the pointer went.
            return 0;
        case WM_ACTIVATE:
            // Only the low word tells how the window is activated; the high word is its minimized
            // state. Returning here skips DefWindowProcW, which would give the focus to the form's
            // own window.
            if (LOWORD(wParam) != WA_INACTIVE && peer.activeControl &&
                peer.activeControl->Visible() && peer.activeControl->Enabled()) {
                // Back to the control that had the focus, as a dialog does.
                ::SetFocus(WindowOf(peer.activeControl));
                return 0;
            }
            break;
        case WM_SETFOCUS:
            // The focus has landed on the form itself, so it is handed to the remembered control.
            // If that one is hidden or disabled, the form keeps it.
            if (peer.activeControl && peer.activeControl->Visible() &&
                peer.activeControl->Enabled()) {
                ::SetFocus(WindowOf(peer.activeControl));
            }
            return 0;
        case WM_CLOSE:
            // The message does not reach DefWindowProcW, which would destroy the window. It is
            // only hidden, so the form can be shown again, and FormPeer destroys it in the end.
            form->DoClose();
            ::ShowWindow(window, SW_HIDE);
            // MainFormOfLoop is null outside Run, so closing a form before or after the loop
            // leaves no stray quit message in the queue.
            if (form == MainFormOfLoop) {
                ::PostQuitMessage(0);
            }
            return 0;
        default:
            break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// The subclass procedure put on each window that MakeControlWindow makes; data is the control's
// peer. A message goes first to the common handling, then to the handler of the peer's kind, and
// what neither takes goes to the window's original procedure.
LRESULT CALLBACK ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT_PTR, DWORD_PTR data) {
    auto* peer = reinterpret_cast<ControlPeer*>(data);
    LRESULT result = 0;
    // This is the last message a window gets, so the subclass and the property are taken off here
    // whether the peer's destructor or the end of the parent window destroys it.
    if (message == WM_NCDESTROY) {
        ::RemoveWindowSubclass(window, ControlWindowProc, 1);
        ::RemovePropW(window, ControlProperty);
        return ::DefSubclassProc(window, message, wParam, lParam);
    }
    if (HandleCommonMessage(*peer, message, wParam, lParam, result)) {
        return result;
    }
    bool taken = false;
    // The static casts below rest on kind matching the control's real class; a peer made with the
    // wrong kind would make them undefined.
    switch (peer->kind) {
        case PeerKind::Edit:
            taken = HandleEditMessage(static_cast<TEdit*>(peer->control), message, wParam, lParam,
                                      result);
            break;
        case PeerKind::Label:
            taken = HandleLabelMessage(static_cast<TLabel*>(peer->control), message, wParam, lParam,
                                       result);
            break;
        case PeerKind::Grid:
            taken = HandleGridMessage(static_cast<TStringGrid*>(peer->control), message, wParam,
                                      lParam, result);
            break;
        case PeerKind::Shape:
        case PeerKind::Button:
            break;
    }
    return taken ? result : ::DefSubclassProc(window, message, wParam, lParam);
}

void RegisterFormClass() {
    // Initialize and every FormPeer call this, but a class name can be registered only once in the
    // program; the static's initializer runs on the first call alone.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = FormWindowProc;
        windowClass.hInstance = Instance();
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
        windowClass.lpszClassName = FormClassName;
        return ::RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

// The program's icon at size × size pixels, from its XPM picture; its mask marks the transparent
// pixels, for whoever draws the icon without its alpha.
HICON IconFromXpm(const char* const* xpm, int size) {
    const XpmImage image = DecodeXpm(xpm, size);
    // A size of zero means there is no picture to use. The null icon is then skipped by
    // SetWindowIcons, and the window keeps the icon it had.
    if (image.size == 0) {
        return nullptr;
    }
    // The masks describe pixels of the form 0xAARRGGBB, the layout of the decoded picture; the
    // mask loop below reads the alpha from the same top byte. The V5 header is used because it has
    // a field for the alpha mask.
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = size;
    header.bV5Height = -size;  // top down
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    const HDC screen = ::GetDC(nullptr);
    const HBITMAP colour = ::CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                              DIB_RGB_COLORS, &bits, nullptr, 0);
    ::ReleaseDC(nullptr, screen);
    if (!colour) {
        return nullptr;
    }
    // Rows of 32-bit pixels need no padding, so the whole picture goes over in one copy.
    std::memcpy(bits, image.pixels.data(), image.pixels.size() * sizeof image.pixels.front());
    // One bit a pixel, each row padded to 16 bits.
    const int maskStride = (size + 15) / 16 * 2;
    // At size 20 a row takes (20 + 15) / 16 * 2 = 4 bytes, so the mask has 80. The zeros it starts
    // with mean opaque.
    std::vector<BYTE> maskBits(static_cast<std::size_t>(maskStride * size), 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Only a pixel with alpha 0 is marked; a partly transparent one counts as opaque in
            // the mask.
            if ((image.pixels[static_cast<std::size_t>(y * size + x)] >> 24) == 0) {
                // The leftmost pixel is the highest bit of its byte: x = 10 falls in byte 1 of the
                // row, with bit 0x80 >> 2 = 0x20.
                maskBits[static_cast<std::size_t>(y * maskStride + x / 8)] |=
                    static_cast<BYTE>(0x80 >> (x % 8));
            }
        }
    }
    const HBITMAP mask = ::CreateBitmap(size, size, 1, 1, maskBits.data());
    ICONINFO info{TRUE, 0, 0, mask, colour};
    // CreateIconIndirect copies both bitmaps, so they are deleted here whether it succeeds or not.
    // The icon belongs to the caller.
    const HICON icon = ::CreateIconIndirect(&info);
    ::DeleteObject(mask);
    ::DeleteObject(colour);
    return icon;
}

// WM_SETICON does not hand the icon over to the window, so BigIcon and SmallIcon must outlive
// every window that shows them.
void SetWindowIcons(HWND window) {
    if (BigIcon) {
        ::SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(BigIcon));
    }
    if (SmallIcon) {
        ::SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(SmallIcon));
    }
}

}  // namespace

const wchar_t* const FormClassName = L"MitsuketarouForm";

// The screen's cursor.

void TScreen::SetCursor(TCursor cursor) {
    // The new value must be stored before the WM_SETCURSOR sent below: the window procedures read
    // it through Screen->Cursor(), and with the old one still there they would put the old cursor
    // back.
    m_cursor = cursor;
    switch (cursor) {
        case crHourGlass:
            ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
            return;
        case crHandPoint:
            ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
            return;
        case crDefault:
            break;
    }
    // Every control its own cursor again: the window under the pointer, if it is the program's,
    // is asked to set it, as a move of the mouse would.
    POINT point{};
    if (!::GetCursorPos(&point)) {
        return;
    }
    const HWND under = ::WindowFromPoint(point);
    DWORD process = 0;
    ::GetWindowThreadProcessId(under, &process);
    // There may be no window under the pointer, or one of another program, whose cursor is not
    // ours to reset.
    if (under && process == ::GetCurrentProcessId()) {
        // WM_SETCURSOR carries the hit-test code in its low word, so the window is asked first
        // which part of it the pointer is over.
        const LRESULT hit = ::SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
        ::SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                       MAKELPARAM(hit, WM_MOUSEMOVE));
    }
}

// The application.

// The system keeps no application object of its own; the loop and the forms are the backend's.
class ApplicationPeer {};

TApplication::TApplication(int&, char**) : TApplication() {}

TApplication::TApplication() : m_peer(std::make_unique<ApplicationPeer>()) {
    Application = this;
}

TApplication::~TApplication() {
    // If another application object has taken the global since, it is left in place.
    if (Application == this) {
        Application = nullptr;
    }
}

void TApplication::Initialize() {
    // The shell and the accessibility annotations want COM on the window's thread.
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The system's control classes must be registered before the first window of such a class is
    // made.
    INITCOMMONCONTROLSEX controls{sizeof controls,
                                  ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    RegisterFormClass();
}

void TApplication::SetTitle(const std::string& title) {
    m_title = title;
}

void TApplication::SetIcon(const char* const* xpm) {
    // The icons are kept for the whole program: forms that exist get them in the loop below, and
    // later ones in FormPeer's constructor, so SetIcon may come before or after the forms are
    // made.
    BigIcon = IconFromXpm(xpm, ::GetSystemMetrics(SM_CXICON));
    SmallIcon = IconFromXpm(xpm, ::GetSystemMetrics(SM_CXSMICON));
    for (TForm* form : AllForms()) {
        SetWindowIcons(form->Peer().window);
    }
}

void TApplication::Run() {
    // Set before the form is shown, so that closing it at any time from then on ends the loop.
    MainFormOfLoop = m_mainForm;
    if (m_mainForm) {
        m_mainForm->Show();
    }
    RunLoop();
    MainFormOfLoop = nullptr;
}

// The forms.

FormPeer::FormPeer(TForm* form) : form(form) {
    // A form may be constructed before Initialize has run, so the class is made sure of here too.
    RegisterFormClass();
    textColor = ::GetSysColor(COLOR_WINDOWTEXT);
    background = ::GetSysColor(COLOR_BTNFACE);
    backgroundBrush = ::CreateSolidBrush(background);
    font = FontFor(TFont{});
    // Without WS_VISIBLE the window stays hidden until Show, which leaves time to set its size,
    // colour and place.
    window = ::CreateWindowExW(
        0, FormClassName, L"",
        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN,
        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, Instance(),
        nullptr);
    ::SetPropW(window, FormProperty, form);
    SetWindowIcons(window);
    ShowKeyboardCues(window);
    AllForms().push_back(form);
}

FormPeer::~FormPeer() {
    std::vector<TForm*>& forms = AllForms();
    forms.erase(std::remove(forms.begin(), forms.end(), form), forms.end());
    // The property goes before DestroyWindow, so FormWindowProc finds no form for the window's
    // last messages and does not use a peer that is half gone. The font is not deleted, as it
    // belongs to FontFor's cache.
    if (::IsWindow(window)) {
        ::RemovePropW(window, FormProperty);
        ::DestroyWindow(window);
    }
    ::DeleteObject(backgroundBrush);
}

TForm::TForm() : m_peer(std::make_unique<FormPeer>(this)) {}

TForm::~TForm() {
    // The controls must go while m_peer still exists, because ~ControlPeer looks into the form's
    // peer to clear activeControl. Members are destroyed only after this body.
    DeleteControls();
}

void TForm::SetCaption(const std::string& caption) {
    ::SetWindowTextW(m_peer->window, WideFromCp932(caption).c_str());
}

void TForm::SetClientSize(int width, int height) {
    // Width and height are design pixels: 400 × 300 becomes a client area of 600 × 450 at 144 dpi.
    SetClientPixels(m_peer->window, Scaled(width), Scaled(height));
}

void TForm::SetBorderStyle(TFormBorderStyle) {
    // A single fixed border: no resizing by dragging. Maximizing still enlarges the window, and
    // nothing in it moves or grows.
    RECT client{};
    ::GetClientRect(m_peer->window, &client);
    LONG style = ::GetWindowLongW(m_peer->window, GWL_STYLE);
    style &= ~WS_THICKFRAME;
    style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    ::SetWindowLongW(m_peer->window, GWL_STYLE, style);
    // Another frame would leave another client area, so the one measured before the change is
    // restored. It is already in the screen's pixels, hence SetClientPixels; SetClientSize would
    // scale it a second time.
    SetClientPixels(m_peer->window, client.right, client.bottom);
}

void TForm::SetPosition(TPosition position) {
    // Only remembered here; Show acts on it.
    m_peer->position = position;
}

void TForm::SetColor(TColor color) {
    // The colour and the brush must change together: for a label, FormWindowProc sets the text's
    // background from one and returns the other for the rest of the control.
    m_peer->background = ToColorRef(color);
    ::DeleteObject(m_peer->backgroundBrush);
    m_peer->backgroundBrush = ::CreateSolidBrush(m_peer->background);
    ::InvalidateRect(m_peer->window, nullptr, TRUE);
}

void TForm::SetFont(const TFont& font, TColor color) {
    // Controls copy the font and text colour when MakeControlWindow makes them, so this reaches
    // only those made afterwards. The old font is not deleted, since others may share it.
    m_peer->font = FontFor(font);
    m_peer->textColor = ToColorRef(color);
}

void TForm::ApplyTabOrder() {
    // Tab follows the form's own list (the loop moves the focus by it), so the windows' order
    // stays the order they were made in, which is the order they overlap in.
}

void TForm::Show() {
    // Centred on the first Show only, so a window the user has moved stays where it is when shown
    // again.
    if (!m_peer->placed && m_peer->position == poScreenCenter) {
        m_peer->placed = true;
        PlaceOnScreen(*m_peer);
    }
    ::ShowWindow(m_peer->window, SW_SHOWNORMAL);
    ::UpdateWindow(m_peer->window);
    if (m_peer->activeControl) {
        ::SetFocus(WindowOf(m_peer->activeControl));
    }
}

// Takes the same way as the title bar's close button. The message is sent, not posted, so DoClose
// has run and the window is hidden when this returns.
void TForm::Close() {
    ::SendMessageW(m_peer->window, WM_CLOSE, 0, 0);
}

bool TForm::Showing() const {
    return ::IsWindowVisible(m_peer->window) != FALSE;
}

TControl* TForm::ActiveControl() const {
    return m_peer->activeControl;
}

HWND TForm::Handle() const {
    return m_peer->window;
}

// What every control shares.

ControlPeer::~ControlPeer() {
    // The control is going (its peer goes last): its form no longer remembers it as the one
    // with the focus.
    if (TForm* form = control->Parent(); form && form->Peer().activeControl == control) {
        form->Peer().activeControl = nullptr;
    }
    // The window may have gone already along with its parent, which destroys its children.
    if (window && ::IsWindow(window)) {
        ::DestroyWindow(window);
    }
}

std::wstring WindowText(HWND window) {
    // The reported length can be more than the real one and leaves out the terminator, hence the
    // extra place and the cut to what was copied. An empty text gives a buffer of one and a result
    // of none.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Climbs from window towards the form, so a window inside a control answers with that control. A
// form's window ends the climb with null, which keeps it from going on to the form's owner.
TControl* ControlOfWindow(HWND window) {
    for (HWND at = window; at; at = ::GetParent(at)) {
        if (auto* control = static_cast<TControl*>(::GetPropW(at, ControlProperty))) {
            return control;
        }
        if (::GetPropW(at, FormProperty)) {
            return nullptr;
        }
    }
    return nullptr;
}

TForm* FormOfWindow(HWND window) {
    return static_cast<TForm*>(::GetPropW(window, FormProperty));
}

COLORREF ToColorRef(TColor color) {
    switch (color) {
        case clBtnFace:
            return ::GetSysColor(COLOR_BTNFACE);
        case clWindowText:
            return ::GetSysColor(COLOR_WINDOWTEXT);
        case clNavy:
            return RGB(0x00, 0x00, 0x80);
        case clGray:
            return RGB(0x80, 0x80, 0x80);
    }
    // A colour not listed above comes out as black.
    return 0;
}

// Each font is made once and shared by every form and control that asks for the same one, so
// callers must not delete what they get. The key can hold the unscaled height because the DPI does
// not change while the program runs.
HFONT FontFor(const TFont& font) {
    static std::map<std::tuple<std::string, int, int>, HFONT> fonts;
    const auto key = std::make_tuple(font.name, font.pixelHeight, static_cast<int>(font.charset));
    const auto found = fonts.find(key);
    if (found != fonts.end()) {
        return found->second;
    }
    LOGFONTW wanted{};
    // A negative height asks for the character height, as the window's sizes are given.
    wanted.lfHeight = -Scaled(font.pixelHeight);
    wanted.lfWeight = FW_NORMAL;
    wanted.lfCharSet = ShiftJisCharset;
    wanted.lfQuality = DEFAULT_QUALITY;
    wanted.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    const std::wstring face = font.name.empty() ? L"ＭＳ Ｐゴシック" : WideFromCp932(font.name);
    // copy writes no terminator; the zeros LOGFONTW starts with supply it, and one place is kept
    // free for that. A longer name is cut at 31 characters.
    face.copy(wanted.lfFaceName, LF_FACESIZE - 1);
    const HFONT made = ::CreateFontIndirectW(&wanted);
    fonts.emplace(key, made);
    return made;
}

void FocusWindow(HWND window, bool fromKeyboard) {
    ::SetFocus(window);
    if (TControl* control = ControlOfWindow(window)) {
        // Reached by the keyboard, an edit box selects its whole text so that typing replaces it;
        // otherwise the selection is left alone.
        if (fromKeyboard && PeerOf(control).kind == PeerKind::Edit) {
            ::SendMessageW(window, EM_SETSEL, 0, -1);
        }
        if (TForm* form = control->Parent()) {
            // Recorded here as well as in HandleCommonMessage, because window may lie inside the
            // control, and the control's own window then gets no WM_SETFOCUS.
            form->Peer().activeControl = control;
            ShowKeyboardCues(form->Peer().window);
        }
    }
}

HWND MakeControlWindow(TControl* control, TForm* parent, const wchar_t* className, DWORD style,
                       DWORD extendedStyle) {
    const HWND owner = parent ? parent->Peer().window : nullptr;
    style |= parent ? WS_CHILD | WS_CLIPSIBLINGS : WS_POPUP | WS_CAPTION;
    // Each child has an id of its own, by which owner-drawn controls name themselves.
    static int nextId = 100;
    // For a child window this argument is its id, but for a popup it would be a menu handle, so a
    // control without a parent passes null. The count runs on across all forms and no id is given
    // out twice.
    const auto id = parent ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId++)) : nullptr;
    const HWND window = ::CreateWindowExW(extendedStyle, className, L"", style, 0, 0, 0, 0, owner,
                                          id, Instance(), nullptr);
    if (!window) {
        return nullptr;
    }
    // A control made later lies over the ones before it.
    ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::SetPropW(window, ControlProperty, control);
    // The control's peer must exist before this call, as it does for TEdit, which hands it to
    // TControl's constructor. Its fields are filled before the subclass is set, because the
    // handlers use peer.window from their first message on.
    ControlPeer& peer = PeerOf(control);
    peer.window = window;
    peer.font = parent ? parent->Peer().font : FontFor(TFont{});
    peer.textColor = parent ? parent->Peer().textColor : ::GetSysColor(COLOR_WINDOWTEXT);
    ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(peer.font), FALSE);
    ::SetWindowSubclass(window, ControlWindowProc, 1, reinterpret_cast<DWORD_PTR>(&peer));
    return window;
}

HWND TooltipOf(TForm* form) {
    FormPeer& peer = form->Peer();
    // Made on first use, one for each form. The form's window owns it, so it is destroyed together
    // with that window.
    if (!peer.tooltip) {
        peer.tooltip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                         WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, peer.window,
                                         nullptr, Instance(), nullptr);
    }
    return peer.tooltip;
}

LRESULT CallOriginal(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // DefSubclassProc works only inside a subclass procedure, so this may be called only while
    // ControlWindowProc is handling a message. A handler uses it to let the system act first, as
    // with WM_PAINT in the edit box, and then returns true so that the message is not passed on
    // twice.
    return ::DefSubclassProc(window, message, wParam, lParam);
}

bool HandleCommonMessage(ControlPeer& peer, UINT message, WPARAM, LPARAM, LRESULT& result) {
    switch (message) {
        case WM_SETCURSOR:
            // A child window gets this message before its parent does, so the program-wide cursor
            // must be kept up here as well as in FormWindowProc.
            if (Screen->Cursor() != crDefault) {
                Screen->SetCursor(Screen->Cursor());
                result = TRUE;
                return true;
            }
            return false;
        case WM_SETFOCUS:
            if (TForm* form = peer.control->Parent()) {
                // Remembered so that the form can give the focus back when it is activated again.
                // The message still goes on, as the edit box has its own work to do with it.
                form->Peer().activeControl = peer.control;
            }
            return false;
        case WM_MOUSELEAVE:
            // The idle check that follows sees where the pointer went.
            return false;
        default:
            return false;
    }
}

// Offers a typed character to the control's key handler, and returns true when the handler has
// taken it by setting the key to zero. Any other change to the key is dropped: the caller goes on
// with the character it had.
bool OfferKeyPress(TObject* sender, const TKeyPressEvent& handler, wchar_t character) {
    if (!handler) {
        return false;
    }
    std::string bytes;
    try {
        bytes = Cp932FromWide(std::wstring_view(&character, 1));
    } catch (const std::exception&) {
        return false;
    }
    // The handler's key is a single byte, so only characters of one byte in code page 932 are
    // offered: ASCII and half-width katakana, but not kanji or full-width kana.
    if (bytes.size() != 1) {
        return false;
    }
    char key = bytes.front();
    Dispatch([&] { handler(sender, key); });
    return key == '\0';
}
