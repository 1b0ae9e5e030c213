#include "platform/Controls.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QValidator>

#include <algorithm>
#include <optional>

#include "platform/Colors.h"
#include "platform/qt/KanaInput.h"
#include "platform/qt/QtText.h"
#include "platform/qt/Widgets.h"
#include "text/ConditionInput.h"
#include "text/Cp932.h"

namespace {

// Keeps out of an edit box any character that CP932 cannot hold, whether typed, pasted or
// committed by an input method.
class Cp932Validator : public QValidator {
public:
    using QValidator::QValidator;
    // Invalid, not Intermediate, makes QLineEdit undo a user's edit that breaks the rule, so the
    // box goes back to the text it had.
    State validate(QString& input, int&) const override {
        return FitsCp932(input) ? Acceptable : Invalid;
    }
};

// A filled rectangle with a black outline.
class ShapeWidget : public QWidget {
public:
    explicit ShapeWidget(QWidget* parent) : QWidget(parent), m_brush(ToQColor(clBtnFace)) {}
    void SetBrush(const QColor& brush) {
        m_brush = brush;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(m_brush);
        // The one-pixel outline reaches one pixel past the size given, so a widget of 20 by 10
        // needs a rectangle of 19 by 9 to keep its right and bottom edges in view.
        painter.drawRect(0, 0, width() - 1, height() - 1);
    }

private:
    QColor m_brush;
};

// The character an event types, as the single CP932 byte key-press handlers take, or nothing for
// keys that type no such character.
std::optional<char> TypedByte(const QKeyEvent* event) {
    const QString text = event->text();
    // Keys without text, such as the arrows, stop here, and so does a character that takes two
    // UTF-16 units.
    if (text.size() != 1) {
        return std::nullopt;
    }
    try {
        const std::string bytes = ToCp932(text);
        // A kanji is two bytes in CP932 and gives nothing; a half-width katakana is one byte and
        // passes.
        if (bytes.size() == 1) {
            return bytes.front();
        }
    } catch (const EncodingError&) {
    }
    return std::nullopt;
}

// Offers the character that event types to handler; returns true when the handler swallowed it.
bool OfferKeyPress(TObject* sender, const TKeyPressEvent& handler, QKeyEvent* event) {
    const auto typed = TypedByte(event);
    if (!handler || !typed) {
        return false;
    }
    char key = *typed;
    // The handler is given key itself, not a copy, and swallows the character by setting it to
    // zero. Otherwise the caller goes on with the event, which still carries the character first
    // typed.
    Dispatch([&] { handler(sender, key); });
    if (key != '\0') {
        return false;
    }
    event->accept();
    return true;
}

// The cast is unchecked. It holds because each constructor below gives its control a widget of the
// class that the control's methods name here.
template <class Widget>
Widget* As(const TControl* control) {
    return static_cast<Widget*>(WidgetOf(control));
}

}  // namespace

// The properties every control has.

void PeerDeleter::operator()(ControlPeer* peer) const {
    delete peer;
}

void TControl::SetBounds(int left, int top, int width, int height) {
    WidgetOf(this)->setGeometry(left, top, width, height);
}

void TControl::SetVisible(bool visible) {
    WidgetOf(this)->setVisible(visible);
}

bool TControl::Visible() const {
    // Asks for the control's own state: isVisible would also be false while the window around it
    // is not shown.
    return !WidgetOf(this)->isHidden();
}

void TControl::SetEnabled(bool enabled) {
    WidgetOf(this)->setEnabled(enabled);
}

bool TControl::Enabled() const {
    // Qt hands a disabled parent's state down to its children, so this can be false without a call
    // to SetEnabled.
    return WidgetOf(this)->isEnabled();
}

// Shows the focus mark, as a move by the keyboard does, but gives a neutral reason: on a Tab
// reason QLineEdit would also select its whole text.
void TControl::SetFocus() {
    QWidget* widget = WidgetOf(this);
    widget->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    widget->setFocus(Qt::OtherFocusReason);
}

void TControl::FocusFromKeyboard(bool forward) {
    QWidget* widget = WidgetOf(this);
    // A move by the keyboard: the control shows its focus mark as after Tab.
    widget->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    widget->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void TControl::SetFont(const TFont& font, TColor color) {
    WidgetOf(this)->setFont(ToQFont(font));
    SetFontColor(color);
}

void TControl::SetFontColor(TColor color) {
    QWidget* widget = WidgetOf(this);
    QPalette palette = widget->palette();
    QColor text = ToQColor(color);
    if (const std::optional<RgbColor> design = DesignColor(color)) {
        // Readable on the desktop's palette, a dark one too.
        const QColor back = palette.color(QPalette::Window);
        const RgbColor readable = ReadableOn(*design, {back.red(), back.green(), back.blue()});
        text = QColor(readable.red, readable.green, readable.blue);
    }
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    widget->setPalette(palette);
}

void TControl::SetHint(const std::string& hint) {
    WidgetOf(this)->setToolTip(ToQString(hint));
}

void TControl::SetAccessibleName(const std::string& name) {
    WidgetOf(this)->setAccessibleName(ToQString(name));
}

void TControl::SetTabStop(bool tabStop) {
    m_tabStop = tabStop;
    // Without a tab stop the control still takes the focus from a click; it is only left out of
    // Qt's Tab chain.
    WidgetOf(this)->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

// Labels.

LabelWidget::LabelWidget(TLabel* label, QWidget* parent)
    : QLabel(parent), m_label(label), m_designFont(font()) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMouseTracking(true);
}

void LabelWidget::SetBounds(const QRect& bounds) {
    // The rectangle asked for is kept apart from the widget's real geometry. FitToCaption starts
    // from it each time, so a long caption followed by a short one leaves no growth or shift
    // behind.
    m_bounds = bounds;
    FitToCaption();
}

void LabelWidget::SetText(const QString& text) {
    // Compared before setText replaces the old caption. CaptionSet is called even when nothing
    // changed, since a status label announces a repeated caption too.
    const bool textChanged = text != this->text();
    setText(text);
    FitToCaption();
    CaptionSet(this, textChanged);
}

void LabelWidget::SetAlignment(TAlignment alignment) {
    m_alignment = alignment;
    switch (alignment) {
        case taLeftJustify:
            setAlignment(Qt::AlignLeft | Qt::AlignTop);
            break;
        case taRightJustify:
            setAlignment(Qt::AlignRight | Qt::AlignTop);
            break;
        case taCenter:
            setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            break;
    }
    FitToCaption();
}

void LabelWidget::SetAutoSize(bool autoSize) {
    m_autoSize = autoSize;
    FitToCaption();
}

void LabelWidget::SetRoom(int left, int right) {
    m_roomLeft = left;
    m_roomRight = right;
    FitToCaption();
}

void LabelWidget::FitToCaption() {
    if (m_fitting) {
        return;
    }
    QFont used = m_designFont;
    int left = 0;
    int width = 0;
    for (;;) {
        const int needed = QFontMetrics(used).horizontalAdvance(text());
        left = m_bounds.left();
        width = m_autoSize ? needed : std::max(m_bounds.width(), needed);
        const int grown = width - m_bounds.width();
        if (!m_autoSize && m_alignment == taRightJustify) {
            left -= grown;
        } else if (!m_autoSize && m_alignment == taCenter) {
            left -= grown / 2;
        }
        const bool fits = left >= m_roomLeft && left + width - 1 <= m_roomRight;
        if (fits || used.pixelSize() <= TLabel::MinRoomFontPixels) {
            break;
        }
        used.setPixelSize(used.pixelSize() - 1);
    }
    m_fitting = true;
    setFont(used);
    m_fitting = false;
    const int height = std::max(m_bounds.height(), QFontMetrics(used).height());
    int top = m_bounds.top();
    if (parentWidget() && top + height > parentWidget()->height()) {
        top = std::max(0, parentWidget()->height() - height);
    }
    setGeometry(left, top, width, height);
}

void LabelWidget::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange && !m_fitting) {
        m_designFont = font();
        FitToCaption();
    }
}

void LabelWidget::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void LabelWidget::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the label that was pressed even when the pointer has left it, so the
    // position is tested: dragging off the label before letting go is no click.
    const bool clicked = m_pressed && event->button() == Qt::LeftButton &&
                         rect().contains(event->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (clicked && m_label->OnClick) {
        TLabel* label = m_label;
        Dispatch([label] { label->OnClick(label); });
    }
}

void LabelWidget::mouseMoveEvent(QMouseEvent* event) {
    QLabel::mouseMoveEvent(event);
    if (m_label->OnMouseMove) {
        TLabel* label = m_label;
        Dispatch([label] { label->OnMouseMove(label); });
    }
}

TLabel::TLabel(TForm* parent)
    : TControl(parent, MakePeer<ControlPeer>(new LabelWidget(this, ParentWidget(parent)))) {}

void TLabel::SetBounds(int left, int top, int width, int height) {
    As<LabelWidget>(this)->SetBounds(QRect(left, top, width, height));
}

void TLabel::SetCaption(const std::string& caption) {
    m_caption = caption;
    As<LabelWidget>(this)->SetText(ToQString(caption));
}

void TLabel::SetAlignment(TAlignment alignment) {
    As<LabelWidget>(this)->SetAlignment(alignment);
}

void TLabel::SetAutoSize(bool autoSize) {
    As<LabelWidget>(this)->SetAutoSize(autoSize);
}

void TLabel::SetRoom(int left, int right) {
    As<LabelWidget>(this)->SetRoom(left, right);
}

// Shapes.

TShape::TShape(TForm* parent)
    : TControl(parent, MakePeer<ControlPeer>(new ShapeWidget(ParentWidget(parent)))) {}

void TShape::SetBrushColor(TColor color) {
    As<ShapeWidget>(this)->SetBrush(ToQColor(color));
}

// Edit boxes.

EditWidget::EditWidget(TEdit* edit, QWidget* parent)
    : QLineEdit(parent), m_edit(edit), m_cp932Validator(new Cp932Validator(this)) {
    setValidator(m_cp932Validator);
}

EditWidget::~EditWidget() {
    // The kana input watches the box's events; it goes while the box is still whole.
    delete m_kanaInput;
}

// TEdit::Text reads the box through here, so with a kana input the program gets that object's
// answer and not the raw contents.
QString EditWidget::FinishedText() const {
    return m_kanaInput ? m_kanaInput->FinishedText() : text();
}

void EditWidget::SetText(const QString& text) {
    // Input still in progress belongs to the text being replaced, so it is dropped before the new
    // text goes in.
    if (m_kanaInput) {
        m_kanaInput->Discard();
    }
    setText(text);
}

void EditWidget::SetImeMode(TImeMode mode) {
    switch (mode) {
        case imClose:
            delete m_kanaInput;
            // The other methods tell a code box by this null pointer, and it keeps the destructor
            // from deleting the object twice.
            m_kanaInput = nullptr;
            setAttribute(Qt::WA_InputMethodEnabled, false);
            setInputMethodHints(Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);
            break;
        case imSKata:
            // An existing kana input is kept, so setting the same mode again does not disturb what
            // is being typed.
            if (!m_kanaInput) {
                m_kanaInput = new KanaInput(this);
            }
            setAttribute(Qt::WA_InputMethodEnabled, true);
            setInputMethodHints(Qt::ImhNoPredictiveText);
            break;
    }
    // The input method asks again whether the box takes it.
    if (hasFocus()) {
        QGuiApplication::inputMethod()->update(Qt::ImEnabled | Qt::ImHints);
    }
}

// QLineEdit has this query with and without an argument. Sending one through the other gives the
// input method the same answer whichever it asks.
QVariant EditWidget::inputMethodQuery(Qt::InputMethodQuery query) const {
    return inputMethodQuery(query, QVariant());
}

QVariant EditWidget::inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const {
    // QLineEdit says it takes an input method even with WA_InputMethodEnabled off, so an engine
    // left on would type full-width digits into a code box.
    if (query == Qt::ImEnabled && !m_kanaInput) {
        return false;
    }
    return QLineEdit::inputMethodQuery(query, argument);
}

void EditWidget::PasteFrom(int mode) {
    if (isReadOnly()) {
        return;
    }
    EnterPasted(QGuiApplication::clipboard()->text(static_cast<QClipboard::Mode>(mode)));
}

// A kana input takes a paste over completely. For a code box the text goes through PasteThatFits,
// then EnterText, then InsertEntered, and cut carries what the first step found to the last.
void EditWidget::EnterPasted(const QString& text) {
    if (m_kanaInput) {
        m_kanaInput->Paste(text);
        return;
    }
    bool cut = false;
    const QString fits = PasteThatFits(this, text, cut);
    InsertEntered(this, EnterText(ConditionKind::Code, fits.toStdString(), {}, EntryWay::Pasted),
                  cut);
}

// The order decides who gets a key: first the control's OnKeyPress, then paste, then the kana
// input, then the check on a code box. What none of them takes falls to QLineEdit, with its cursor
// and deletion keys.
void EditWidget::keyPressEvent(QKeyEvent* event) {
    if (OfferKeyPress(m_edit, m_edit->OnKeyPress, event)) {
        // A focus character: the romaji typed before it resolves before the focus moves.
        if (m_kanaInput) {
            m_kanaInput->Finish();
        }
        return;
    }
    // Caught here because QLineEdit's own paste would put the clipboard's text in without going
    // through EnterPasted.
    if (event->matches(QKeySequence::Paste)) {
        if (m_kanaInput) {
            m_kanaInput->Finish();
        }
        PasteFrom(QClipboard::Clipboard);
        event->accept();
        return;
    }
    if (m_kanaInput && m_kanaInput->KeyPress(event)) {
        return;
    }
    const QString typed = event->text();
    // Characters below 0x20 and 0x7F are control characters, which keys such as Backspace and
    // Delete may carry; they are left to QLineEdit as editing keys.
    if (!m_kanaInput && !typed.isEmpty() && typed.front().unicode() >= 0x20 &&
        typed.front().unicode() != 0x7F && !isReadOnly()) {
        // A code box: a full-width digit from the keyboard goes in as a digit.
        const EnteredText entered =
            EnterText(ConditionKind::Code, typed.toStdString(), {}, EntryWay::Typed);
        // An ASCII 5 comes back unchanged and goes on to QLineEdit as a normal key. A full-width 5
        // comes back as an ASCII one, differs from what was typed, and is inserted here instead.
        if (QString::fromStdString(entered.text) != typed || !entered.refused.empty()) {
            InsertEntered(this, entered);
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void EditWidget::inputMethodEvent(QInputMethodEvent* event) {
    if (m_kanaInput) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // A code box takes no composing text; should an input method still commit into it, only the
    // digits of the commit go in (as ASCII digits), and the rest is refused with a beep.
    const EnteredText entered =
        EnterText(ConditionKind::Code, event->commitString().toStdString(), {}, EntryWay::Typed);
    std::string digits;
    bool refused = !entered.refused.empty();
    for (const char c : entered.text) {
        if (c >= '0' && c <= '9') {
            digits += c;
        } else {
            refused = true;
        }
    }
    // The new event carries no composing text, so none appears in the box. The replacement range
    // is copied, so the digits take the place of the text the input method meant to replace.
    QInputMethodEvent plain;
    plain.setCommitString(QString::fromStdString(digits), event->replacementStart(),
                          event->replacementLength());
    QLineEdit::inputMethodEvent(&plain);
    // One beep per commit, however many characters were left out.
    if (refused) {
        Beep();
    }
}

void EditWidget::mouseReleaseEvent(QMouseEvent* event) {
    // The X11 selection pasted with the middle button is a paste like any other.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() &&
        !isReadOnly()) {
        // QLineEdit replaces selected text when something is inserted; with nothing selected, the
        // paste goes in at the cursor.
        deselect();
        PasteFrom(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void EditWidget::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    // popup returns while the menu is still open, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu's Paste is known by its shortcut, whatever the language of its text.
    const QString shortcut =
        QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction* action : menu->actions()) {
        if (action->text().endsWith(shortcut)) {
            // Cuts off QLineEdit's own paste, which would otherwise run beside the one connected
            // below.
            action->disconnect();
            action->setObjectName(QStringLiteral("edit-paste"));
            connect(action, &QAction::triggered, this,
                    [this] { PasteFrom(QClipboard::Clipboard); });
        }
    }
    menu->popup(event->globalPos());
}

void EditWidget::dropEvent(QDropEvent* event) {
    // Text dragged within the box is a move, for which QLineEdit also removes the original, so it
    // stays with the base class.
    if (event->source() == this || !event->mimeData()->hasText() || isReadOnly()) {
        QLineEdit::dropEvent(event);
        return;
    }
    // Text dragged in from elsewhere goes in where it was dropped, as a paste.
    deselect();
    // EnterPasted is given no position, so the cursor has to be at the drop point before it is
    // called.
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    EnterPasted(event->mimeData()->text());
    event->acceptProposedAction();
    setFocus(Qt::MouseFocusReason);
}

TEdit::TEdit(TForm* parent)
    : TControl(parent, MakePeer<ControlPeer>(new EditWidget(this, ParentWidget(parent)))) {
    SetTabStop(true);
}

std::string TEdit::Text() const {
    return ToCp932(As<EditWidget>(this)->FinishedText());
}

void TEdit::SetText(const std::string& text) {
    As<EditWidget>(this)->SetText(ToQString(text));
}

void TEdit::SetImeMode(TImeMode mode) {
    As<EditWidget>(this)->SetImeMode(mode);
}

void TEdit::SetReadOnly(bool readOnly) {
    As<EditWidget>(this)->setReadOnly(readOnly);
}

// Buttons.

ButtonWidget::ButtonWidget(TBitBtn* button, QWidget* parent)
    : QPushButton(parent), m_button(button) {
    // Enter is handled in keyPressEvent for the focused button only; as an auto-default button, a
    // QDialog could also make this one its default.
    setAutoDefault(false);
    // A mouse click, Space, Enter and Click() all end in this signal, so OnClick is called from
    // this one place.
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_button->OnClick) {
            TBitBtn* button = m_button;
            Dispatch([button] { button->OnClick(button); });
        }
    });
}

void ButtonWidget::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is left out on purpose: Enter on the number pad carries it and must still
    // count as pressed alone.
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && held == Qt::NoModifier) {
        // A focused button is pressed by Enter as the key goes down; no character follows.
        click();
        event->accept();
        return;
    }
    TForm* form = m_button->Parent();
    if (form &&
        (key == Qt::Key_Right || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Up)) {
        // Right and Down go forward, Left and Up back. The key is accepted whatever comes of the
        // move, so QPushButton does not move the focus a second time.
        form->SelectNext(m_button, key == Qt::Key_Right || key == Qt::Key_Down, false);
        event->accept();
        return;
    }
    // A button takes no characters, so a plain letter goes to the window's accelerators first.
    const QString text = event->text();
    // Shift may be held, but Ctrl and Alt may not. The limit of 0x80 makes the cast to char exact,
    // and Space, being neither letter nor digit, goes on towards QPushButton, which it presses.
    if (form && text.size() == 1 && text.front().unicode() < 0x80 &&
        text.front().isLetterOrNumber() && !(held & (Qt::ControlModifier | Qt::AltModifier)) &&
        form->DialogChar(static_cast<char>(text.front().unicode()))) {
        event->accept();
        return;
    }
    // A letter that no accelerator took still reaches the button's own handler.
    if (OfferKeyPress(m_button, m_button->OnKeyPress, event)) {
        return;
    }
    QPushButton::keyPressEvent(event);
}

TBitBtn::TBitBtn(TForm* parent)
    : TControl(parent, MakePeer<ControlPeer>(new ButtonWidget(this, ParentWidget(parent)))) {
    SetTabStop(true);
}

void TBitBtn::SetCaption(const std::string& caption) {
    m_accelerator = AcceleratorOf(caption);
    As<ButtonWidget>(this)->setText(ToQString(caption));
}

void TBitBtn::Click() {
    // Qt ignores click on a disabled button, so OnClick does not run then.
    As<ButtonWidget>(this)->click();
}
