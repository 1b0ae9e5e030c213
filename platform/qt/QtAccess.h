#pragma once

// For tests of the window and the layer on Linux: the Qt widgets behind the layer's classes, so a
// test can drive them with QtTest as a user would.

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QWidget>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Grids.h"
#include "platform/qt/QtText.h"

/// The window behind a form.
QWidget* Native(const TForm* form);
/// The widget behind a control.
QWidget* Native(const TControl* control);
/// The label widget behind a label.
QLabel* Native(const TLabel* label);
/// The edit box widget behind an edit box.
QLineEdit* Native(const TEdit* edit);
/// The button widget behind a button.
QPushButton* Native(const TBitBtn* button);
/// The table view behind a grid.
QTableView* Native(const TStringGrid* grid);

/// The control whose widget is widget, among form's controls; nullptr for none.
TControl* ControlOf(const TForm* form, const QWidget* widget);

/// The Qt font a font of the window comes out as.
QFont NativeFont(const TFont& font);

/// The message box being handed to the dialog hook, while the hook runs; else nullptr.
const QMessageBox* ShownBox();
