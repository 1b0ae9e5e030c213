/*
 * Decides what a screen reader is told about the form, its status label and its link labels. Each
 * ExposeAs call stores a kind on the object as a dynamic property; when Qt later asks for the
 * object's accessible interface, LayerFactory reads that property and builds the matching one, or
 * leaves the object to Qt. A status label also owns a watcher, which CaptionSet tells of each new
 * caption and which sends a name change at once or when the label is next shown. CaptionSet has to
 * come after the text is set, because the name is read from the label on request.
 */
#include "Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>

#include "Controls.h"
#include "Forms.h"

namespace {

// Qt 6.4 has no announcement event and no live regions, so the count is a status bar whose name
// is its caption, and every search sends the name's change, also when the text is the same.
class StatusWatcher : public QObject {
public:
    explicit StatusWatcher(QLabel* label) : QObject(label), m_label(label) {
        label->installEventFilter(this);
    }

    // A caption set while the label is hidden is announced when it is shown.
    void CaptionSet(bool textChanged) {
        if (!m_label->isVisible()) {
            m_pending = true;
            return;
        }
        m_pending = false;
        // QLabel::setText sends its own name change when the text is new and no accessible name is
        // set. Only the other cases are sent here; without this test such a caption would be
        // announced twice.
        if (!textChanged || !m_label->accessibleName().isEmpty()) {
            Announce();
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The flag is cleared first, so several captions set while hidden give one announcement,
        // for the last of them. The event is passed on afterwards and still reaches the label.
        if (watched == m_label && event->type() == QEvent::Show && m_pending) {
            m_pending = false;
            Announce();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Announce() {
        QAccessibleEvent event(m_label, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }

    QLabel* m_label;
    bool m_pending = false;
};

StatusWatcher* WatcherOf(QObject* object) {
    return object->findChild<StatusWatcher*>(QString(), Qt::FindDirectChildrenOnly);
}

// Marks an object for the factory below.
const char* const AccessibleKind = "mitsuketarouAccessibleKind";
enum class Kind { Plain, Window, Status, Link };

Kind KindOf(QObject* object) {
    const QVariant kind = object->property(AccessibleKind);
    // An object without the property counts as Plain, so widgets that were never marked keep Qt's
    // own interface.
    return kind.isValid() ? static_cast<Kind>(kind.toInt()) : Kind::Plain;
}

// Text of a label: its accessible name, else its caption.
QString LabelName(const QLabel* label) {
    return label->accessibleName().isEmpty() ? label->text() : label->accessibleName();
}

class StatusAccessible : public QAccessibleWidget {
public:
    explicit StatusAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StatusBar) {}

    // The base class does not take a label's text as its name, so the caption has to be supplied
    // here.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            return LabelName(static_cast<const QLabel*>(widget()));
        }
        return QAccessibleWidget::text(t);
    }
};

class LinkAccessible : public QAccessibleWidget {
public:
    explicit LinkAccessible(TLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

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
        // Press comes first in the list, ahead of the actions every widget has.
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& actionName) override {
        if (actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        TLabel* label = Label();
        // This path bypasses the mouse events, so the enabled state has to be checked here. The
        // handler gets the label as its sender, as it does after a mouse click.
        if (label->isEnabled() && label->OnClick) {
            Dispatch([label] { label->OnClick(label); });
        }
    }
    QStringList keyBindingsForAction(const QString& actionName) const override {
        return actionName == pressAction() ? QStringList()
                                           : QAccessibleWidget::keyBindingsForAction(actionName);
    }

private:
    TLabel* Label() const { return static_cast<TLabel*>(widget()); }
};

// Returning nullptr makes Qt go on to its other factories. The widget check comes first because
// the cast below relies on it.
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
            if (auto* label = qobject_cast<TLabel*>(object)) {
                return new LinkAccessible(label);
            }
            break;
    }
    return nullptr;
}

// Gives object its kind, and drops an interface made for it before (setting a caption or a title
// already asks for one), so the next request gets the new kind.
void Mark(QObject* object, Kind kind) {
    // The factory and the property must both be in place before the query below. If no interface
    // existed yet, that query builds one of the new kind, which is dropped too and built again on
    // the next request.
    InstallAccessibility();
    object->setProperty(AccessibleKind, static_cast<int>(kind));
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(object)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

}  // namespace

void InstallAccessibility() {
    // The initialiser of a local static runs once, however many objects are marked.
    static const bool installed = [] {
        QAccessible::installFactory(LayerFactory);
        return true;
    }();
    (void)installed;
}

void ExposeAsWindow(QWidget* form) {
    Mark(form, Kind::Window);
}

void ExposeAsStatus(QLabel* label) {
    if (!WatcherOf(label)) {
        // The label is the watcher's parent and deletes it.
        new StatusWatcher(label);
    }
    Mark(label, Kind::Status);
}

void ExposeAsLink(TLabel* label) {
    Mark(label, Kind::Link);
}

void CaptionSet(QLabel* label, bool textChanged) {
    if (StatusWatcher* watcher = WatcherOf(label)) {
        watcher->CaptionSet(textChanged);
    }
}
