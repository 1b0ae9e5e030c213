#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <string>

#include "platform/Forms.h"
#include "platform/qt/QtText.h"

class KanaInput;

/// The properties every control of the window has, on top of its Qt widget. Places and sizes are
/// in the form's client-area pixels (device-independent).
template <class Widget>
class TControlBase : public Widget {
public:
    explicit TControlBase(QWidget* parent) : Widget(parent) {}

    /// Places the control: left, top, width, height.
    void SetBounds(int left, int top, int width, int height) {
        this->setGeometry(left, top, width, height);
    }
    /// Shows or hides the control.
    void SetVisible(bool visible) { this->setVisible(visible); }
    /// Whether the control is set to be shown (whether or not its form is on screen).
    bool Visible() const { return !this->isHidden(); }
    /// Gives the control the keyboard focus, with its focus mark shown as after a Tab.
    void SetFocus() {
        this->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        this->setFocus(Qt::OtherFocusReason);
    }
    /// Gives the control a font and text colour of its own.
    void SetFont(const QFont& font, TColor color) {
        this->setFont(font);
        SetFontColor(color);
    }
    /// Sets the text colour.
    void SetFontColor(TColor color) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, ToQColor(color));
        palette.setColor(QPalette::Text, ToQColor(color));
        this->setPalette(palette);
    }
    /// Sets the hint (CP932) shown while the mouse rests on the control.
    void SetHint(const std::string& hint) { this->setToolTip(ToQString(hint)); }
    /// Sets the name (CP932) a screen reader announces.
    void SetAccessibleName(const std::string& name) { this->setAccessibleName(ToQString(name)); }
    /// Whether Tab stops at the control; a control that is no tab stop still takes the focus
    /// from the mouse or from the program.
    void SetTabStop(bool tabStop) {
        this->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    }
};

/// A text label: caption (CP932), alignment, auto-size; click and mouse-move events. A caption
/// never loses characters: when it is wider than a fixed-size label, the label grows to fit it,
/// away from the edge its alignment keeps (the right edge for taRightJustify, the middle for
/// taCenter, the left edge otherwise), and returns to its own bounds once the caption fits again.
class TLabel : public TControlBase<QLabel> {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent);

    /// Places the label: left, top, width, height (its own bounds).
    void SetBounds(int left, int top, int width, int height);
    /// Sets the caption (CP932), shown as plain text.
    void SetCaption(const std::string& caption);
    /// The caption, CP932.
    const std::string& Caption() const { return m_caption; }
    /// Sets the alignment of the caption inside the label.
    void SetAlignment(TAlignment alignment);
    /// Whether the label's width follows its caption (its left edge stays).
    void SetAutoSize(bool autoSize);
    /// Clicked with the mouse.
    TNotifyEvent OnClick;
    /// The mouse moved over the label.
    TNotifyEvent OnMouseMove;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FitToCaption();

    std::string m_caption;
    QRect m_bounds;
    TAlignment m_alignment = taLeftJustify;
    bool m_autoSize = false;
    bool m_pressed = false;
};

/// Shapes a TShape can draw.
enum TShapeType { stRectangle };

/// A filled rectangle with a one-pixel black outline.
class TShape : public TControlBase<QWidget> {
    Q_OBJECT
public:
    explicit TShape(QWidget* parent);

    /// Sets the shape; a rectangle is the only one there is.
    void SetShape(TShapeType) {}
    /// Sets the fill colour.
    void SetBrushColor(TColor color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_brush;
};

/// Input-method modes of an edit box.
enum TImeMode {
    imClose,  // no input method: codes are typed directly
    imSKata,  // half-width katakana
};

/// A one-line edit box whose text is CP932; characters CP932 cannot hold are never taken in.
class TEdit : public TControlBase<QLineEdit> {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent);
    ~TEdit() override;

    /// The text, CP932, with romaji still pending resolved as leaving the box resolves it.
    std::string Text() const;
    /// Sets the text (CP932).
    void SetText(const std::string& text);
    /// Sets the input-method mode used while the box has the focus.
    void SetImeMode(TImeMode mode);
    /// A character typed into the box, before the box takes it.
    TKeyPressEvent OnKeyPress;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QValidator* m_cp932Validator;
    KanaInput* m_kanaInput = nullptr;  // the half-width katakana input, in imSKata
};

/// A push button with a caption (CP932); "&" marks its accelerator.
class TBitBtn : public TControlBase<QPushButton> {
    Q_OBJECT
public:
    explicit TBitBtn(QWidget* parent);

    /// Sets the caption (CP932).
    void SetCaption(const std::string& caption);
    /// Pressed: by the mouse, Space, Enter while focused, or its accelerator.
    TNotifyEvent OnClick;
    /// A character typed while the button has the focus (plain Enter presses it instead).
    TKeyPressEvent OnKeyPress;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
