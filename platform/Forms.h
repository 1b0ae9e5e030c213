#pragma once

#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinApi.h"

// The desktop layer's interface: the window code is written against these classes only, and each
// backend (platform/qt/, platform/win32/) supplies what stands behind them. No system type appears
// here; a class keeps its system half behind a pointer to a peer that the backend defines.

class TControl;
class TForm;

/// What event handlers receive as their sender: a form or one of its controls.
class TObject {
public:
    virtual ~TObject() = default;
};

/// A handler without arguments beyond its sender.
using TNotifyEvent = std::function<void(TObject* sender)>;

/// A handler of a typed character (one CP932 byte); setting key to '\0' swallows it.
using TKeyPressEvent = std::function<void(TObject* sender, char& key)>;

/// The colours the window uses, by their desktop names.
enum TColor { clBtnFace, clWindowText, clNavy, clGray };

/// Text alignment of labels.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

/// The character sets a font can ask for; the window asks for Shift-JIS only.
enum TFontCharset { SHIFTJIS_CHARSET };

/// A font as the window asks for it.
struct TFont {
    /// The face name, CP932.
    std::string name;
    /// The character height in pixels.
    int pixelHeight = 12;
    /// The character set.
    TFontCharset charset = SHIFTJIS_CHARSET;
};

/// A font: face name (CP932), character height in pixels, character set.
TFont MakeFont(const std::string& name, int pixelHeight, TFontCharset charset);

/// The application-wide cursors.
enum TCursor { crDefault, crHourGlass, crHandPoint };

/// The screen object: the cursor for the whole application.
class TScreen {
public:
    /// Sets the cursor of every window; crDefault lets each control show its own again.
    void SetCursor(TCursor cursor);
    /// The cursor last set.
    TCursor Cursor() const { return m_cursor; }

private:
    TCursor m_cursor = crDefault;
};

/// The one screen object.
extern TScreen* const Screen;

/// The backend's half of the application (its toolkit's application object, if any).
class ApplicationPeer;

/// The application object: its title, the main form and the message loop, and the default report
/// of a failure that leaves an event handler. There is one at a time.
class TApplication {
public:
    /// The program's application, made from its command line (which it does not otherwise use).
    TApplication(int& argc, char** argv);
    /// An application on the toolkit's own application object, made already (as by a test).
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    /// Prepares the application: style, the Japanese UI font, and the title's use.
    void Initialize();
    /// Sets the title (CP932) that names the taskbar entry and captions the error boxes.
    void SetTitle(const std::string& title);
    /// Sets the program's icon from an XPM picture.
    void SetIcon(const char* const* xpm);
    /// Creates a form of type Form; the first one created becomes the main form.
    template <class Form>
    void CreateForm(Form*& reference) {
        reference = new Form();
        if (!m_mainForm) {
            m_mainForm = reference;
        }
    }
    /// Shows the main form and runs the message loop until it closes.
    void Run();
    /// The default error report: the failure's message in the error box, captioned with the
    /// title, with a full stop added when the message needs one.
    void ShowException(const std::exception& error);
    /// Runs an event handler; a failure that leaves it goes to ShowException.
    void HandleEvent(const std::function<void()>& handler);

private:
    std::unique_ptr<ApplicationPeer> m_peer;
    std::string m_title;
    TForm* m_mainForm = nullptr;
};

/// The one application object.
extern TApplication* Application;

/// Runs an event handler through the application's failure report (or directly when there is no
/// application object).
void Dispatch(const std::function<void()>& handler);

/// What happens to a form after its closing handler: the window closes.
enum TCloseAction { caFree };

/// A handler of a form's closing.
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;

/// Border styles of a form.
enum TFormBorderStyle { bsSingle };

/// Where a form is placed when first shown.
enum TPosition { poScreenCenter };

/// The backend's half of a form: its top-level window.
class FormPeer;

/// A top-level window whose controls are laid out in client-area pixels. It owns the controls
/// made on it and deletes them with itself.
class TForm : public TObject {
public:
    TForm();
    ~TForm() override;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    /// Sets the window's caption (CP932).
    void SetCaption(const std::string& caption);
    /// Sets the client area's size; with bsSingle the user cannot change it.
    void SetClientSize(int width, int height);
    /// Sets the border style.
    void SetBorderStyle(TFormBorderStyle style);
    /// Sets where the window goes when first shown.
    void SetPosition(TPosition position);
    /// Sets the background colour.
    void SetColor(TColor color);
    /// Sets the font that controls without their own use.
    void SetFont(const TFont& font, TColor color);
    /// Sets the tab order of the form's controls, first to last.
    void SetTabOrder(std::initializer_list<TControl*> controls);
    /// The form's controls in tab order.
    const std::vector<TControl*>& TabOrder() const { return m_tabOrder; }
    /// Shows the window.
    void Show();
    /// Closes the window, running the closing handler.
    void Close();
    /// Whether the window is on the screen.
    bool Showing() const;
    /// The control that has the keyboard focus, or nullptr when none of this form's has.
    TControl* ActiveControl() const;
    /// The window, for the messages posted to it.
    HWND Handle() const;
    /// Handles a message sent or posted to the window: WM_NEXTDLGCTL and CM_MOUSELEAVE.
    void Perform(TMessage& message);
    /// Moves the focus from current to the next (or previous) control in tab order that is
    /// visible and enabled, and a tab stop when tabStopsOnly; wraps at either end, and current
    /// keeps the focus when no other control qualifies. An edit box reached this way selects
    /// its text.
    void SelectNext(TControl* current, bool forward, bool tabStopsOnly);
    /// Presses the button whose accelerator is the ASCII letter or digit key (either case);
    /// returns whether there was one.
    bool DialogChar(char key);
    /// Called at the end of construction, once every control exists.
    TNotifyEvent OnCreate;
    /// Called when the window closes.
    TCloseEvent OnClose;

    /// The controls made on the form, in the order they were made.
    const std::vector<TControl*>& Controls() const { return m_controls; }
    /// The backend's half of the form.
    FormPeer& Peer() const { return *m_peer; }
    /// Runs the closing handler, as the window closes.
    void DoClose();

protected:
    /// Runs OnCreate; the derived form calls it when its controls are in place.
    void DoCreate();
    /// CM_MOUSELEAVE: the pointer left the window or one of its controls.
    virtual void CMMouseLeave(TMessage& message);

private:
    friend class TControl;

    // The backend's side of SetTabOrder: Tab follows m_tabOrder.
    void ApplyTabOrder();
    // Deletes the controls made on the form; the backend's destructor calls it first.
    void DeleteControls();

    std::unique_ptr<FormPeer> m_peer;
    std::vector<TControl*> m_controls;  // owned
    std::vector<TControl*> m_tabOrder;
};
