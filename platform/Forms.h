#pragma once

#include <QColor>
#include <QEvent>
#include <QFont>
#include <QWidget>

#include <exception>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

/// What event handlers receive as their sender.
using TObject = QObject;

/// A handler without arguments beyond its sender.
using TNotifyEvent = std::function<void(TObject* sender)>;

/// A handler of a typed character (one CP932 byte); setting key to '\0' swallows it.
using TKeyPressEvent = std::function<void(TObject* sender, char& key)>;

struct TMessage;

/// The colours the window uses, by their desktop names.
enum TColor { clBtnFace, clWindowText, clNavy, clGray };

/// The Qt colour for a desktop colour.
QColor ToQColor(TColor color);

/// Text alignment of labels.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

/// The character sets a font can ask for; the window asks for Shift-JIS only.
enum TFontCharset { SHIFTJIS_CHARSET };

/// A font: face name (CP932), character height in pixels, character set.
QFont MakeFont(const std::string& name, int pixelHeight, TFontCharset charset);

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

/// The application object: its title, the main form and the message loop, and the default report
/// of a failure that leaves an event handler. Needs a QApplication; there is one at a time.
class TApplication {
public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    /// Prepares the application: style, the Japanese UI font, and the title's use.
    void Initialize();
    /// Sets the title (CP932) that names the taskbar entry and captions the error boxes.
    void SetTitle(const std::string& title);
    /// The title, CP932.
    const std::string& Title() const { return m_title; }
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
    std::string m_title;
    QWidget* m_mainForm = nullptr;
};

/// The one application object.
extern TApplication* Application;

/// Runs an event handler through the application's failure report (or directly when there is no
/// application object).
void Dispatch(const std::function<void()>& handler);

/// Moves window to the middle of its screen, keeping its top on the screen.
void CentreOnScreen(QWidget* window);

/// The one screen object.
extern TScreen* const Screen;

/// What happens to a form after its closing handler: the window closes.
enum TCloseAction { caFree };

/// A handler of a form's closing.
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;

/// Border styles of a form.
enum TFormBorderStyle { bsSingle };

/// Where a form is placed when first shown.
enum TPosition { poScreenCenter };

/// A top-level window whose controls are laid out in client-area pixels.
class TForm : public QWidget {
    Q_OBJECT
public:
    TForm();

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
    void SetFont(const QFont& font, TColor color);
    /// Sets the tab order of the form's controls, first to last.
    void SetTabOrder(std::initializer_list<QWidget*> controls);
    /// The form's controls in tab order.
    const std::vector<QWidget*>& TabOrder() const { return m_tabOrder; }
    /// Closes the window, running the closing handler.
    void Close() { close(); }
    /// The window, for the messages posted to it.
    QWidget* Handle() { return this; }
    /// Moves the focus from current to the next (or previous) control in tab order that is
    /// visible and enabled, and a tab stop when tabStopsOnly; wraps at either end, and current
    /// keeps the focus when no other control qualifies. An edit box reached this way selects
    /// its text.
    void SelectNext(QWidget* current, bool forward, bool tabStopsOnly);
    /// Presses the button whose accelerator is character; returns whether there was one.
    bool DialogChar(QChar character);
    /// Called at the end of construction, once every control exists.
    TNotifyEvent OnCreate;
    /// Called when the window closes.
    TCloseEvent OnClose;

    /// The queued form of a WM_NEXTDLGCTL focus move.
    class NextControlEvent : public QEvent {
    public:
        explicit NextControlEvent(bool forward) : QEvent(EventType()), m_forward(forward) {}
        static QEvent::Type EventType();
        bool Forward() const { return m_forward; }

    private:
        bool m_forward;
    };

protected:
    /// Runs OnCreate; the derived form calls it when its controls are in place.
    void DoCreate();
    /// CM_MOUSELEAVE: the pointer left the window or one of its controls.
    virtual void CMMouseLeave(TMessage& message);
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void MouseLeft();

    std::vector<QWidget*> m_tabOrder;
    TPosition m_position = poScreenCenter;
    bool m_placed = false;
};
