#pragma once

class TLabel;

/// Makes a label a status: a screen reader announces its caption each time it is set while the
/// label is shown (or when it is shown after being set), also when the text stays the same.
void ExposeAsStatus(TLabel* label);
/// Makes a label a link whose press action runs the label's click handler.
void ExposeAsLink(TLabel* label);
