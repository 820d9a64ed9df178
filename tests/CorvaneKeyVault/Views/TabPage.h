#pragma once

// A tab page of the main window in a plain window of the main window's tab
// size, over the theme's background, driven with real clicks and keys:
//
//     auto window = CorvaneTest::showTabPage(*engine, "FindView", &find);
//     CorvaneTest::typeInto(window.get(), "FindText", "db");
//     QTest::keyClick(window.get(), Qt::Key_Return);

#include "support/KeyVaultDesktop.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace CorvaneTest {

// The page `view` (a QML type of the application's module with a required
// `vm`) filling a shown window of 1100 by 640; null when it cannot be made.
inline std::unique_ptr<QQuickWindow> showTabPage(QQmlEngine &engine, const QByteArray &view, QObject *vm)
{
    QQmlComponent component(&engine);
    component.setData("import QtQuick\n"
                      "import QtQuick.Controls.Universal\n"
                      "import Corvane.Desktop\n"
                      "import CorvaneKeyVault\n"
                      "Window {\n"
                      "    id: window\n"
                      "    required property QtObject pageModel\n"
                      "    width: 1100; height: 640\n"
                      "    color: Theme.backgroundColor\n"
                      "    Universal.theme: Theme.universalTheme\n"
                      "    "
                          + view
                          + " { objectName: \"page\"; anchors.fill: parent; vm: window.pageModel }\n"
                            "}\n",
                      QUrl(QStringLiteral("qrc:/test/TabPage.qml")));
    // Qt 6.4 crashes making a component that did not compile: say why instead.
    if (!component.isReady()) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(
        component.createWithInitialProperties({{QStringLiteral("pageModel"), QVariant::fromValue(vm)}})));
    if (!window) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    window->setPosition(0, 0);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

namespace detail {

inline void collectVisible(QQuickItem *item, const QString &name, QList<QQuickItem *> &found)
{
    if (!item->isVisible())
        return;
    if (item->objectName() == name)
        found.append(item);
    for (QQuickItem *child : item->childItems())
        collectVisible(child, name, found);
}

} // namespace detail

// The visible items of that name, in the order of the item tree (rows are not
// their list's QObject children, so the tree is walked).
inline QList<QQuickItem *> visibleItems(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (root)
        detail::collectVisible(root, name, found);
    return found;
}
inline QList<QQuickItem *> visibleItems(QQuickWindow *window, const QString &name)
{
    return visibleItems(window ? window->contentItem() : nullptr, name);
}

// The first visible item of that name, or null.
inline QQuickItem *visibleItem(QQuickWindow *window, const QString &name)
{
    const QList<QQuickItem *> found = visibleItems(window, name);
    return found.isEmpty() ? nullptr : found.first();
}

// Lets the window lay out what changed, so that items stand where the user
// sees them before their places are read.
inline void settle(QQuickWindow *window)
{
    QVERIFY(layOutPending(window));
}

inline void clickOn(QQuickWindow *window, const QQuickItem *item)
{
    QVERIFY(item && item->window() == window);
    QVERIFY(CorvaneTest::click(item));
}

// Clicks into the named box, selects what it holds and types the text over it.
inline bool typeInto(QQuickWindow *window, const QString &box, const QString &text)
{
    QQuickItem *item = visibleItem(window, box);
    if (!item)
        return false;
    clickOn(window, item);
    if (!QTest::qWaitFor([&] { return item->hasActiveFocus(); }))
        return false;
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(window, Qt::Key_Backspace);
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
    return true;
}

// The text of the tool tip on show in the window, or none. The attached tool
// tips share one, which belongs to the QML engine.
inline std::optional<QString> shownToolTip(QQuickWindow *window)
{
    QList<QObject *> candidates = window->findChildren<QObject *>();
    if (QQmlEngine *engine = qmlEngine(window))
        candidates += engine->findChildren<QObject *>(Qt::FindDirectChildrenOnly);
    for (QObject *object : candidates)
        if (object->inherits("QQuickToolTip") && object->property("visible").toBool())
            return object->property("text").toString();
    return std::nullopt;
}

// Moves the pointer onto the item and waits for its tool tip; none when no tool
// tip showed.
inline std::optional<QString> hoverToolTip(QQuickWindow *window, const QQuickItem *item)
{
    if (!item || item->window() != window || !moveOnto(item))
        return std::nullopt;
    std::optional<QString> shown;
    if (!QTest::qWaitFor([&] { return (shown = shownToolTip(window)).has_value(); }, 3000))
        return std::nullopt;
    return shown;
}

// Takes the pointer to the window's far corner and waits until no tool tip
// shows: screenshots show neither a tool tip nor a lit row.
inline bool pointerAway(QQuickWindow *window)
{
    QTest::mouseMove(window, {window->width() - 10, window->height() - 10});
    return QTest::qWaitFor([&] { return !shownToolTip(window); });
}

} // namespace CorvaneTest
