#pragma once

// The application's secondary windows over the loopback test cloud: the test
// hub, the real window opener over a plain main window, and a service hub whose
// view models open their windows through that opener (so a history opened from
// a window's row is a real window too).
//
//     CorvaneTest::KeyVaultWindowBench bench;       // main window shown
//     auto &dev = bench.hub.addVault("kv-dev");
//     bench.windows->showDeleted(DeletedSecretsViewModel::create(bench.hub.info(dev), bench.services, [] {}));
//     QQuickWindow *window = bench.openWindow("DeletedSecretsWindow");
//
// On destruction every window still open is closed and deleted, with its view
// model, before the hub goes.

#include "TabPage.h"
#include "support/KeyVaultTestHub.h"

#include <CorvaneKeyVault/Views/KeyVaultWindows.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>

#include <algorithm>
#include <memory>

namespace CorvaneTest {

class KeyVaultWindowBench
{
public:
    // Where the main window sits; its secondary windows centre on it.
    static inline const QRect mainGeometry{60, 40, 1180, 780};

    KeyVaultTestHub hub;
    std::unique_ptr<QQmlEngine> engine = makeEngine();
    std::unique_ptr<QQuickWindow> main = showOwnerWindow(*engine, mainGeometry);
    // Asked for the main window at every opening; a test may take it away.
    QPointer<QQuickWindow> owner = main.get();
    std::shared_ptr<CorvaneKeyVault::Views::KeyVaultWindows> windows =
        std::make_shared<CorvaneKeyVault::Views::KeyVaultWindows>([this] { return owner.data(); }, engine.get());
    std::shared_ptr<CorvaneKeyVault::Services::KeyVaultServices> services = makeServices();

    ~KeyVaultWindowBench()
    {
        closeAll();
        services.reset();
        runDeletions();
    }

    // The shown window of that object name, or null.
    static QQuickWindow *openWindow(const char *objectName)
    {
        for (QWindow *window : QGuiApplication::topLevelWindows())
            if (window->objectName() == QLatin1String(objectName) && window->isVisible())
                return qobject_cast<QQuickWindow *>(window);
        return nullptr;
    }
    // The shown window of that object name once it is on screen, or null.
    static QQuickWindow *exposedWindow(const char *objectName)
    {
        QQuickWindow *window = openWindow(objectName);
        return window && QTest::qWaitForWindowExposed(window) ? window : nullptr;
    }
    // How many of them are shown.
    static int countOpen(const char *objectName)
    {
        int count = 0;
        for (QWindow *window : QGuiApplication::topLevelWindows())
            count += window->objectName() == QLatin1String(objectName) && window->isVisible() ? 1 : 0;
        return count;
    }

    // The shown rows of that object name in the window, top to bottom.
    static QList<QQuickItem *> rows(QQuickWindow *window, const char *objectName)
    {
        QList<QQuickItem *> found = visibleItems(window, QLatin1String(objectName));
        std::sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        return found;
    }
    // Waits until the window shows that many rows of that object name (a list
    // lays out its rows on its next polish, not when its model changes).
    static bool showsRows(QQuickWindow *window, const char *objectName, int count)
    {
        return QTest::qWaitFor([&] { return rows(window, objectName).size() == count; });
    }
    // The text of the named part of the item, or a note that it has none.
    static QString textOf(QQuickItem *item, const char *objectName)
    {
        QQuickItem *found = part(item, objectName);
        return found ? found->property("text").toString() : QStringLiteral("(no %1)").arg(QLatin1String(objectName));
    }
    // The text of one part of each shown row, top to bottom (a column as the user reads it).
    static QStringList column(QQuickWindow *window, const char *rowName, const char *partName)
    {
        QStringList texts;
        for (QQuickItem *row : rows(window, rowName))
            texts << textOf(row, partName);
        return texts;
    }
    // True when the item has that part and it shows.
    static bool shows(QQuickItem *item, const char *objectName)
    {
        QQuickItem *found = part(item, objectName);
        return found && found->isVisible();
    }
    // The part of that object name inside a row (or any item), shown or
    // hidden, or null: a test asks whether it shows.
    static QQuickItem *part(QQuickItem *item, const char *objectName)
    {
        if (!item)
            return nullptr;
        if (item->objectName() == QLatin1String(objectName))
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = part(child, objectName))
                return found;
        return nullptr;
    }
    // A real click in the middle of the item; false when there is none or it is hidden.
    static bool click(QQuickItem *item)
    {
        if (!item || !item->isVisible() || !item->window())
            return false;
        clickOn(item->window(), item);
        return true;
    }
    // The shown button with that text anywhere in the window, its popups (a
    // combo box's choices) included, or null.
    static QQuickItem *button(QQuickItem *item, const QString &text)
    {
        if (!item || !item->isVisible())
            return nullptr;
        if (item->inherits("QQuickAbstractButton") && item->property("text").toString() == text)
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = button(child, text))
                return found;
        return nullptr;
    }

    // Closes every window but the main one, and lets the deletions happen.
    void closeAll()
    {
        for (QWindow *window : QGuiApplication::topLevelWindows())
            if (window != main.get() && window->isVisible() && qobject_cast<QQuickWindow *>(window))
                window->close();
        runDeletions();
    }

    // Runs the deletions asked for (closed windows, then the view models they held).
    static void runDeletions()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // Awaits the task and notes when it has ended, for a test that looks on
    // meanwhile (a dialog awaited until it closes).
    static QCoro::Task<void> noteEnd(QCoro::Task<void> task, std::shared_ptr<bool> ended)
    {
        co_await std::move(task);
        *ended = true;
    }

private:
    std::shared_ptr<CorvaneKeyVault::Services::KeyVaultServices> makeServices()
    {
        auto members = hub.members();
        members.windows = windows;
        return std::make_shared<CorvaneKeyVault::Services::KeyVaultServices>(members);
    }
};

} // namespace CorvaneTest
