#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/Forms.h"

/// The backend's half of a control: its window or widget on the desktop.
class ControlPeer;

/// Deletes a control's peer; the backend defines it, where the peer is a whole type.
struct PeerDeleter {
    /// Deletes peer.
    void operator()(ControlPeer* peer) const;
};

/// A control's peer, owned.
using PeerPointer = std::unique_ptr<ControlPeer, PeerDeleter>;

/// Makes the peer of a control: Peer (a ControlPeer or one derived from it) made from arguments.
template <class Peer, class... Arguments>
PeerPointer MakePeer(Arguments&&... arguments) {
    return PeerPointer(new Peer(std::forward<Arguments>(arguments)...));
}

/// What every control of the window has. Places and sizes are in the form's client-area pixels
/// (device-independent). A control made on a form belongs to it; one made without a form (as
/// tests do) is a window of its own and belongs to whoever made it.
class TControl : public TObject {
public:
    ~TControl() override;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    /// Places the control: left, top, width, height.
    virtual void SetBounds(int left, int top, int width, int height);
    /// Shows or hides the control.
    void SetVisible(bool visible);
    /// Whether the control is set to be shown (whether or not its form is on screen).
    bool Visible() const;
    /// Enables or disables the control.
    void SetEnabled(bool enabled);
    /// Whether the control is enabled.
    bool Enabled() const;
    /// Gives the control the keyboard focus, with its focus mark shown as after a Tab.
    void SetFocus();
    /// Gives the control the focus as Tab (forward) or Shift+Tab would, its focus mark shown.
    void FocusFromKeyboard(bool forward);
    /// Gives the control a font and text colour of its own.
    void SetFont(const TFont& font, TColor color);
    /// Sets the text colour.
    void SetFontColor(TColor color);
    /// Sets the hint (CP932) shown while the mouse rests on the control.
    void SetHint(const std::string& hint);
    /// Sets the name (CP932) a screen reader announces.
    void SetAccessibleName(const std::string& name);
    /// Whether Tab stops at the control; a control that is no tab stop still takes the focus
    /// from the mouse or from the program.
    void SetTabStop(bool tabStop);
    /// Whether Tab stops at the control.
    bool TabStop() const { return m_tabStop; }
    /// The form the control is on, or nullptr.
    TForm* Parent() const { return m_parent; }
    /// The backend's half of the control.
    ControlPeer& Peer() const { return *m_peer; }

protected:
    /// Makes a control on parent (or on its own when parent is nullptr) whose system half is peer.
    TControl(TForm* parent, PeerPointer peer);

private:
    friend class TForm;

    TForm* m_parent;
    PeerPointer m_peer;
    bool m_tabStop = false;
};

/// A text label: caption (CP932), alignment, auto-size; click and mouse-move events. A caption
/// never loses characters: when it is wider than a fixed-size label, the label grows to fit it,
/// away from the edge its alignment keeps (the right edge for taRightJustify, the middle for
/// taCenter, the left edge otherwise), and returns to its own bounds once the caption fits again.
/// A label is at least as tall as its font's line, so no descender is cut; one that would then
/// pass its form's bottom edge moves up instead. A label given a room never grows past it: a
/// caption too wide for the room is drawn a pixel smaller at a time (down to MinRoomFontPixels).
class TLabel : public TControl {
public:
    /// Makes a label on parent.
    explicit TLabel(TForm* parent);

    /// Places the label: left, top, width, height (its own bounds).
    void SetBounds(int left, int top, int width, int height) override;
    /// Sets the caption (CP932), shown as plain text.
    void SetCaption(const std::string& caption);
    /// The caption, CP932.
    const std::string& Caption() const { return m_caption; }
    /// Sets the alignment of the caption inside the label.
    void SetAlignment(TAlignment alignment);
    /// Whether the label's width follows its caption (its left edge stays).
    void SetAutoSize(bool autoSize);
    /// The columns, left to right (inclusive), the label may grow into; it never passes them.
    void SetRoom(int left, int right);
    /// The smallest character height a caption is drawn in to fit its room.
    static constexpr int MinRoomFontPixels = 8;
    /// Clicked with the mouse.
    TNotifyEvent OnClick;
    /// The mouse moved over the label.
    TNotifyEvent OnMouseMove;

private:
    std::string m_caption;
};

/// Shapes a TShape can draw.
enum TShapeType { stRectangle };

/// A filled rectangle with a one-pixel black outline.
class TShape : public TControl {
public:
    /// Makes a shape on parent.
    explicit TShape(TForm* parent);

    /// Sets the shape; a rectangle is the only one there is.
    void SetShape(TShapeType) {}
    /// Sets the fill colour.
    void SetBrushColor(TColor color);
};

/// Input-method modes of an edit box.
enum TImeMode {
    imClose,  ///< no input method: codes are typed directly
    imSKata,  ///< half-width katakana
};

/// A one-line edit box whose text is CP932; characters CP932 cannot hold are never taken in.
class TEdit : public TControl {
public:
    /// Makes an edit box on parent.
    explicit TEdit(TForm* parent);

    /// The text, CP932, with romaji still pending resolved as leaving the box resolves it.
    std::string Text() const;
    /// Sets the text (CP932).
    void SetText(const std::string& text);
    /// Sets the input-method mode used while the box has the focus.
    void SetImeMode(TImeMode mode);
    /// Makes the box read only: its text can be selected and copied, never typed over or pasted.
    void SetReadOnly(bool readOnly);
    /// A character typed into the box, before the box takes it.
    TKeyPressEvent OnKeyPress;
};

/// A push button with a caption (CP932); "&" marks its accelerator.
class TBitBtn : public TControl {
public:
    /// Makes a button on parent.
    explicit TBitBtn(TForm* parent);

    /// Sets the caption (CP932).
    void SetCaption(const std::string& caption);
    /// The accelerator key: the uppercase ASCII letter or digit after "&", or '\0' for none.
    char Accelerator() const { return m_accelerator; }
    /// Presses the button, as a click does.
    void Click();
    /// Pressed: by the mouse, Space, Enter while focused, or its accelerator.
    TNotifyEvent OnClick;
    /// A character typed while the button has the focus (plain Enter presses it instead).
    TKeyPressEvent OnKeyPress;

private:
    char m_accelerator = '\0';
};

/// The accelerator a caption (CP932) marks: the uppercase ASCII letter or digit after a single
/// "&" ("&&" is a plain ampersand), or '\0' for none.
char AcceleratorOf(const std::string& caption);
