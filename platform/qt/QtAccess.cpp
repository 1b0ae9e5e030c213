/*
 * Forwards to the backend's WidgetOf, ToQFont and BoxBeingShown, casting to the widget class that
 * stands behind each kind of control. A widget pointer is null once Qt has deleted the widget.
 */
#include "platform/qt/QtAccess.h"

#include "platform/qt/Widgets.h"

QWidget* Native(const TForm* form) {
    return WidgetOf(form);
}

QWidget* Native(const TControl* control) {
    return WidgetOf(control);
}

QLabel* Native(const TLabel* label) {
    return static_cast<QLabel*>(WidgetOf(label));
}

QLineEdit* Native(const TEdit* edit) {
    return static_cast<QLineEdit*>(WidgetOf(edit));
}

QPushButton* Native(const TBitBtn* button) {
    return static_cast<QPushButton*>(WidgetOf(button));
}

QTableView* Native(const TStringGrid* grid) {
    return static_cast<QTableView*>(WidgetOf(grid));
}

TControl* ControlOf(const TForm* form, const QWidget* widget) {
    for (TControl* control : form->Controls()) {
        // A control whose widget is gone gives nullptr, which a null widget would match without
        // the first test.
        if (widget && WidgetOf(control) == widget) {
            return control;
        }
    }
    return nullptr;
}

QFont NativeFont(const TFont& font) {
    return ToQFont(font);
}

const QMessageBox* ShownBox() {
    return BoxBeingShown();
}
