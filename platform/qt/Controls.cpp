#include "platform/Controls.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QValidator>

#include <algorithm>
#include <optional>

#include "platform/Accessibility.h"
#include "platform/KanaInput.h"
#include "text/Cp932.h"

namespace {

// Keeps out of an edit box any character that CP932 cannot hold, whether typed, pasted or
// committed by an input method.
class Cp932Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        return FitsCp932(input) ? Acceptable : Invalid;
    }
};

// The character an event types, as the single CP932 byte key-press handlers take, or nothing for
// keys that type no such character.
std::optional<char> TypedByte(const QKeyEvent* event) {
    const QString text = event->text();
    if (text.size() != 1) {
        return std::nullopt;
    }
    try {
        const std::string bytes = ToCp932(text);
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
    Dispatch([&] { handler(sender, key); });
    if (key != '\0') {
        return false;
    }
    event->accept();
    return true;
}

}  // namespace

TLabel::TLabel(QWidget* parent) : TControlBase<QLabel>(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMouseTracking(true);
}

void TLabel::SetBounds(int left, int top, int width, int height) {
    m_bounds = QRect(left, top, width, height);
    FitToCaption();
}

void TLabel::SetCaption(const std::string& caption) {
    m_caption = caption;
    const QString text = ToQString(caption);
    const bool textChanged = text != this->text();
    setText(text);
    FitToCaption();
    CaptionSet(this, textChanged);
}

void TLabel::SetAlignment(TAlignment alignment) {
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

void TLabel::SetAutoSize(bool autoSize) {
    m_autoSize = autoSize;
    FitToCaption();
}

void TLabel::FitToCaption() {
    const int needed = fontMetrics().horizontalAdvance(text());
    if (m_autoSize) {
        setGeometry(m_bounds.left(), m_bounds.top(), needed, m_bounds.height());
        return;
    }
    const int width = std::max(m_bounds.width(), needed);
    const int grown = width - m_bounds.width();
    int left = m_bounds.left();
    if (m_alignment == taRightJustify) {
        left -= grown;
    } else if (m_alignment == taCenter) {
        left -= grown / 2;
    }
    setGeometry(left, m_bounds.top(), width, m_bounds.height());
}

void TLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        FitToCaption();
    }
}

void TLabel::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool clicked = m_pressed && event->button() == Qt::LeftButton &&
                         rect().contains(event->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (clicked && OnClick) {
        Dispatch([this] { OnClick(this); });
    }
}

void TLabel::mouseMoveEvent(QMouseEvent* event) {
    QLabel::mouseMoveEvent(event);
    if (OnMouseMove) {
        Dispatch([this] { OnMouseMove(this); });
    }
}

TShape::TShape(QWidget* parent) : TControlBase<QWidget>(parent), m_brush(ToQColor(clBtnFace)) {}

void TShape::SetBrushColor(TColor color) {
    m_brush = ToQColor(color);
    update();
}

void TShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(m_brush);
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

TEdit::TEdit(QWidget* parent)
    : TControlBase<QLineEdit>(parent), m_cp932Validator(new Cp932Validator(this)) {
    setValidator(m_cp932Validator);
}

TEdit::~TEdit() {
    // The kana input watches the box's events; it goes while the box is still whole.
    delete m_kanaInput;
}

std::string TEdit::Text() const {
    return ToCp932(m_kanaInput ? m_kanaInput->FinishedText() : text());
}

void TEdit::SetText(const std::string& text) {
    if (m_kanaInput) {
        m_kanaInput->Discard();
    }
    setText(ToQString(text));
}

void TEdit::SetImeMode(TImeMode mode) {
    switch (mode) {
        case imClose:
            delete m_kanaInput;
            m_kanaInput = nullptr;
            setValidator(m_cp932Validator);
            setAttribute(Qt::WA_InputMethodEnabled, false);
            setInputMethodHints(Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);
            break;
        case imSKata:
            if (!m_kanaInput) {
                m_kanaInput = new KanaInput(this);
            }
            setAttribute(Qt::WA_InputMethodEnabled, true);
            setInputMethodHints(Qt::ImhNoPredictiveText);
            break;
    }
}

void TEdit::keyPressEvent(QKeyEvent* event) {
    if (OfferKeyPress(this, OnKeyPress, event)) {
        // A focus character: the romaji typed before it resolves before the focus moves.
        if (m_kanaInput) {
            m_kanaInput->Finish();
        }
        return;
    }
    if (m_kanaInput && m_kanaInput->KeyPress(event)) {
        return;
    }
    QLineEdit::keyPressEvent(event);
}

TBitBtn::TBitBtn(QWidget* parent) : TControlBase<QPushButton>(parent) {
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        if (OnClick) {
            Dispatch([this] { OnClick(this); });
        }
    });
}

void TBitBtn::SetCaption(const std::string& caption) {
    setText(ToQString(caption));
}

void TBitBtn::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && held == Qt::NoModifier) {
        // A focused button is pressed by Enter as the key goes down; no character follows.
        click();
        event->accept();
        return;
    }
    auto* form = qobject_cast<TForm*>(window());
    if (form &&
        (key == Qt::Key_Right || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Up)) {
        form->SelectNext(this, key == Qt::Key_Right || key == Qt::Key_Down, false);
        event->accept();
        return;
    }
    // A button takes no characters, so a plain letter goes to the window's accelerators first.
    const QString text = event->text();
    if (form && text.size() == 1 && text.front().isLetterOrNumber() &&
        !(held & (Qt::ControlModifier | Qt::AltModifier)) && form->DialogChar(text.front())) {
        event->accept();
        return;
    }
    if (OfferKeyPress(this, OnKeyPress, event)) {
        return;
    }
    QPushButton::keyPressEvent(event);
}
