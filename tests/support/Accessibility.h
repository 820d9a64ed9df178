#pragma once

// The accessibility check every view passes: each visible interactive control
// (button, text box, tick box, combo box, menu item, tab, list) must have an
// accessible role and a name, so that screen readers can speak it and the app can
// be driven from outside through AT-SPI. Each row of a list has a name too (the
// secret, the vault it shows), and no two controls of the window sound alike: the
// same role and name need a description that tells them apart (the row's secret
// on a row's buttons).
//     CORVANE_VERIFY_EMPTY(CorvaneTest::accessibilityProblems(window));
// Controls only get their names while accessibility is active, which needs the
// AT-SPI bus that scripts/test starts.

#include "Screenshots.h" // CORVANE_VERIFY_EMPTY

#include <QAccessible>
#include <QList>
#include <QMap>
#include <QMetaEnum>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>

namespace CorvaneTest {

namespace detail {

// The kind of interactive control the item is, or an empty text.
inline QString interactiveKind(const QQuickItem *item)
{
    if (item->inherits("QQuickAbstractButton")) // buttons, tick boxes, tabs, menu items, switches
        return QStringLiteral("button");
    if (item->inherits("QQuickComboBox"))
        return QStringLiteral("combo box");
    if ((item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) && !item->property("readOnly").toBool())
        return QStringLiteral("text box");
    if (item->inherits("QQuickItemView")) // ListView, GridView
        return QStringLiteral("list");
    return {};
}

// A control's own content item (the list inside a TabBar or a Menu, the text
// input inside a SpinBox) is its part, named through the control itself.
inline bool isPartOfControl(const QQuickItem *item)
{
    const QQuickItem *parent = item->parentItem();
    return parent && parent->inherits("QQuickControl")
        && parent->property("contentItem").value<QQuickItem *>() == item;
}

inline bool isInteractiveRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::MenuItem:
    case QAccessible::PageTab:
    case QAccessible::List:
    case QAccessible::ListItem:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Link:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
        return true;
    default:
        return false;
    }
}

inline QString describe(const QQuickItem *item)
{
    QStringList path;
    for (const QQuickItem *at = item; at; at = at->parentItem()) {
        QString part = QString::fromLatin1(at->metaObject()->className());
        if (!at->objectName().isEmpty())
            part += QLatin1Char('#') + at->objectName();
        path.prepend(part);
    }
    const QString text = item->property("text").toString();
    return path.join(QStringLiteral(" > ")) + (text.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(text));
}

// A row a list made from its delegate (not its header, footer or highlight).
// The list inside a menu or a tab bar is the control's part: its rows are the
// control's entries and separators.
inline bool isListRow(const QQuickItem *item)
{
    const QQuickItem *content = item->parentItem();
    const QQuickItem *view = content ? content->parentItem() : nullptr;
    if (!view || !view->inherits("QQuickItemView") || view->property("contentItem").value<QQuickItem *>() != content
        || isPartOfControl(view))
        return false;
    for (const char *other : {"headerItem", "footerItem", "highlightItem"})
        if (view->property(other).value<QQuickItem *>() == item)
            return false;
    return true;
}

// What a listener hears of one control: its role, name and description.
struct Heard
{
    QString role;
    QString name;
    QString description;
    QString where;
};

inline QString roleName(QAccessible::Role role)
{
    return QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(role));
}

// A control's parts that a screen reader reaches on their own, as controls (the
// text inside a combo box, which the style makes a text box whether or not it
// can be typed in): each needs a name as well, or the listener meets a text box
// that says nothing of what it is.
inline void collectUnnamedParts(QAccessibleInterface *control, const QString &kind, const QQuickItem *item,
                                QStringList &problems)
{
    for (int index = 0; index < control->childCount(); ++index) {
        QAccessibleInterface *part = control->child(index);
        if (!part || part->state().invisible)
            continue;
        if (isInteractiveRole(part->role()) && part->text(QAccessible::Name).trimmed().isEmpty())
            problems << QStringLiteral("%1 inside a %2 without an accessible name: %3")
                            .arg(roleName(part->role()), kind, describe(item));
        collectUnnamedParts(part, kind, item, problems);
    }
}

inline void collectProblems(QQuickItem *item, QStringList &problems, QList<Heard> &heard)
{
    if (!item->isVisible())
        return;
    const QString kind = interactiveKind(item);
    if (kind.isEmpty() && isListRow(item)) {
        // A row is read out by its name before anything in it.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(item);
        const QString name = face ? face->text(QAccessible::Name).trimmed() : QString();
        if (name.isEmpty())
            problems << QStringLiteral("list row without an accessible name: %1").arg(describe(item));
        else
            heard.append({roleName(face->role()), name, face->text(QAccessible::Description).trimmed(),
                          describe(item)});
    }
    if (!kind.isEmpty() && !isPartOfControl(item)) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(item);
        if (!face) {
            // Qt gives an item an interface only once it has a role, a name or
            // another Accessible setting (a bare ListView has none).
            problems << QStringLiteral("%1 without an accessible role or name: %2").arg(kind, describe(item));
        } else {
            if (!isInteractiveRole(face->role()))
                problems << QStringLiteral("%1 with the role %2: %3").arg(kind, roleName(face->role()), describe(item));
            const QString name = face->text(QAccessible::Name).trimmed();
            if (name.isEmpty())
                problems << QStringLiteral("%1 without an accessible name: %2").arg(kind, describe(item));
            // An unnamed combo box reports its current choice as its name, which
            // tells a listener nothing about what it chooses.
            else if (kind == QLatin1String("combo box") && name == item->property("displayText").toString().trimmed())
                problems << QStringLiteral("%1 without an accessible name (it says its current item): %2")
                                .arg(kind, describe(item));
            if (!name.isEmpty())
                heard.append({roleName(face->role()), name, face->text(QAccessible::Description).trimmed(),
                              describe(item)});
            if (kind != QLatin1String("list"))
                collectUnnamedParts(face, kind, item, problems);
        }
        // A list's rows are controls of their own; any other control's inside is its own.
        if (kind != QLatin1String("list"))
            return;
    }
    for (QQuickItem *child : item->childItems())
        collectProblems(child, problems, heard);
}

// Controls a listener cannot tell apart: the same role, name and description.
inline void collectLookAlikes(const QList<Heard> &heard, QStringList &problems)
{
    QMap<QString, QStringList> byWhatIsHeard;
    for (const Heard &one : heard)
        byWhatIsHeard[one.role + QLatin1Char('\n') + one.name + QLatin1Char('\n') + one.description] << one.where;
    for (auto at = byWhatIsHeard.cbegin(); at != byWhatIsHeard.cend(); ++at) {
        if (at->size() < 2)
            continue;
        const QStringList said = at.key().split(QLatin1Char('\n'));
        problems << QStringLiteral("%1 controls with the role %2, the name \"%3\" and %4: %5")
                        .arg(QString::number(at->size()), said[0], said[1],
                             said[2].isEmpty() ? QStringLiteral("no description")
                                               : QStringLiteral("the same description \"%1\"").arg(said[2]),
                             at->join(QStringLiteral("; ")));
    }
}

} // namespace detail

// Waits (up to 10 s) for the platform to switch accessibility on.
inline bool accessibilityIsActive()
{
    return QAccessible::isActive() || QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000);
}

// What assistive technology reads of the item (its name, its description), or
// "(none)" when the item has no accessible interface.
inline QString accessibleText(QQuickItem *item, QAccessible::Text kind)
{
    QAccessibleInterface *face = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return face ? face->text(kind) : QStringLiteral("(none)");
}

// One line per problem found under the item; empty when there is none.
inline QString accessibilityProblems(QQuickItem *root)
{
    if (!root)
        return QStringLiteral("no item to check");
    if (!accessibilityIsActive())
        return QStringLiteral("accessibility is not active: run the test through scripts/test, which starts the "
                              "AT-SPI bus and sets QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
    QStringList problems;
    QList<detail::Heard> heard;
    detail::collectProblems(root, problems, heard);
    detail::collectLookAlikes(heard, problems);
    return problems.join(QLatin1Char('\n'));
}

// The same for everything in a window, its open popups included.
inline QString accessibilityProblems(QQuickWindow *window)
{
    return window ? accessibilityProblems(window->contentItem()) : QStringLiteral("no window to check");
}

} // namespace CorvaneTest
