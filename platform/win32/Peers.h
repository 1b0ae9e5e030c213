#pragma once

// The Win32 backend's own declarations: the peers that stand behind the layer's classes, each a
// real window of the system. Only the backend and its tests see this.

#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Grids.h"
#include "platform/win32/SystemApi.h"

/// What kind of window a control's peer is.
enum class PeerKind { Label, Shape, Edit, Button, Grid };

/// A control's window, with the font and colour it draws its text in. The window is destroyed
/// with the peer.
class ControlPeer {
public:
    /// The peer of control, a window of kind.
    ControlPeer(TControl* control, PeerKind kind) : control(control), kind(kind) {}
    virtual ~ControlPeer();
    ControlPeer(const ControlPeer&) = delete;
    ControlPeer& operator=(const ControlPeer&) = delete;

    /// The control it stands for.
    TControl* control;
    /// Its kind.
    PeerKind kind;
    /// Its window.
    HWND window = nullptr;
    /// The font it uses (the form's until it has one of its own); owned by the font cache.
    HFONT font = nullptr;
    /// The colour of its text.
    COLORREF textColor = 0;
    /// The hint shown while the mouse rests on it (wide), empty for none.
    std::wstring hint;
    /// Whether a screen reader is told of each caption set, as of a status line.
    bool status = false;
};

/// A form's top-level window and what it remembers: the control that has (or last had) the
/// focus, and where it goes when first shown.
class FormPeer {
public:
    /// The peer of form; its window is made at once, hidden.
    explicit FormPeer(TForm* form);
    ~FormPeer();
    FormPeer(const FormPeer&) = delete;
    FormPeer& operator=(const FormPeer&) = delete;

    /// The form it stands for.
    TForm* form;
    /// Its window.
    HWND window = nullptr;
    /// The font of its controls.
    HFONT font = nullptr;
    /// The colour of its text.
    COLORREF textColor = 0;
    /// The colour of its background.
    COLORREF background = 0;
    /// Its background brush.
    HBRUSH backgroundBrush = nullptr;
    /// Where the window goes when first shown.
    TPosition position = poScreenCenter;
    /// Whether it has been placed already.
    bool placed = false;
    /// The control that has the focus, or had it last while the window was active.
    TControl* activeControl = nullptr;
    /// The control under the mouse pointer when the program last looked (nullptr: none of the
    /// window's, or the window itself).
    HWND underMouse = nullptr;
    /// The tooltip window that shows the controls' hints, once one has a hint.
    HWND tooltip = nullptr;
};

/// The peer of a control.
inline ControlPeer& PeerOf(const TControl* control) {
    return control->Peer();
}

/// The peer of a control as the kind of peer it is.
template <class Peer>
Peer& As(const TControl* control) {
    return static_cast<Peer&>(PeerOf(control));
}

/// The text of a window (wide).
std::wstring WindowText(HWND window);

/// The window of a control.
inline HWND WindowOf(const TControl* control) {
    return control->Peer().window;
}

/// The control whose window is window (or holds it, for a control made of several windows), or
/// nullptr.
TControl* ControlOfWindow(HWND window);

/// The form whose top-level window is window, or nullptr.
TForm* FormOfWindow(HWND window);

/// The system colour or fixed colour for a desktop colour.
COLORREF ToColorRef(TColor color);

/// A font as the window asks for it, made once and kept for the program's life.
HFONT FontFor(const TFont& font);

/// Gives window the keyboard focus; an edit box reached by the keyboard selects its text. The
/// window's focus mark shows, as after a Tab.
void FocusWindow(HWND window, bool fromKeyboard);

/// The tooltip window of a form, which shows its controls' hints; made when first needed.
HWND TooltipOf(TForm* form);

/// Every form that exists, in the order they were made.
std::vector<TForm*>& AllForms();

/// Runs the message loop until a WM_QUIT comes.
void RunLoop();

/// Handles every message queued, as the message loop does, and then what the loop does once the
/// queue is empty; false when a WM_QUIT came (it is used up).
bool ProcessMessages();

/// The window class of every form.
extern const wchar_t* const FormClassName;

/// Makes the child window of a control on parent's window (or a window of its own when parent is
/// nullptr) and hooks it up to control.
HWND MakeControlWindow(TControl* control, TForm* parent, const wchar_t* className, DWORD style,
                       DWORD extendedStyle);

/// Runs the window procedure a control's class has for a message the backend does not take.
LRESULT CallOriginal(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

/// Handles what every control does alike (the application-wide cursor, the focus it takes, the
/// pointer's entry); true when the message is taken.
bool HandleCommonMessage(ControlPeer& peer, UINT message, WPARAM wParam, LPARAM lParam,
                         LRESULT& result);

/// The grid's part of a form's messages (its drawing, its rows' height and texts); true when
/// taken.
bool HandleGridParentMessage(HWND form, UINT message, WPARAM wParam, LPARAM lParam,
                             LRESULT& result);

/// The grid's own messages (keys, the context menu); true when taken.
bool HandleGridMessage(TStringGrid* grid, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT& result);

/// The edit box's own messages (characters, the kana input, the input method, pasting); true
/// when taken.
bool HandleEditMessage(TEdit* edit, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

/// The label's own messages (clicks, the mouse moving over it); true when taken.
bool HandleLabelMessage(TLabel* label, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

/// Gives window's accessible object (its client area) a role (an MSAA ROLE_SYSTEM_ value)
/// and, when name is not empty, a name, for the screen readers of Windows.
void Annotate(HWND window, long role, const std::wstring& name);

/// Tells screen readers that the name of window's accessible object has changed.
void AnnounceName(HWND window);

/// Offers a typed character (wide) to a key-press handler as its CP932 byte; true when the
/// handler swallowed it.
bool OfferKeyPress(TObject* sender, const TKeyPressEvent& handler, wchar_t character);
