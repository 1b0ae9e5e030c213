#pragma once

#include <QLabel>
#include <QWidget>

class TLabel;

/// Makes a form a window (a frame, named by its caption) for assistive technology.
void ExposeAsWindow(QWidget* form);
/// Makes a label a status: a screen reader announces its caption each time it is set while the
/// label is shown (or when it is shown after being set), also when the text stays the same.
void ExposeAsStatus(QLabel* label);
/// Makes a label a link whose press action runs the label's click handler.
void ExposeAsLink(TLabel* label);
/// Tells assistive technology that a label's caption was set; textChanged says whether the text
/// is new (Qt announces a new text of a shown label by itself).
void CaptionSet(QLabel* label, bool textChanged);
