#include "platform/qt/KanaInput.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextCharFormat>
#include <QValidator>

#include "platform/qt/QtText.h"
#include "text/Romaji.h"

namespace {

// The conversion of everything that reaches the text without being typed as romaji: pasted,
// dropped, typed as kana, or set by the program. Half-width katakana and ASCII come out as they
// went in, so running it again changes nothing.
class KanaValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        const std::string before = ToNameKana(input.left(pos).toStdString());
        const std::string after = ToNameKana(input.mid(pos).toStdString());
        const QString converted = QString::fromStdString(before + after);
        if (!FitsCp932(converted)) {
            return Invalid;
        }
        if (converted != input) {
            input = converted;
            pos = static_cast<int>(QString::fromStdString(before).size());
        }
        return Acceptable;
    }
};

bool IsModifierKey(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
            return true;
        default:
            return false;
    }
}

}  // namespace

KanaInput::KanaInput(QLineEdit* edit) : QObject(edit), m_edit(edit) {
    edit->setValidator(new KanaValidator(this));
    edit->installEventFilter(this);
}

bool KanaInput::KeyPress(QKeyEvent* event) {
    const bool plain =
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && event->key() == Qt::Key_Backspace && !m_pending.empty()) {
        m_pending.pop_back();
        Show({}, m_pending);
        return true;
    }
    const QString text = event->text();
    if (plain && text.size() == 1 && text.front().unicode() < 0x80) {
        const char letter = static_cast<char>(text.front().unicode());
        // An apostrophe only counts as romaji after letters (n'); on its own it is just typed.
        if (IsRomajiLetter(letter) && (letter != '\'' || !m_pending.empty())) {
            RomajiSplit split = ConvertRomaji(m_pending + letter);
            m_pending = std::move(split.pending);
            Show(split.kana, m_pending);
            return true;
        }
    }
    if (!IsModifierKey(event->key())) {
        // Any other key (uppercase, digits, arrows, Delete, shortcuts) acts on resolved text.
        Finish();
    }
    return false;
}

void KanaInput::Finish() {
    if (m_pending.empty()) {
        return;
    }
    const std::string resolved = FinishRomaji(m_pending);
    m_pending.clear();
    Show(resolved, {});
}

void KanaInput::Discard() {
    if (m_pending.empty()) {
        return;
    }
    m_pending.clear();
    Show({}, {});
}

QString KanaInput::FinishedText() const {
    const QString text = m_edit->text();
    if (m_pending.empty()) {
        return text;
    }
    const int at = m_edit->cursorPosition();
    return text.left(at) + QString::fromStdString(FinishRomaji(m_pending)) + text.mid(at);
}

void KanaInput::Show(const std::string& commit, const std::string& preedit) {
    const QString pending = QString::fromStdString(preedit);
    QTextCharFormat underlined;
    underlined.setFontUnderline(true);
    const QList<QInputMethodEvent::Attribute> attributes = {
        {QInputMethodEvent::TextFormat, 0, static_cast<int>(pending.size()), underlined},
        {QInputMethodEvent::Cursor, static_cast<int>(pending.size()), 1, {}},
    };
    QInputMethodEvent event(pending, attributes);
    event.setCommitString(QString::fromStdString(commit));
    m_sending = true;
    QCoreApplication::sendEvent(m_edit, &event);
    m_sending = false;
}

bool KanaInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_edit) {
        return false;
    }
    switch (event->type()) {
        case QEvent::InputMethod:
            if (!m_sending) {
                // The desktop's input method: our letters resolve first, then its commit goes in
                // as half-width katakana. Its preedit shows as it sent it.
                Finish();
                auto* input = static_cast<QInputMethodEvent*>(event);
                if (!input->commitString().isEmpty()) {
                    input->setCommitString(
                        QString::fromStdString(ToNameKana(input->commitString().toStdString())),
                        input->replacementStart(), input->replacementLength());
                }
            }
            break;
        case QEvent::FocusOut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
        case QEvent::Drop:
        case QEvent::Hide:
            Finish();
            break;
        default:
            break;
    }
    return false;
}
