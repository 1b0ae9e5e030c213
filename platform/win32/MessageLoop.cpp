// The system's headers first, as the backend has them (see SystemApi.h).
#include "platform/win32/SystemApi.h"

#include <cctype>
#include <vector>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/win32/Peers.h"

// The message loop on the Win32 API. It routes the keys the way the desktop's form library does:
// Tab and the arrow keys move the focus, Enter presses a focused button, accelerators press their
// buttons, and everything else reaches the control. Once the queue has run empty it looks where
// the mouse pointer is, for the forms' CM_MOUSELEAVE.

namespace {

bool KeyHeld(int key) {
    return (::GetKeyState(key) & 0x8000) != 0;
}

TForm* FormOf(const TControl* control) {
    return control ? control->Parent() : nullptr;
}

// The control under the mouse pointer, as the window to compare: one of the form's controls,
// the form itself, or nullptr when the pointer is elsewhere.
HWND WindowUnderMouse(FormPeer& peer) {
    POINT point{};
    if (!::GetCursorPos(&point)) {
        return nullptr;
    }
    HWND under = ::WindowFromPoint(point);
    while (under && under != peer.window) {
        if (ControlOfWindow(under) && FormOf(ControlOfWindow(under)) == peer.form) {
            return WindowOf(ControlOfWindow(under));
        }
        under = ::GetParent(under);
    }
    return under;
}

// Once the queue has run empty: when the control under the pointer has changed, the form hears
// that the pointer left the one before.
void CheckMouse(TForm* form) {
    FormPeer& peer = form->Peer();
    if (!::IsWindowVisible(peer.window)) {
        return;
    }
    const HWND under = WindowUnderMouse(peer);
    if (under == peer.underMouse) {
        return;
    }
    const HWND left = peer.underMouse;
    peer.underMouse = under;
    if (under) {
        // The pointer leaving the window altogether is a message too, so the change is seen.
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, under, 0};
        ::TrackMouseEvent(&track);
    }
    if (left) {
        TMessage message{CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(left), 0};
        form->Perform(message);
    }
}

void Idle() {
    for (TForm* form : AllForms()) {
        CheckMouse(form);
    }
}

// The keys that move the focus or press a button, taken before the control sees them. Returns
// true when the message is used up.
bool PreTranslate(const MSG& message) {
    TControl* control = ControlOfWindow(message.hwnd);
    TForm* form = FormOf(control);
    if (!control || !form) {
        return false;
    }
    const bool ctrl = KeyHeld(VK_CONTROL);
    const bool alt = KeyHeld(VK_MENU);
    const bool shift = KeyHeld(VK_SHIFT);
    auto* button = dynamic_cast<TBitBtn*>(control);
    switch (message.message) {
        case WM_KEYDOWN:
            if (message.wParam == VK_TAB && !ctrl && !alt) {
                form->SelectNext(control, !shift, true);
                return true;
            }
            if (button && message.wParam == VK_RETURN && !ctrl && !alt && !shift) {
                // A focused button is pressed as Enter goes down; no character follows.
                button->Click();
                return true;
            }
            if (button && !ctrl && !alt &&
                (message.wParam == VK_RIGHT || message.wParam == VK_DOWN ||
                 message.wParam == VK_LEFT || message.wParam == VK_UP)) {
                form->SelectNext(control, message.wParam == VK_RIGHT || message.wParam == VK_DOWN,
                                 false);
                return true;
            }
            return false;
        case WM_CHAR:
            if (button) {
                // A button takes no characters, so a plain letter or digit goes to the window's
                // accelerators first, then to the button's key-press handler.
                const auto character = static_cast<wchar_t>(message.wParam);
                if (character < 0x80 && std::isalnum(static_cast<unsigned char>(character)) &&
                    form->DialogChar(static_cast<char>(character))) {
                    return true;
                }
                return OfferKeyPress(button, button->OnKeyPress, character);
            }
            return false;
        case WM_SYSCHAR: {
            const auto character = static_cast<wchar_t>(message.wParam);
            return character < 0x80 && std::isalnum(static_cast<unsigned char>(character)) &&
                   form->DialogChar(static_cast<char>(character));
        }
        default:
            return false;
    }
}

// Hands one message on: the keys the form takes first, the rest to its window.
void Deliver(const MSG& message) {
    if (message.message == WM_MOUSEMOVE) {
        // The pointer's leaving of the control before is told before it moves over the next, so
        // the next one's handler has the last word (the hand over the credit line stays).
        Idle();
    }
    if (!PreTranslate(message)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

}  // namespace

std::vector<TForm*>& AllForms() {
    static std::vector<TForm*> forms;
    return forms;
}

void RunLoop() {
    for (;;) {
        MSG message{};
        if (!::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            Idle();
            ::WaitMessage();
            continue;
        }
        if (message.message == WM_QUIT) {
            break;
        }
        Deliver(message);
    }
}

bool ProcessMessages() {
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            return false;
        }
        Deliver(message);
    }
    Idle();
    return true;
}
