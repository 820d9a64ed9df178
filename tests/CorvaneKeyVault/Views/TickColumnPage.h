#pragma once

// What the tests of the two pages with a vault tick column (Compare, Rules
// check) share on top of TabPage.h: a view model over the test cloud shown in a
// page window, rows found by what they show, presses that fail on a disabled
// control, and vaults ticked with the pointer.
//
//     TickColumnPage<CompareViewModel> tab;
//     tab.vm = std::make_unique<CompareViewModel>(tab.hub.services, ...);
//     QVERIFY(tab.show(*engine, "CompareView"));
//     QVERIFY(tickVaults(tab.window.get(), {"kv-a", "kv-b"}));

#include "TabPage.h"

#include <support/KeyVaultTestHub.h>

#include <QCoreApplication>
#include <QStringList>

#include <memory>

namespace CorvaneTest {

inline QString textOf(const QQuickItem *item)
{
    return item ? item->property("text").toString() : QString();
}

// The first visible item of that name inside `within`, or null.
inline QQuickItem *partOf(QQuickItem *within, const QString &name)
{
    const QList<QQuickItem *> found = visibleItems(within, name);
    return found.isEmpty() ? nullptr : found.first();
}

// The first visible item of that name showing the text, or null.
inline QQuickItem *itemShowing(QQuickWindow *window, const QString &name, const QString &text)
{
    for (QQuickItem *item : visibleItems(window, name))
        if (textOf(item) == text)
            return item;
    return nullptr;
}

// The first visible row of that name whose part `partName` shows the text, or null.
inline QQuickItem *rowShowing(QQuickWindow *window, const QString &rowName, const QString &partName,
                              const QString &text)
{
    for (QQuickItem *row : visibleItems(window, rowName))
        if (textOf(partOf(row, partName)) == text)
            return row;
    return nullptr;
}

// A click in the middle of the control; false when it is missing or disabled.
inline bool press(QQuickWindow *window, const QQuickItem *item)
{
    if (!item || !item->isEnabled())
        return false;
    clickOn(window, item);
    return true;
}

// Clicks each named vault in the tick column.
inline bool tickVaults(QQuickWindow *window, const QStringList &names)
{
    for (const QString &name : names)
        if (!press(window, itemShowing(window, QStringLiteral("vaultChoice"), name)))
            return false;
    return true;
}

// The page's view model over the test cloud, and its window.
template<typename ViewModel>
struct TickColumnPage
{
    KeyVaultTestHub hub;
    std::unique_ptr<ViewModel> vm;
    std::unique_ptr<QQuickWindow> window;

    TickColumnPage() = default;
    TickColumnPage(const TickColumnPage &) = delete;
    TickColumnPage &operator=(const TickColumnPage &) = delete;
    // The window goes first, then what its renderer left to delete later (left
    // undone, the check boxes' images would outlive the test).
    ~TickColumnPage()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Shows the page `view` over `vm`, its tick list filled from the hub's vaults.
    bool show(QQmlEngine &engine, const QByteArray &view)
    {
        vm->syncChoices();
        window = showTabPage(engine, view, vm.get());
        return window != nullptr;
    }
};

// Why `below` does not stand `gap` under the text of the wrapped line `line`:
// at the window's size, at `other` (where the line wraps differently) and back
// at the first size; an empty text when it does each time. A wrapped line's
// height follows its width, and what comes below must follow that height.
inline QString gapUnderWrappedLine(QQuickWindow *window, const QString &line, const QString &below, qreal gap,
                                   QSize other)
{
    QQuickItem *text = visibleItem(window, line);
    if (!text || !visibleItem(window, below))
        return QStringLiteral("%1 or %2 is not on show").arg(line, below);
    const QSize first = window->size();
    const int lines = text->property("lineCount").toInt();
    QStringList failures;
    for (const QSize size : {first, other, first}) {
        window->resize(size);
        if (!QTest::qWaitFor([&] { return window->contentItem()->size().toSize() == size && (size == first) == (text->property("lineCount").toInt() == lines); }))
            return QStringLiteral("%1 did not wrap differently at %2 by %3").arg(line).arg(other.width()).arg(other.height());
        settle(window);
        const qreal at = visibleItem(window, below)->mapToScene({0, 0}).y()
                         - text->mapToScene({0, text->implicitHeight()}).y();
        if (!qFuzzyCompare(at, gap))
            failures.append(QStringLiteral("%1 below %2 at a width of %3, not %4").arg(at).arg(line).arg(size.width()).arg(gap));
    }
    return failures.join(QStringLiteral("; "));
}

// The QML engine of a page test, and a window that stays open meanwhile: Qt
// 6.4's software renderer leaks the recoloured images of check boxes (their tick
// marks) when the window that showed them was the only one left, and a window
// that stays open, as the application's main window does, keeps that from
// happening. Start it in initTestCase and stop it in cleanupTestCase.
struct PageEngine
{
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> keeper;

    bool start()
    {
        engine = makeEngine();
        keeper = showOwnerWindow(*engine, QRect(0, 0, 100, 100));
        return keeper != nullptr;
    }
    void stop()
    {
        keeper.reset();
        engine.reset();
    }
};


} // namespace CorvaneTest
