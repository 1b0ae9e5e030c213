#include "platform/Forms.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QPixmap>
#include <QScreen>
#include <QStyleFactory>

#include "platform/Accessibility.h"
#include "platform/Dialogs.h"
#include "platform/WinApi.h"
#include "platform/qt/QtText.h"
#include "text/Cp932.h"

namespace {

// The window asks for the Windows face by name; IPAPGothic has the same metrics and ships in
// Debian, so the layout comes out as designed without any font configuration on the machine.
const QString WindowsUiFace = QStringLiteral("ＭＳ Ｐゴシック");
const QString LinuxUiFace = QStringLiteral("IPAPGothic");

TScreen TheScreen;

}  // namespace

TApplication* Application = nullptr;
TScreen* const Screen = &TheScreen;

QColor ToQColor(TColor color) {
    switch (color) {
        case clBtnFace:
            return QApplication::palette().color(QPalette::Window);
        case clWindowText:
            return QApplication::palette().color(QPalette::WindowText);
        case clNavy:
            return QColor(0x00, 0x00, 0x80);
        case clGray:
            return QColor(0x80, 0x80, 0x80);
    }
    return {};
}

QFont MakeFont(const std::string& name, int pixelHeight, TFontCharset) {
    QFont font(ToQString(name));
    font.setPixelSize(pixelHeight);
    return font;
}

void TScreen::SetCursor(TCursor cursor) {
    const bool overridden = QGuiApplication::overrideCursor() != nullptr;
    if (cursor == m_cursor && overridden == (cursor != crDefault)) {
        return;  // mouse moves ask for the same cursor again and again
    }
    m_cursor = cursor;
    // One override at most, so crDefault always gives every control its own cursor back.
    while (QGuiApplication::overrideCursor()) {
        QGuiApplication::restoreOverrideCursor();
    }
    switch (cursor) {
        case crDefault:
            break;
        case crHourGlass:
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            break;
        case crHandPoint:
            QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
            break;
    }
}

TApplication::TApplication() {
    Application = this;
}

TApplication::~TApplication() {
    if (Application == this) {
        Application = nullptr;
    }
}

void TApplication::Initialize() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont::insertSubstitution(WindowsUiFace, LinuxUiFace);
}

void TApplication::SetTitle(const std::string& title) {
    m_title = title;
    // The desktop knows the program by its entry, mitsuketarou.desktop, whose name is this title;
    // the entry's file name ties the windows to it (the window class is the same name). Qt's
    // application display name is left alone: Qt would append it to every window's caption.
    QGuiApplication::setDesktopFileName(QStringLiteral("mitsuketarou"));
}

void TApplication::SetIcon(const char* const* xpm) {
    QApplication::setWindowIcon(QIcon(QPixmap(xpm)));
}

void TApplication::Run() {
    if (m_mainForm) {
        m_mainForm->show();
    }
    QApplication::exec();
}

void TApplication::ShowException(const std::exception& error) {
    ShowErrorBox(ToQString(m_title), ToQString(WithFullStop(error.what())));
}

void TApplication::HandleEvent(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(error);
    }
}

void CentreOnScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen) {
        return;
    }
    // Never with the title bar above the top of a screen too small for the window.
    const QRect area = screen->availableGeometry();
    const QPoint centred = area.center() - QRect(QPoint(), window->frameGeometry().size()).center();
    window->move(std::max(centred.x(), area.left()), std::max(centred.y(), area.top()));
}

void Dispatch(const std::function<void()>& handler) {
    if (Application) {
        Application->HandleEvent(handler);
    } else {
        handler();
    }
}

TForm::TForm() : QWidget(nullptr) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    ExposeAsWindow(this);
}

void TForm::SetCaption(const std::string& caption) {
    setWindowTitle(ToQString(caption));
}

void TForm::SetClientSize(int width, int height) {
    setFixedSize(width, height);
}

void TForm::SetBorderStyle(TFormBorderStyle) {
    // A single fixed border: no resizing by dragging. Window managers offer no maximize for a
    // fixed-size window, which is just as well: nothing in it would move or grow.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

void TForm::SetTabOrder(std::initializer_list<QWidget*> controls) {
    m_tabOrder.assign(controls);
    for (std::size_t i = 1; i < m_tabOrder.size(); ++i) {
        QWidget::setTabOrder(m_tabOrder[i - 1], m_tabOrder[i]);
    }
}

void TForm::SelectNext(QWidget* current, bool forward, bool tabStopsOnly) {
    const auto count = static_cast<std::ptrdiff_t>(m_tabOrder.size());
    if (count == 0) {
        return;
    }
    const auto found = std::find(m_tabOrder.begin(), m_tabOrder.end(), current);
    const std::ptrdiff_t start =
        found == m_tabOrder.end() ? (forward ? -1 : count) : found - m_tabOrder.begin();
    for (std::ptrdiff_t step = 1; step <= count; ++step) {
        const std::ptrdiff_t at = ((forward ? start + step : start - step) % count + count) % count;
        QWidget* candidate = m_tabOrder[static_cast<std::size_t>(at)];
        const bool qualifies = candidate->isVisibleTo(this) && candidate->isEnabled() &&
                               (!tabStopsOnly || (candidate->focusPolicy() & Qt::TabFocus));
        if (qualifies) {
            // A move by the keyboard: the control shows its focus mark as after Tab.
            window()->setAttribute(Qt::WA_KeyboardFocusChange);
            candidate->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

bool TForm::DialogChar(QChar character) {
    const QKeySequence wanted(
        QKeyCombination(Qt::AltModifier, Qt::Key(character.toUpper().unicode())));
    for (auto* button : findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(this) && button->isEnabled() && !button->shortcut().isEmpty() &&
            button->shortcut() == wanted) {
            button->click();
            return true;
        }
    }
    return false;
}

QEvent::Type TForm::NextControlEvent::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void TForm::CMMouseLeave(TMessage&) {}

bool TForm::event(QEvent* event) {
    if (event->type() == NextControlEvent::EventType()) {
        SelectNext(focusWidget(), static_cast<NextControlEvent*>(event)->Forward(), true);
        return true;
    }
    if (event->type() == QEvent::ChildAdded) {
        static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
    }
    if (event->type() == QEvent::Leave) {
        MouseLeft();
    }
    return QWidget::event(event);
}

// Every control passes the pointer's leaving on to the window.
bool TForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Leave && watched != this) {
        MouseLeft();
    }
    return QWidget::eventFilter(watched, event);
}

void TForm::MouseLeft() {
    TMessage message{CM_MOUSELEAVE, 0, 0, 0};
    Dispatch([&] { CMMouseLeave(message); });
}

void TForm::SetPosition(TPosition position) {
    m_position = position;
}

void TForm::SetColor(TColor color) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ToQColor(color));
    setPalette(palette);
    setAutoFillBackground(true);
}

void TForm::SetFont(const QFont& font, TColor color) {
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, ToQColor(color));
    setPalette(palette);
}

void TForm::DoCreate() {
    if (OnCreate) {
        OnCreate(this);
    }
}

void TForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_placed && m_position == poScreenCenter) {
        m_placed = true;
        CentreOnScreen(this);
    }
}

void TForm::closeEvent(QCloseEvent* event) {
    TCloseAction action = caFree;
    if (OnClose) {
        Dispatch([&] { OnClose(this, action); });
    }
    event->accept();
}
