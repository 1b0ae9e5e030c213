#pragma once

// The Qt backend's own declarations: the peers that stand behind the layer's classes and the
// widgets they are made of. Only the backend and its tests (through QtAccess.h) see this.

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QWidget>

#include <limits>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Grids.h"

class KanaInput;
class QMessageBox;

/// The handle of a form: the form it stands for.
struct HWND__ {
    /// The form.
    TForm* form;
};

/// A control's widget; deleted with the peer unless Qt has deleted it already.
class ControlPeer {
public:
    /// Takes widget over.
    explicit ControlPeer(QWidget* widget) : m_widget(widget) {}
    ~ControlPeer() { delete m_widget.data(); }
    ControlPeer(const ControlPeer&) = delete;
    ControlPeer& operator=(const ControlPeer&) = delete;

    /// The widget, or nullptr once Qt has deleted it.
    QWidget* Widget() const { return m_widget.data(); }

private:
    QPointer<QWidget> m_widget;
};

/// The window of a form: passes the pointer's leaving and its closing on to the form, and
/// centres itself when first shown.
class FormWidget : public QWidget {
public:
    /// The window of form.
    explicit FormWidget(TForm* form);

    /// The form it stands for.
    TForm* Form() const { return m_form; }
    /// Sets where the window goes when first shown.
    void SetPosition(TPosition position) { m_position = position; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void MouseLeft();

    TForm* m_form;
    TPosition m_position = poScreenCenter;
    bool m_placed = false;
};

/// A form's window and its handle.
class FormPeer {
public:
    /// Makes the window of form.
    explicit FormPeer(TForm* form) : widget(new FormWidget(form)), handle{form} {}
    ~FormPeer() { delete widget.data(); }
    FormPeer(const FormPeer&) = delete;
    FormPeer& operator=(const FormPeer&) = delete;

    /// The window.
    QPointer<FormWidget> widget;
    /// The handle messages are posted to.
    HWND__ handle;
};

/// The label's widget; grows to fit a caption too wide for it.
class LabelWidget : public QLabel {
public:
    /// The widget of label, on parent.
    LabelWidget(TLabel* label, QWidget* parent);

    /// The label it stands for.
    TLabel* Label() const { return m_label; }
    /// Places the label at its own bounds, grown as its caption needs.
    void SetBounds(const QRect& bounds);
    /// Sets the alignment of the caption.
    void SetAlignment(TAlignment alignment);
    /// Whether the width follows the caption.
    void SetAutoSize(bool autoSize);
    /// The columns the label may grow into.
    void SetRoom(int left, int right);
    /// Sets the text and fits the label to it.
    void SetText(const QString& text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FitToCaption();

    TLabel* m_label;
    QRect m_bounds;
    TAlignment m_alignment = taLeftJustify;
    bool m_autoSize = false;
    bool m_pressed = false;
    int m_roomLeft = std::numeric_limits<int>::min();
    int m_roomRight = std::numeric_limits<int>::max();
    QFont m_designFont;      // the font asked for; a caption too wide for its room is smaller
    bool m_fitting = false;  // the fitting itself is changing the font
};

/// The edit box's widget: CP932 only, with the kana input in imSKata.
class EditWidget : public QLineEdit {
    Q_OBJECT
public:
    /// The widget of edit, on parent.
    EditWidget(TEdit* edit, QWidget* parent);
    ~EditWidget() override;

    /// The text with pending romaji resolved.
    QString FinishedText() const;
    /// Sets the text, dropping pending romaji.
    void SetText(const QString& text);
    /// Sets the input-method mode.
    void SetImeMode(TImeMode mode);
    /// Pastes the clipboard (or, with mode Selection, the X11 selection) as a paste is entered.
    void PasteFrom(int mode);
    /// Enters pasted or dropped text at the caret, as the box's kind takes a paste.
    void EnterPasted(const QString& text);
    /// Answers an input method: a code box takes none (whatever the method's state).
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    /// The same answer to an input method that asks through the meta-object.
    Q_INVOKABLE QVariant inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TEdit* m_edit;
    QValidator* m_cp932Validator;
    KanaInput* m_kanaInput = nullptr;  // the half-width katakana input, in imSKata
};

/// The button's widget.
class ButtonWidget : public QPushButton {
public:
    /// The widget of button, on parent.
    ButtonWidget(TBitBtn* button, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TBitBtn* m_button;
};

/// The grid's cells as Qt's views see them: the grid's texts, decoded when a cell is painted.
class GridModel : public QAbstractTableModel {
public:
    /// The model of grid.
    GridModel(TStringGrid* grid, QObject* parent);

    /// Shows rows as the row count, every cell as new.
    void ShowRowCount(int rows);
    /// Tells the view, once the event loop runs, about rows written while shown.
    void RowsWritten(int first, int last);
    /// Tells the view the column titles changed.
    void TitlesChanged();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void FlushChanges();

    TStringGrid* m_grid;
    // What the view has been told; set by ShowRowCount (the grid is not made yet when this is).
    int m_rows = 0;
    int m_columns = 0;
    int m_changedFirst = std::numeric_limits<int>::max();  // rows written and not yet told
    int m_changedLast = -1;
    bool m_changePending = false;
};

/// The grid's widget.
class GridWidget : public QTableView {
public:
    /// The widget of grid, on parent.
    GridWidget(TStringGrid* grid, QWidget* parent);

    /// The model of the grid's cells.
    GridModel* Model() const { return m_model; }
    /// Puts a new row header in place of the old one, giving back what the old one held.
    void RenewRowHeader();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

private:
    static void SetUpRowHeader(QHeaderView* header);

    TStringGrid* m_grid;
    GridModel* m_model;
};

/// The widget behind a control.
inline QWidget* WidgetOf(const TControl* control) {
    return control->Peer().Widget();
}

/// The window behind a form.
inline FormWidget* WidgetOf(const TForm* form) {
    return form->Peer().widget.data();
}

/// The widget controls made on parent go in (none for a control of its own).
inline QWidget* ParentWidget(TForm* parent) {
    return parent ? WidgetOf(parent) : nullptr;
}

/// The Qt colour for a desktop colour.
QColor ToQColor(TColor color);

/// The Qt font for a font the window asks for.
QFont ToQFont(const TFont& font);

/// Moves window to the middle of its screen, keeping its top on the screen.
void CentreOnScreen(QWidget* window);

/// Makes a form's window a window (a frame, named by its caption) for assistive technology.
void ExposeAsWindow(QWidget* form);

/// Tells assistive technology that a label's caption was set; textChanged says whether the text
/// is new (Qt announces a new text of a shown label by itself).
void CaptionSet(QLabel* label, bool textChanged);

/// The message box being handed to the dialog hook, while the hook runs; else nullptr.
const QMessageBox* BoxBeingShown();
