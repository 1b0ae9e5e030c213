#pragma once

#include <QString>

#include <string>

#include "platform/Seams.h"

/// The application's error box: stop icon, one OK button, modal to every window of the program.
void ShowErrorBox(const QString& caption, const QString& text);

/// Kinds of message dialog the window uses.
enum TMsgDlgType { mtInformation };

/// Buttons of a message dialog.
enum TMsgDlgBtn { mbOK };

/// Answers of a message dialog.
enum TModalResult { mrOk = 1 };

/// A message dialog with text (CP932) shown as it stands: caption "情報", the information icon,
/// one OK button that also answers Enter and Esc, centred on the screen, wrapped at half the
/// screen's width. Waits until it is dismissed.
int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgBtn buttons, int helpContext);
