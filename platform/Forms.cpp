/*
 * Runs event handlers, reports the failures that leave them, and moves focus and key presses among
 * a form's controls. Dispatch hands a handler to the application object, whose HandleEvent turns
 * an exception into an error box. A form works from two lists: m_controls, which owns the controls
 * and is searched for accelerators, and m_tabOrder, which SelectNext walks.
 */
#include "platform/Forms.h"

#include <algorithm>
#include <new>
#include <string>

#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "text/Cp932.h"
#include "text/ReportText.h"

// What the application object and the form do the same way on every desktop; the backends
// supply the rest.

namespace {

TScreen TheScreen;

}  // namespace

TApplication* Application = nullptr;
TScreen* const Screen = &TheScreen;

void TApplication::ShowException(const std::exception& error) {
    // An allocation that failed carries only the library's name for it; the user gets words.
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        static const std::string outOfMemory = Utf8ToCp932("メモリが足りません");
        ShowErrorBox(m_title, WithFullStop(outOfMemory));
        return;
    }
    ShowErrorBox(m_title, WithFullStop(error.what()));
}

// Catches what derives from std::exception; anything else thrown passes on to the caller.
void TApplication::HandleEvent(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(error);
    }
}

void Dispatch(const std::function<void()>& handler) {
    if (Application) {
        Application->HandleEvent(handler);
    } else {
        handler();
    }
}

void TForm::SetTabOrder(std::initializer_list<TControl*> controls) {
    m_tabOrder.assign(controls);
    ApplyTabOrder();
}

void TForm::SelectNext(TControl* current, bool forward, bool tabStopsOnly) {
    const auto count = static_cast<std::ptrdiff_t>(m_tabOrder.size());
    if (count == 0) {
        return;
    }
    const auto found = std::find(m_tabOrder.begin(), m_tabOrder.end(), current);
    // A control outside the tab order starts just beyond an end, so the first step lands on the
    // first control going forward or the last going back.
    const std::ptrdiff_t start =
        found == m_tabOrder.end() ? (forward ? -1 : count) : found - m_tabOrder.begin();
    for (std::ptrdiff_t step = 1; step <= count; ++step) {
        // The remainder of a negative number is negative, hence the added count: one step back
        // from 0 among 3 gives -1, then 2. The last step comes round to current itself.
        const std::ptrdiff_t at = ((forward ? start + step : start - step) % count + count) % count;
        TControl* candidate = m_tabOrder[static_cast<std::size_t>(at)];
        if (candidate->Visible() && candidate->Enabled() &&
            (!tabStopsOnly || candidate->TabStop())) {
            candidate->FocusFromKeyboard(forward);
            return;
        }
    }
}

bool TForm::DialogChar(char key) {
    if (key >= 'a' && key <= 'z') {
        key = static_cast<char>(key - 'a' + 'A');
    }
    for (TControl* control : m_controls) {
        auto* button = dynamic_cast<TBitBtn*>(control);
        // A button without an accelerator holds '\0', so that key must never match. When two
        // buttons share a key, the one made first wins.
        if (button && key != '\0' && button->Accelerator() == key && button->Visible() &&
            button->Enabled()) {
            button->Click();
            return true;
        }
    }
    return false;
}

void TForm::Perform(TMessage& message) {
    switch (message.Msg) {
        case WM_NEXTDLGCTL:
            // Only the relative form is handled: WParam 0 moves to the next tab stop, any other
            // value to the previous one.
            if (message.LParam == 0) {
                SelectNext(ActiveControl(), message.WParam == 0, true);
            }
            break;
        case CM_MOUSELEAVE:
            Dispatch([&] { CMMouseLeave(message); });
            break;
        default:
            break;
    }
}

void TForm::CMMouseLeave(TMessage&) {}

// Runs without Dispatch, so a failure in OnCreate reaches whoever is constructing the form.
void TForm::DoCreate() {
    if (OnCreate) {
        OnCreate(this);
    }
}

void TForm::DoClose() {
    TCloseAction action = caFree;
    if (OnClose) {
        Dispatch([&] { OnClose(this, action); });
    }
}

void TForm::DeleteControls() {
    // Each control leaves the list as it goes.
    while (!m_controls.empty()) {
        // ~TControl erases the control from m_controls, which is what ends this loop; a
        // range-based loop would be left with invalid iterators.
        delete m_controls.back();
    }
    m_tabOrder.clear();
}

TFont MakeFont(const std::string& name, int pixelHeight, TFontCharset charset) {
    return {name, pixelHeight, charset};
}
