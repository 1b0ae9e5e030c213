#include "platform/Forms.h"

#include <algorithm>

#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QStyleFactory>

#include "platform/Controls.h"
#include "platform/qt/QtText.h"
#include "platform/qt/Widgets.h"

namespace {

// The window asks for the Windows face by name; IPAPGothic has the same metrics and ships in
// Debian, so the layout comes out as designed without any font configuration on the machine.
const QString WindowsUiFace = QStringLiteral("ＭＳ Ｐゴシック");
const QString LinuxUiFace = QStringLiteral("IPAPGothic");

}  // namespace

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

QFont ToQFont(const TFont& font) {
    QFont qtFont(ToQString(font.name));
    qtFont.setPixelSize(font.pixelHeight);
    return qtFont;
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

// The toolkit's application object, when this one made it.
class ApplicationPeer {
public:
    ApplicationPeer(int& argc, char** argv) : application(argc, argv) {}
    QApplication application;
};

TApplication::TApplication(int& argc, char** argv)
    : m_peer(std::make_unique<ApplicationPeer>(argc, argv)) {
    Application = this;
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
        m_mainForm->Show();
    }
    QApplication::exec();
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

FormWidget::FormWidget(TForm* form) : QWidget(nullptr), m_form(form) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    ExposeAsWindow(this);
}

bool FormWidget::event(QEvent* event) {
    if (event->type() == QEvent::ChildAdded) {
        static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
    }
    if (event->type() == QEvent::Leave) {
        MouseLeft();
    }
    return QWidget::event(event);
}

// Every control passes the pointer's leaving on to the window.
bool FormWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Leave && watched != this) {
        MouseLeft();
    }
    return QWidget::eventFilter(watched, event);
}

void FormWidget::MouseLeft() {
    TMessage message{CM_MOUSELEAVE, 0, 0, 0};
    m_form->Perform(message);
}

void FormWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_placed && m_position == poScreenCenter) {
        m_placed = true;
        CentreOnScreen(this);
    }
}

void FormWidget::closeEvent(QCloseEvent* event) {
    m_form->DoClose();
    event->accept();
}

TForm::TForm() : m_peer(std::make_unique<FormPeer>(this)) {}

TForm::~TForm() {
    DeleteControls();
}

void TForm::SetCaption(const std::string& caption) {
    WidgetOf(this)->setWindowTitle(ToQString(caption));
}

void TForm::SetClientSize(int width, int height) {
    WidgetOf(this)->setFixedSize(width, height);
}

void TForm::SetBorderStyle(TFormBorderStyle) {
    // A single fixed border: no resizing by dragging. Window managers offer no maximize for a
    // fixed-size window, which is just as well: nothing in it would move or grow.
    WidgetOf(this)->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

void TForm::SetPosition(TPosition position) {
    WidgetOf(this)->SetPosition(position);
}

void TForm::SetColor(TColor color) {
    QWidget* window = WidgetOf(this);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, ToQColor(color));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

void TForm::SetFont(const TFont& font, TColor color) {
    QWidget* window = WidgetOf(this);
    window->setFont(ToQFont(font));
    QPalette palette = window->palette();
    palette.setColor(QPalette::WindowText, ToQColor(color));
    window->setPalette(palette);
}

void TForm::ApplyTabOrder() {
    for (std::size_t i = 1; i < m_tabOrder.size(); ++i) {
        QWidget::setTabOrder(WidgetOf(m_tabOrder[i - 1]), WidgetOf(m_tabOrder[i]));
    }
}

void TForm::Show() {
    WidgetOf(this)->show();
}

void TForm::Close() {
    WidgetOf(this)->close();
}

bool TForm::Showing() const {
    return WidgetOf(this)->isVisible();
}

TControl* TForm::ActiveControl() const {
    const QWidget* focus = QApplication::focusWidget();
    for (TControl* control : m_controls) {
        if (focus && WidgetOf(control) == focus) {
            return control;
        }
    }
    return nullptr;
}

HWND TForm::Handle() const {
    return &m_peer->handle;
}
