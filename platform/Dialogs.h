#pragma once

#include <string>
#include <string_view>

#include "platform/Seams.h"

/// The application's error box with caption and text (CP932): stop icon, one OK button, modal to
/// every window of the program, the text shown as plain text.
void ShowErrorBox(const std::string& caption, const std::string& text);

/// The same with caption and text in UTF-8, for a report made before the program's CP932 texts
/// exist.
void ShowErrorBoxUtf8(std::string_view caption, std::string_view text);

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
