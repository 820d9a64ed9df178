#pragma once

// Drives the application's windows the way a user or a screen reader does: items
// are found by their accessible names (what assistive technology reads out), and
// clicks and keys go to the window at the item's place. Nothing here calls into a
// view model.
//
//     QQuickItem *save = CorvaneTest::waitForAccessible(window, "Save");
//     CorvaneTest::clickOn(window, save);

#include <support/Pointer.h>
#include <support/Wait.h>

#include <QAccessible>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <optional>

namespace CorvaneTest {

// The window's top item, above an ApplicationWindow's content item, so that the
// header, the footer and open popups are searched too.
inline QQuickItem *topItem(QQuickWindow *window)
{
    QQuickItem *item = window->contentItem();
    while (item && item->parentItem())
        item = item->parentItem();
    return item;
}

inline QString accessibleName(QQuickItem *item)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(item);
    return face ? face->text(QAccessible::Name) : QString();
}

inline QString accessibleDescription(QQuickItem *item)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(item);
    return face ? face->text(QAccessible::Description) : QString();
}

namespace detail {

inline void collectAccessible(QQuickItem *item, const QString &name, std::optional<QAccessible::Role> role,
                              QList<QQuickItem *> &found)
{
    if (!item->isVisible() || item->opacity() == 0)
        return;
    if (QAccessibleInterface *face = QAccessible::queryAccessibleInterface(item)) {
        if (face->text(QAccessible::Name) == name && (!role || face->role() == *role))
            found.append(item);
    }
    for (QQuickItem *child : item->childItems())
        collectAccessible(child, name, role, found);
}

} // namespace detail

// Every visible item of the window (or under `under`) with that accessible name
// (and role, when given), in the order of the item tree.
inline QList<QQuickItem *> accessibleItems(QQuickItem *under, const QString &name,
                                           std::optional<QAccessible::Role> role = std::nullopt)
{
    QList<QQuickItem *> found;
    if (under)
        detail::collectAccessible(under, name, role, found);
    return found;
}

inline QList<QQuickItem *> accessibleItems(QQuickWindow *window, const QString &name,
                                           std::optional<QAccessible::Role> role = std::nullopt)
{
    return window ? accessibleItems(topItem(window), name, role) : QList<QQuickItem *>();
}

// The first such item once there is one (up to the timeout); null when none came.
template<typename Under>
QQuickItem *waitForAccessible(Under *under, const QString &name, std::optional<QAccessible::Role> role = std::nullopt,
                              int timeout = 20000)
{
    QQuickItem *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            const QList<QQuickItem *> items = accessibleItems(under, name, role);
            found = items.isEmpty() ? nullptr : items.first();
            return found != nullptr;
        },
        timeout);
    return found;
}

namespace detail {

inline void collectNames(QQuickItem *item, QStringList &names)
{
    if (!item->isVisible() || item->opacity() == 0)
        return;
    if (QAccessibleInterface *face = QAccessible::queryAccessibleInterface(item)) {
        const QString name = face->text(QAccessible::Name);
        if (!name.isEmpty())
            names.append(name);
    }
    // A read-only text area (an answer, a value) is read out once focused;
    // Qt 6.4 gives it no name, so its words are taken as shown.
    if (item->inherits("QQuickTextEdit")) {
        const QString shown = item->property("text").toString();
        if (!shown.isEmpty())
            names.append(shown);
    }
    for (QQuickItem *child : item->childItems())
        collectNames(child, names);
}

} // namespace detail

// Everything the item (a row, a list) reads out, one name (or a text area's
// words) a line.
inline QString readOut(QQuickItem *item)
{
    QStringList names;
    if (item)
        detail::collectNames(item, names);
    return names.join(QLatin1Char('\n'));
}

// Everything the window reads out.
inline QString readOut(QQuickWindow *window)
{
    return window ? readOut(topItem(window)) : QString();
}

// The item named so in the same row as `cell`: the nearest one under an
// ancestor of the cell (the row's button beside one of its texts). Null when none.
inline QQuickItem *besideIn(QQuickItem *cell, const QString &name)
{
    for (QQuickItem *at = cell; at; at = at->parentItem()) {
        const QList<QQuickItem *> found = accessibleItems(at, name);
        if (!found.isEmpty())
            return found.first();
    }
    return nullptr;
}

// The item in the same row as `cell` whose name matches the pattern, as besideIn
// finds it; null when none.
inline QQuickItem *besideInMatching(QQuickItem *cell, const QRegularExpression &pattern)
{
    for (QQuickItem *at = cell; at; at = at->parentItem()) {
        QList<QQuickItem *> items{at};
        while (!items.isEmpty()) {
            QQuickItem *item = items.takeFirst();
            if (!item->isVisible() || item->opacity() == 0)
                continue;
            if (pattern.match(accessibleName(item)).hasMatch())
                return item;
            items.append(item->childItems());
        }
    }
    return nullptr;
}

// A real click in the middle of the item, where its window has laid it out;
// false when there is no item or it is not in that window. The window then has
// a turn of its event loop, as it always has between two clicks of a person: a
// list's delegate given a click straight after another one's, with nothing run
// in between, lets it pass.
inline bool clickOn(QQuickWindow *window, QQuickItem *item, Qt::MouseButton button = Qt::LeftButton)
{
    if (!window || !item || item->window() != window || !CorvaneTest::click(item, button))
        return false;
    CorvaneTest::settle();
    return true;
}

// Clicks the item named so once it is there and enabled; false when it never was.
inline bool clickNamed(QQuickWindow *window, const QString &name, std::optional<QAccessible::Role> role = std::nullopt)
{
    QQuickItem *item = waitForAccessible(window, name, role);
    if (!item || !QTest::qWaitFor([item] { return item->isEnabled(); }, 20000))
        return false;
    return clickOn(window, item);
}

// Types the text into whatever has the keyboard focus, a key for each letter
// (Qt 6.4's QTest types whole texts into widgets only).
inline void typeText(QQuickWindow *window, const QString &text)
{
    for (const QChar letter : text)
        QTest::keyClick(window, letter.toLatin1());
}

// Focuses the text box by a click and types the text into it, after what it held
// is selected, so the text replaces it.
inline bool typeInto(QQuickWindow *window, QQuickItem *box, const QString &text)
{
    if (!clickOn(window, box) || !QTest::qWaitFor([box] { return box->hasActiveFocus(); }, 5000))
        return false;
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    typeText(window, text);
    return true;
}

// The application's visible top-level window of that object name, once there is
// one and it is on the screen; null when none came.
inline QQuickWindow *waitForWindow(const char *objectName, int timeout = 20000)
{
    QQuickWindow *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWindow *window : QGuiApplication::topLevelWindows())
                if (window->isVisible() && window->objectName() == QLatin1String(objectName))
                    found = qobject_cast<QQuickWindow *>(window);
            return found != nullptr;
        },
        timeout);
    if (!found || !QTest::qWaitForWindowExposed(found))
        return nullptr;
    return found;
}

} // namespace CorvaneTest
