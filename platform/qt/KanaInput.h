#pragma once

#include <QLineEdit>
#include <QObject>
#include <QString>

#include <string>

#include "text/ConditionInput.h"

class QKeyEvent;

/// Beeps with the system's beep (or hands the beep to the test hook).
void Beep();

/// Puts entered text into edit at the caret, in place of the selection, as one step the user can
/// undo; beeps when characters were refused, lines dropped, or the box's length limit cut it (or
/// cut it before, when cut is set).
void InsertEntered(QLineEdit* edit, const EnteredText& entered, bool cut = false);

/// A paste for edit without what could never fit: conversion makes at most four characters one,
/// so beyond four times the room left nothing can go in. cut tells whether anything was left out.
QString PasteThatFits(const QLineEdit* edit, const QString& text, bool& cut);

/// The half-width katakana input of a name box, by the rules of NameTyping. Romaji typed in
/// lowercase turns into half-width katakana as it is typed; the letters that are not a syllable
/// yet stay after the caret, underlined, until more letters resolve them or the box is left. What
/// a desktop input method commits goes through the same rules; a piece that holds a kanji goes
/// in as written. The pending letters are part of the text a screen reader reads.
class KanaInput : public QObject {
    Q_OBJECT
public:
    /// Takes over the conversion of edit's input, as a child of edit.
    explicit KanaInput(QLineEdit* edit);

    /// Offers a key the box's own handlers passed on; true when it was taken.
    bool KeyPress(QKeyEvent* event);
    /// Pastes or drops text at the caret, as a paste is entered.
    void Paste(const QString& text);
    /// Resolves the pending letters into the text: a trailing n becomes ﾝ, others stay as typed.
    void Finish();
    /// Drops the pending letters unresolved, for text the program sets.
    void Discard();
    /// The letters waiting after the caret.
    QString Pending() const;
    /// The box's text as it is once the pending letters resolve.
    QString FinishedText() const;
    /// The Latin letters the box's whole text was typed or pasted as (NameTyping::Spelling).
    std::string Spelling() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Commits resolved text at the caret and shows preedit (underlined) after it.
    void Show(const std::string& commit, const std::string& preedit);
    // The box's text before the caret, without the selection that input replaces (UTF-8).
    std::string Before() const;

    QLineEdit* m_edit;
    NameTyping m_typing;
    bool m_sending = false;  // an input-method event of our own is on its way
};
