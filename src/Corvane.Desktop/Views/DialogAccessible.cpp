#include "DialogAccessible.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

namespace Corvane::Desktop::Views {

namespace {

// Qt Quick gives an item an interface only when assistive technology sees it
// (a control, or an item with Accessible settings); the others are looked
// through to their children, as Qt does.
void seenChildren(QQuickItem *item, QList<QQuickItem *> &seen)
{
    for (QQuickItem *child : item->childItems()) {
        if (QAccessible::queryAccessibleInterface(child))
            seen.append(child);
        else
            seenChildren(child, seen);
    }
}

} // namespace

DialogAccessible::DialogAccessible(QQuickWindow *window)
    : QAccessibleObject(window)
{
}

void DialogAccessible::install(QQuickWindow *window)
{
    if (!window)
        return;
    QAccessibleInterface *existing = QAccessible::queryAccessibleInterface(window);
    if (existing && dynamic_cast<DialogAccessible *>(existing))
        return;
    if (existing)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
    QAccessible::registerAccessibleInterface(new DialogAccessible(window));
}

QQuickWindow *DialogAccessible::quickWindow() const
{
    return static_cast<QQuickWindow *>(object());
}

QList<QQuickItem *> DialogAccessible::childItems() const
{
    QList<QQuickItem *> seen;
    if (QQuickWindow *window = quickWindow(); window && window->contentItem())
        seenChildren(window->contentItem(), seen);
    return seen;
}

QAccessibleInterface *DialogAccessible::parent() const
{
    return QAccessible::queryAccessibleInterface(qApp);
}

QAccessibleInterface *DialogAccessible::child(int index) const
{
    const QList<QQuickItem *> items = childItems();
    return index >= 0 && index < items.size() ? QAccessible::queryAccessibleInterface(items.at(index)) : nullptr;
}

int DialogAccessible::childCount() const
{
    return int(childItems().size());
}

int DialogAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    return child ? int(childItems().indexOf(qobject_cast<QQuickItem *>(child->object()))) : -1;
}

QAccessibleInterface *DialogAccessible::focusChild() const
{
    QObject *focused = quickWindow() ? quickWindow()->focusObject() : nullptr;
    QAccessibleInterface *face = focused ? QAccessible::queryAccessibleInterface(focused) : nullptr;
    if (!face || face == this || !face->focusChild())
        return face;
    return face->focusChild();
}

QAccessibleInterface *DialogAccessible::childAt(int x, int y) const
{
    for (int i = childCount() - 1; i >= 0; --i) {
        QAccessibleInterface *face = child(i);
        if (!face || face->state().invisible)
            continue;
        if (QAccessibleInterface *inner = face->childAt(x, y))
            return inner;
        if (face->rect().contains(x, y))
            return face;
    }
    return nullptr;
}

QString DialogAccessible::text(QAccessible::Text kind) const
{
    if (!quickWindow())
        return {};
    switch (kind) {
    case QAccessible::Name: {
        const QString declared = quickWindow()->property("accessibleName").toString();
        return declared.isEmpty() ? quickWindow()->title() : declared;
    }
    case QAccessible::Description:
        return quickWindow()->property("accessibleDescription").toString();
    default:
        return {};
    }
}

QRect DialogAccessible::rect() const
{
    return quickWindow() ? quickWindow()->geometry() : QRect();
}

QAccessible::Role DialogAccessible::role() const
{
    return quickWindow() && quickWindow()->type() == Qt::Dialog ? QAccessible::Dialog : QAccessible::Window;
}

QAccessible::State DialogAccessible::state() const
{
    QAccessible::State state;
    QQuickWindow *window = quickWindow();
    state.active = window && window == QGuiApplication::focusWindow();
    state.invisible = !window || !window->isVisible();
    state.modal = window && window->modality() != Qt::NonModal;
    return state;
}

QWindow *DialogAccessible::window() const
{
    return quickWindow();
}

} // namespace Corvane::Desktop::Views
