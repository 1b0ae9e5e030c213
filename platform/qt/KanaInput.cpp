/*
 * Turns romaji typed into a QLineEdit into kana, keeping unfinished letters in m_typing and
 * showing them at the caret as input-method preedit, so text() does not contain them until they
 * are resolved. Key presses come in through KeyPress, pastes through Paste, and the desktop's
 * input method and focus or mouse events through eventFilter. Keys, resolved letters and discards
 * reach the box through Show, pastes through InsertEntered. Finish has to run before anything else
 * moves the caret or edits the text, because resolved letters go in wherever the caret then
 * stands. The accessibility class gives a screen reader the box's text with the waiting letters in
 * it.
 */
#include "platform/qt/KanaInput.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextCharFormat>

#include <algorithm>

#include "platform/Seams.h"
#include "text/Romaji.h"

namespace {

// KeyPress leaves the waiting letters alone for these keys. Otherwise pressing Shift for a capital
// in the middle of a syllable would already end that syllable.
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

// Whether text is something a key types into a box: no control characters.
bool IsTypedText(const QString& text) {
    if (text.isEmpty()) {
        return false;
    }
    // A non-empty text is not enough: Backspace, Tab and Enter carry 0x08, 0x09 and 0x0D as their
    // text, and Delete 0x7F. Those must fall through to the box's own key handling.
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            return false;
        }
    }
    return true;
}

// The constructor makes each KanaInput a direct child of its box, so this search finds it without
// a separate table. The result is null for a line edit that takes no kana input.
KanaInput* KanaInputOf(const QObject* edit) {
    return edit->findChild<KanaInput*>(QString(), Qt::FindDirectChildrenOnly);
}

// The text of a name box as a screen reader reads it: with the letters still waiting at the
// caret, where the box shows them.
QString ShownText(const QLineEdit* edit) {
    const KanaInput* kana = KanaInputOf(edit);
    const QString pending = kana ? kana->Pending() : QString();
    const QString text = edit->text();
    if (pending.isEmpty()) {
        return text;
    }
    const int at = edit->cursorPosition();
    return text.left(at) + pending + text.mid(at);
}

int PendingLength(const QLineEdit* edit) {
    const KanaInput* kana = KanaInputOf(edit);
    return kana ? static_cast<int>(kana->Pending().size()) : 0;
}

// A name box for assistive technology: an editable text whose text holds the pending letters.
// Text that assistive technology sets, inserts or replaces goes in as a paste does (converted
// as the box converts a paste), the pending letters resolved first.
class NameBoxAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    explicit NameBoxAccessible(QLineEdit* edit)
        : QAccessibleWidget(edit, QAccessible::EditableText) {}

    // The result travels as a bare pointer, and the text bases lie at other addresses than the
    // object's start. Each request therefore needs the cast to exactly the base asked for.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        if (type == QAccessible::EditableTextInterface) {
            return static_cast<QAccessibleEditableTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    // Deleting, inserting and replacing are one operation: a deletion has an empty text, an
    // insertion an empty range.
    void deleteText(int startOffset, int endOffset) override {
        Replace(startOffset, endOffset, {});
    }
    void insertText(int offset, const QString& text) override { Replace(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        Replace(startOffset, endOffset, text);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !Edit()->isReadOnly();
        state.selectableText = true;
        return state;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return ShownText(Edit());
        }
        return QAccessibleWidget::text(t);
    }

    QString text(int startOffset, int endOffset) const override {
        return ShownText(Edit()).mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(ShownText(Edit()).size()); }
    int cursorPosition() const override { return Edit()->cursorPosition() + PendingLength(Edit()); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = 0;
        // A line edit has one selection at most, so an index other than 0, or no selection,
        // reports the empty range 0 to 0.
        if (selectionIndex == 0 && Edit()->hasSelectedText()) {
            *startOffset = Edit()->selectionStart();
            *endOffset = Edit()->selectionEnd();
        }
    }
    int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int) override { Edit()->deselect(); }
    void setSelection(int, int startOffset, int endOffset) override {
        Edit()->setSelection(startOffset, endOffset - startOffset);
    }
    QRect characterRect(int offset) const override {
        const QLineEdit* edit = Edit();
        const QString shown = ShownText(edit);
        if (offset < 0 || offset >= shown.size()) {
            return {};
        }
        // Measured from the caret, whose place the box knows.
        const QFontMetrics metrics = edit->fontMetrics();
        const int caret = edit->cursorPosition();
        const QRect cursor = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // The width of the text up to offset less the width up to the caret is the distance from
        // the caret, negative to its left. With no letters waiting and the caret at 3, offset 1
        // lies left of it by the widths of characters 1 and 2.
        const int x = cursor.center().x() + metrics.horizontalAdvance(shown.left(offset)) -
                      metrics.horizontalAdvance(shown.left(caret));
        const QRect local(x, cursor.top(), metrics.horizontalAdvance(shown.at(offset)),
                          cursor.height());
        return QRect(edit->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return Edit()->cursorPositionAt(Edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    // The cast holds because NameBoxFactory makes this interface for line edits only.
    QLineEdit* Edit() const { return static_cast<QLineEdit*>(widget()); }

    void Replace(int startOffset, int endOffset, const QString& text) {
        QLineEdit* edit = Edit();
        KanaInput* kana = KanaInputOf(edit);
        if (edit->isReadOnly() || !kana) {
            return;
        }
        // Resolving can lengthen the text, so it comes before the size is read and the offsets are
        // clamped.
        kana->Finish();
        const int size = static_cast<int>(edit->text().size());
        const int start = std::clamp(startOffset, 0, size);
        // Clamping from start up keeps the range in order: in a text of 5, offsets 3 and 9 give 3
        // to 5, and offsets 4 and 2 give the empty range at 4.
        const int end = std::clamp(endOffset, start, size);
        edit->setSelection(start, end - start);
        if (!text.isEmpty()) {
            kana->Paste(text);
        } else if (edit->hasSelectedText()) {
            edit->del();
        }
    }
};

// Qt asks this factory about objects of many kinds. Null leaves an object to the other factories,
// so plain line edits keep their usual interface.
QAccessibleInterface* NameBoxFactory(const QString&, QObject* object) {
    if (auto* edit = qobject_cast<QLineEdit*>(object); edit && KanaInputOf(edit)) {
        return new NameBoxAccessible(edit);
    }
    return nullptr;
}

}  // namespace

void Beep() {
    if (!BeepHooked()) {
        QApplication::beep();
    }
}

// Room left in edit for what replaces its selection, in QString units.
qsizetype RoomIn(const QLineEdit* edit) {
    // The selection is about to be replaced, so it counts as free: with a limit of 20, 18 units in
    // the box and 5 of them selected, 13 stay and 7 fit.
    const qsizetype kept = edit->text().size() - edit->selectedText().size();
    return std::max<qsizetype>(0, edit->maxLength() - kept);
}

// Shortens a huge paste before it is converted, so the work depends on the room in the box and not
// on the size of the clipboard. With room for 10 units, at most 44 are kept, and cut tells the
// caller that some were dropped.
QString PasteThatFits(const QLineEdit* edit, const QString& text, bool& cut) {
    const qsizetype most = 4 * RoomIn(edit) + 4;
    cut = text.size() > most;
    if (!cut) {
        return text;
    }
    QString kept = text.left(most);
    // kept is never empty here, since most is at least 4 and text is longer than that. A high
    // surrogate at the end has lost its other half to the cut and would be an invalid character.
    if (kept.back().isHighSurrogate()) {
        kept.chop(1);
    }
    return kept;
}

// Puts converted text over the selection and beeps once for all causes together: text cut by the
// caller or here, dropped lines, or refused characters.
void InsertEntered(QLineEdit* edit, const EnteredText& entered, bool cut) {
    QString text = QString::fromStdString(entered.text);
    const qsizetype room = RoomIn(edit);
    if (text.size() > room) {
        cut = true;
        // The box would cut at its limit by itself, but silently and perhaps inside a surrogate
        // pair.
        text.truncate(room);
        if (!text.isEmpty() && text.back().isHighSurrogate()) {
            text.chop(1);
        }
    }
    // Inserting an empty text still deletes the selection, so a paste of which nothing is left
    // clears what was selected. Without a selection there is nothing to do.
    if (!text.isEmpty() || edit->hasSelectedText()) {
        edit->insert(text);
    }
    if (cut || entered.linesDropped || !entered.refused.empty()) {
        Beep();
    }
}

KanaInput::KanaInput(QLineEdit* edit) : QObject(edit), m_edit(edit) {
    // A static initializer runs once per process, so the factory is installed with the first box
    // and not again for each further one.
    static const bool installed = [] {
        QAccessible::installFactory(NameBoxFactory);
        return true;
    }();
    (void)installed;
    edit->installEventFilter(this);
    // An interface made for the box before it took kana input goes, so the next is a name box's.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(edit)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

// Returns true when the key has been dealt with and the box must not handle it as well. False
// leaves it to the box.
bool KanaInput::KeyPress(QKeyEvent* event) {
    // Shift is left out on purpose, since capitals are typed with it.
    const bool plain =
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // Backspace takes from the waiting letters first. When m_typing declines it, the key is no
    // typed text either, so it reaches Finish below and the box deletes as usual.
    if (plain && event->key() == Qt::Key_Backspace && m_typing.Backspace()) {
        Show({}, m_typing.Pending());
        return true;
    }
    const QString text = event->text();
    if (plain && IsTypedText(text) && !m_edit->isReadOnly()) {
        const EnteredText entered = m_typing.Type(text.toStdString(), Before());
        const qsizetype kept = m_edit->text().size() - m_edit->selectedText().size();
        // Only the text to be committed is counted, with the selection taken as replaced: at a
        // limit of 20 with 18 units kept, two more fit and three only beep.
        if (kept + QString::fromStdString(entered.text).size() > m_edit->maxLength()) {
            Beep();  // the box is full
            return true;
        }
        Show(entered.text, m_typing.Pending());
        if (!entered.refused.empty()) {
            Beep();
        }
        return true;
    }
    if (!IsModifierKey(event->key())) {
        // Any other key (arrows, Delete, shortcuts) acts on resolved text.
        Finish();
    }
    return false;
}

// The waiting letters go in first, so Before() already includes them when the paste is converted.
void KanaInput::Paste(const QString& text) {
    Finish();
    InsertEntered(m_edit,
                  EnterText(ConditionKind::Name, text.toStdString(), Before(), EntryWay::Pasted));
}

void KanaInput::Finish() {
    // Read before m_typing is emptied. With nothing waiting no event is sent, so calling this at
    // any time leaves the box and its selection as they are.
    const bool pending = !m_typing.Pending().empty();
    const std::string resolved = m_typing.Finish();
    if (pending) {
        Show(resolved, {});
    }
}

// Drops the waiting letters without committing them; the empty Show takes them off the screen.
void KanaInput::Discard() {
    const bool pending = !m_typing.Pending().empty();
    m_typing.Discard();
    if (pending) {
        Show({}, {});
    }
}

QString KanaInput::Pending() const {
    return QString::fromStdString(m_typing.Pending());
}

// Gives the text as it would stand with the waiting letters resolved at the caret, but changes
// neither the box nor m_typing.
QString KanaInput::FinishedText() const {
    const QString text = m_edit->text();
    if (m_typing.Pending().empty()) {
        return text;
    }
    const int at = m_edit->cursorPosition();
    return text.left(at) + QString::fromStdString(FinishRomaji(m_typing.Pending())) + text.mid(at);
}

// The text in front of the place where new input lands. With characters 2 to 5 selected that is
// the first two, wherever in the selection the caret stands.
std::string KanaInput::Before() const {
    const int end = m_edit->hasSelectedText() ? m_edit->selectionStart() : m_edit->cursorPosition();
    return m_edit->text().left(end).toStdString();
}

// Sends the box an input-method event of our own: commit becomes real text at the caret, preedit
// is only displayed there, underlined, and replaces the preedit shown before. The cursor attribute
// puts the caret behind the letters.
void KanaInput::Show(const std::string& commit, const std::string& preedit) {
    const QString before = ShownText(m_edit);
    const QString pending = QString::fromStdString(preedit);
    QTextCharFormat underlined;
    underlined.setFontUnderline(true);
    const QList<QInputMethodEvent::Attribute> attributes = {
        {QInputMethodEvent::TextFormat, 0, static_cast<int>(pending.size()), underlined},
        {QInputMethodEvent::Cursor, static_cast<int>(pending.size()), 1, {}},
    };
    QInputMethodEvent event(pending, attributes);
    event.setCommitString(QString::fromStdString(commit));
    // The event passes through eventFilter on its way to the box. Without this flag the filter
    // would take it for the desktop's, resolve letters that were only just typed and convert the
    // commit a second time. sendEvent returns after delivery, so the flag covers exactly this
    // event.
    m_sending = true;
    QCoreApplication::sendEvent(m_edit, &event);
    m_sending = false;
    // The box tells about its text but not about the letters it shows after the caret.
    if (QAccessible::isActive()) {
        const QString after = ShownText(m_edit);
        if (after != before) {
            QAccessibleTextUpdateEvent update(m_edit, 0, before, after);
            QAccessible::updateAccessibility(&update);
        }
        QAccessibleTextCursorEvent moved(m_edit, m_edit->cursorPosition() + PendingLength(m_edit));
        QAccessible::updateAccessibility(&moved);
    }
}

// Runs before the box sees the event and returns false throughout, so the box still handles
// everything itself.
bool KanaInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_edit) {
        return false;
    }
    switch (event->type()) {
        case QEvent::InputMethod:
            if (!m_sending) {
                // The desktop's input method: our letters resolve first, then its commit goes in
                // by the same rules as typed text. Its preedit shows as it sent it.
                Finish();
                auto* input = static_cast<QInputMethodEvent*>(event);
                if (!input->commitString().isEmpty()) {
                    const EnteredText entered =
                        EnterText(ConditionKind::Name, input->commitString().toStdString(),
                                  Before(), EntryWay::Typed);
                    // The replacement range has to be passed along, because setCommitString resets
                    // it to nothing when it is left out.
                    input->setCommitString(QString::fromStdString(entered.text),
                                           input->replacementStart(), input->replacementLength());
                    if (!entered.refused.empty()) {
                        Beep();
                    }
                }
            }
            break;
        case QEvent::FocusOut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
        case QEvent::Drop:
        case QEvent::Hide:
            // A click or a drop can move the caret, so the letters are resolved while it still
            // stands where they were typed.
            Finish();
            break;
        default:
            break;
    }
    return false;
}
