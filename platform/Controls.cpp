/*
 * Implements the label, shape, edit box and button on top of Qt widgets. Captions and texts come
 * in as CP932 and are converted to QString for display, and the edit box converts its content back
 * when read. Qt's mouse events and clicked signal end in the public handlers, which run through
 * Dispatch and may be left empty.
 */
#include "Controls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QValidator>

namespace {

// Keeps out of an edit box any character that CP932 cannot hold, whether typed, pasted or
// committed by an input method.
class Cp932Validator : public QValidator {
public:
    using QValidator::QValidator;
    // There is no Intermediate answer: on Invalid the line edit undoes the whole change, so a
    // paste with one unfit character among ten adds none of them.
    State validate(QString& input, int&) const override {
        return FitsCp932(input) ? Acceptable : Invalid;
    }
};

}  // namespace

TLabel::TLabel(QWidget* parent) : TControlBase<QLabel>(parent) {
    // Otherwise Qt would guess the format, and a caption that looks like HTML would be rendered as
    // markup.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Without tracking, move events arrive only while a button is held down.
    setMouseTracking(true);
}

void TLabel::SetCaption(const std::string& caption) {
    m_caption = caption;
    setText(ToQString(caption));
    FitToCaption();
}

void TLabel::SetAlignment(TAlignment alignment) {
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
}

void TLabel::SetAutoSize(bool autoSize) {
    m_autoSize = autoSize;
    FitToCaption();
}

void TLabel::FitToCaption() {
    if (m_autoSize) {
        // Only the width changes, measured in the label's current font: a caption 80 pixels wide
        // in a label 16 high gives 80 by 16.
        resize(fontMetrics().horizontalAdvance(text()), height());
    }
}

void TLabel::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs the left button both pressed and released on the label; dragging off before
    // the release cancels it.
    const bool clicked =
        m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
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
    // A one-pixel outline extends one pixel past the given size, so a 10 by 5 shape draws 9 by 4
    // to keep its right and bottom edges visible.
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

TEdit::TEdit(QWidget* parent) : TControlBase<QLineEdit>(parent) {
    setValidator(new Cp932Validator(this));
}

std::string TEdit::Text() const { return ToCp932(text()); }

void TEdit::SetText(const std::string& text) { setText(ToQString(text)); }

void TEdit::SetImeMode(TImeMode mode) {
    switch (mode) {
        case imClose:
            setAttribute(Qt::WA_InputMethodEnabled, false);
            setInputMethodHints(Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);
            break;
        case imSKata:
            // Needed because an earlier imClose leaves the attribute off.
            setAttribute(Qt::WA_InputMethodEnabled, true);
            setInputMethodHints(Qt::ImhNoPredictiveText);
            break;
    }
}

TBitBtn::TBitBtn(QWidget* parent) : TControlBase<QPushButton>(parent) {
    // In a dialog, an auto-default button could be pressed by Enter while another control has the
    // focus.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        // OnClick is looked up at each click, so it can be assigned or replaced after
        // construction.
        if (OnClick) {
            Dispatch([this] { OnClick(this); });
        }
    });
}

void TBitBtn::SetCaption(const std::string& caption) { setText(ToQString(caption)); }
