#pragma once

#include <QLineEdit>
#include <QObject>
#include <QString>

#include <string>

class QKeyEvent;

/// The half-width katakana input of a name box. Romaji typed in lowercase turns into half-width
/// katakana as it is typed; the letters that are not a syllable yet stay after the caret,
/// underlined, until more letters resolve them or the box is left. Kana arriving from a desktop
/// input method, a paste or a drop become half-width too; text CP932 cannot hold is refused.
class KanaInput : public QObject {
    Q_OBJECT
public:
    /// Takes over the conversion of edit's input, as a child of edit.
    explicit KanaInput(QLineEdit* edit);

    /// Offers a key the box's own handlers passed on; true when it was taken as romaji.
    bool KeyPress(QKeyEvent* event);
    /// Resolves the pending letters into the text: a trailing n becomes ﾝ, others stay as typed.
    void Finish();
    /// Drops the pending letters unresolved, for text the program sets.
    void Discard();
    /// The box's text as it is once the pending letters resolve.
    QString FinishedText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Commits resolved text at the caret and shows preedit (underlined) after it.
    void Show(const std::string& commit, const std::string& preedit);

    QLineEdit* m_edit;
    std::string m_pending;
    bool m_sending = false;  // an input-method event of our own is on its way
};
