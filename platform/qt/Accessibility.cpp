#include "platform/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/qt/Widgets.h"

namespace {

// Qt 6.4 has neither an announcement event nor live regions, so the count is a status bar whose
// name and text are its caption, and every search sends the change of both, also when the text
// stays the same: a name change, and a text update that carries the new text.
class StatusWatcher : public QObject {
public:
    explicit StatusWatcher(QLabel* label)
        : QObject(label), m_label(label), m_announced(label->text()), m_shown(label->isVisible()) {
        label->installEventFilter(this);
    }

    // Whether the label has been on screen: until then its caption is a placeholder, no count.
    bool Shown() const { return m_shown; }

    // A caption set while the label is hidden is announced when it is shown.
    void CaptionSet(bool textChanged) {
        if (!m_label->isVisible()) {
            m_pending = true;
            return;
        }
        m_pending = false;
        // Qt sends the name change of a new caption itself, unless a fixed name hides it.
        Announce(!textChanged || !m_label->accessibleName().isEmpty());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_label && event->type() == QEvent::Show) {
            m_shown = true;
            if (m_pending) {
                m_pending = false;
                Announce(true);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Announce(bool nameToo) {
        if (nameToo) {
            QAccessibleEvent event(m_label, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
        const QString text = m_label->text();
        QAccessibleTextUpdateEvent update(m_label, 0, m_announced, text);
        QAccessible::updateAccessibility(&update);
        m_announced = text;
    }

    QLabel* m_label;
    QString m_announced;  // the text assistive technology was last told
    bool m_shown;
    bool m_pending = false;
};

StatusWatcher* WatcherOf(const QObject* object) {
    return object->findChild<StatusWatcher*>(QString(), Qt::FindDirectChildrenOnly);
}

// Marks an object for the factory below.
const char* const AccessibleKind = "mitsuketarouAccessibleKind";
enum class Kind { Plain, Window, Status, Link };

Kind KindOf(QObject* object) {
    const QVariant kind = object->property(AccessibleKind);
    return kind.isValid() ? static_cast<Kind>(kind.toInt()) : Kind::Plain;
}

// Text of a label: its accessible name, else its caption.
QString LabelName(const QLabel* label) {
    return label->accessibleName().isEmpty() ? label->text() : label->accessibleName();
}

// The count: a status bar whose text is its caption, read only.
class StatusAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit StatusAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StatusBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            return Caption();
        }
        return QAccessibleWidget::text(t);
    }

    QString text(int startOffset, int endOffset) const override {
        return Caption().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(Caption().size()); }
    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    QString Caption() const {
        const auto* label = static_cast<const QLabel*>(widget());
        const StatusWatcher* watcher = WatcherOf(label);
        return watcher && !watcher->Shown() ? QString() : LabelName(label);
    }
};

class LinkAccessible : public QAccessibleWidget {
public:
    explicit LinkAccessible(LabelWidget* label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            return LabelName(Label());
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.linked = true;
        return state;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& actionName) override {
        if (actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        TLabel* label = Label()->Label();
        if (Label()->isEnabled() && label->OnClick) {
            Dispatch([label] { label->OnClick(label); });
        }
    }
    QStringList keyBindingsForAction(const QString& actionName) const override {
        return actionName == pressAction() ? QStringList()
                                           : QAccessibleWidget::keyBindingsForAction(actionName);
    }

private:
    LabelWidget* Label() const { return static_cast<LabelWidget*>(widget()); }
};

QAccessibleInterface* LayerFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    switch (KindOf(object)) {
        case Kind::Plain:
            break;
        case Kind::Window:
            return new QAccessibleWidget(widget, QAccessible::Window);
        case Kind::Status:
            if (auto* label = qobject_cast<QLabel*>(object)) {
                return new StatusAccessible(label);
            }
            break;
        case Kind::Link:
            if (auto* label = dynamic_cast<LabelWidget*>(object)) {
                return new LinkAccessible(label);
            }
            break;
    }
    return nullptr;
}

// Puts the layer's own interfaces in place, once.
void InstallAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(LayerFactory);
        return true;
    }();
    (void)installed;
}

// Gives object its kind, and drops an interface made for it before (setting a caption or a title
// already asks for one), so the next request gets the new kind.
void Mark(QObject* object, Kind kind) {
    InstallAccessibility();
    object->setProperty(AccessibleKind, static_cast<int>(kind));
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(object)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

}  // namespace

void ExposeAsWindow(QWidget* form) {
    Mark(form, Kind::Window);
}

void ExposeAsStatus(TLabel* label) {
    auto* widget = static_cast<QLabel*>(WidgetOf(label));
    if (!WatcherOf(widget)) {
        new StatusWatcher(widget);
    }
    Mark(widget, Kind::Status);
}

void ExposeAsLink(TLabel* label) {
    Mark(WidgetOf(label), Kind::Link);
}

void CaptionSet(QLabel* label, bool textChanged) {
    if (StatusWatcher* watcher = WatcherOf(label)) {
        watcher->CaptionSet(textChanged);
    }
}
