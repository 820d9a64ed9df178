#include "PasswordAccessible.h"

#include <QQuickWindow>

namespace Corvane::Desktop::Views {

namespace {

constexpr int PasswordEchoMode = 2; // TextInput.Password

// The Accessible attached object QML made for the item, if any.
QObject *accessibleAttached(const QObject *item)
{
    for (QObject *child : item->children())
        if (child->inherits("QQuickAccessibleAttached"))
            return child;
    return nullptr;
}

bool isPasswordBox(const QQuickItem *item)
{
    return item->inherits("QQuickTextInput") && item->property("echoMode").toInt() == PasswordEchoMode;
}

void protectUnder(QQuickItem *item)
{
    if (isPasswordBox(item)) {
        // Qt's own interface, when it made one, goes first: it would still
        // answer under its id.
        QAccessibleInterface *existing = QAccessible::queryAccessibleInterface(item);
        if (existing && dynamic_cast<PasswordAccessible *>(existing))
            return;
        if (existing)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
        QAccessible::registerAccessibleInterface(new PasswordAccessible(item));
        return;
    }
    for (QQuickItem *child : item->childItems())
        protectUnder(child);
}

} // namespace

PasswordAccessible::PasswordAccessible(QQuickItem *item)
    : QAccessibleObject(item)
{
}

void PasswordAccessible::protect(QQuickWindow *window)
{
    if (window)
        protectUnder(window->contentItem());
}

QAccessibleInterface *PasswordAccessible::parent() const
{
    QQuickItem *at = item()->parentItem();
    QQuickWindow *window = item()->window();
    // The nearest ancestor that assistive technology sees: a control, or an
    // item with Accessible settings; the window above the top item.
    while (at && (!window || at != window->contentItem())) {
        if (at->inherits("QQuickControl") || accessibleAttached(at))
            return QAccessible::queryAccessibleInterface(at);
        at = at->parentItem();
    }
    return window ? QAccessible::queryAccessibleInterface(window) : nullptr;
}

QString PasswordAccessible::text(QAccessible::Text kind) const
{
    const QObject *attached = accessibleAttached(item());
    switch (kind) {
    case QAccessible::Name: {
        // Qt blanks a password box's Accessible.name: the box may say it as
        // `accessibleName` too.
        const QString name = attached ? attached->property("name").toString() : QString();
        return name.isEmpty() ? item()->property("accessibleName").toString() : name;
    }
    case QAccessible::Description:
        return attached ? attached->property("description").toString() : QString();
    case QAccessible::Value:
        return item()->property("displayText").toString(); // the mask, never the text
    default:
        return {};
    }
}

QRect PasswordAccessible::rect() const
{
    const QPointF origin = item()->mapToGlobal(QPointF(0, 0));
    return QRectF(origin, QSizeF(item()->width(), item()->height())).toAlignedRect();
}

QAccessible::State PasswordAccessible::state() const
{
    QAccessible::State state;
    state.editable = true;
    state.passwordEdit = true;
    state.focusable = true;
    state.focused = item()->hasActiveFocus();
    state.disabled = !item()->isEnabled();
    state.invisible = !item()->isVisible();
    return state;
}

QWindow *PasswordAccessible::window() const
{
    return item()->window();
}

} // namespace Corvane::Desktop::Views
