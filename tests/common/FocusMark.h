#pragma once

#include <QStyle>
#include <QStyleOption>
#include <QWidget>

/// Whether the style is asked to draw widget's focus mark: it has the focus, and its window is in
/// the keyboard's hands.
inline bool FocusMarkShown(const QWidget* widget) {
    QStyleOption option;
    option.initFrom(widget);
    return (option.state & QStyle::State_HasFocus) &&
           (option.state & QStyle::State_KeyboardFocusChange);
}
