/*
 * The main window is built from MainWindow.qml over a test hub of three vaults, with the view
 * model passed in as its vm property. setUpEngine runs once per test case. setUpWindow and
 * tearDownWindow run around each test, and the teardown frees the window, then the model, then the
 * hub, and resets the theme. The helpers find items by object name through part and drive them
 * with real mouse and key events sent to the window, so an item must be visible to be clicked.
 */
#pragma once

// The main window over a test hub of three vaults, shown as a desktop user sees
// it, and what its tests use to drive it: clicks on tabs, rows and menus, and
// real key presses. MainWindowTest drives it; MainWindowLayoutTest looks at how
// it lays out and reads at each size, beside the assistant and in each theme.

#include "support/KeyVaultDesktop.h"

#include <CorvaneKeyVault/ViewModels/MainViewModel.h>
#include <CorvaneKeyVault/ViewModels/SecretRowViewModel.h>
#include <CorvaneKeyVault/ViewModels/VaultChoiceViewModel.h>
#include <CorvaneKeyVault/ViewModels/VaultItemViewModel.h>
#include <CorvaneKeyVault/ViewModels/CompareRowViewModel.h>
#include <support/Accessibility.h>
#include <support/Contrast.h>
#include <support/KeyVaultTestHub.h>
#include <support/PartsOutside.h>
#include <support/Screenshots.h>
#include <support/ScrollBars.h>
#include <support/SignedInMain.h>
#include <support/WebApps.h>

#include <Corvane.Desktop/Views/AssistantDockBase.h>

#include <QAccessible>
#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtQuickTest/quicktest.h>

#include <optional>

using namespace CorvaneKeyVault::ViewModels;
using namespace CorvaneTest;
using Corvane::Desktop::Themes::Theme;

namespace {

// The visible window other than `except` with that title, or null.
inline QQuickWindow *openWindow(const QString &title, const QWindow *except)
{
    // Only the exact title matches, and a matching window that is not a QQuickWindow gives null
    // from the cast.
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (window != except && window->isVisible() && window->title() == title)
            return qobject_cast<QQuickWindow *>(window);
    return nullptr;
}

inline QRectF sceneRect(const QQuickItem *item)
{
    // In the window's coordinates: an item of 50 by 30 at 10,20 inside a parent at 100,0 gives
    // 110,20 to 160,50.
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

inline int sceneLeft(const QQuickItem *item)
{
    // Rounded, so lefts that differ by under half a pixel compare equal: 99.6 and 100.4 both give
    // 100.
    return qRound(item->mapToScene({0, 0}).x());
}

// The items drawn under the item, depth first (list rows are not its QObject
// children).
inline QList<QQuickItem *> drawnUnder(const QQuickItem *under)
{
    QList<QQuickItem *> items;
    for (QList<QQuickItem *> next = under->childItems(); !next.isEmpty();) {
        QQuickItem *item = next.takeFirst();
        items << item;
        // Children go before the rest of the queue, so each item's whole subtree comes before its
        // next sibling: A (holding C) and B under `under` give A, C, B.
        next = item->childItems() + next;
    }
    return items;
}

// Walks the drawn tree rather than QObject children, so delegates in lists are found too.
inline QList<QQuickItem *> shownNamed(const QQuickItem *under, const QString &name)
{
    QList<QQuickItem *> named;
    for (QQuickItem *item : drawnUnder(under))
        if (item->objectName() == name && item->isVisible())
            named << item;
    return named;
}

} // namespace

class MainWindowBench
{
protected:
    std::unique_ptr<QQmlEngine> m_engine;
    std::optional<KeyVaultTestHub> m_hub;
    std::unique_ptr<MainViewModel> m_main;
    std::unique_ptr<QQuickWindow> m_window;
    Corvane::Fakes::FakeKeyVault *m_prod = nullptr;

    // Null when no item has that name; most callers use the result without a check.
    QQuickItem *part(const char *name) const { return namedItem(m_window.get(), name); }

    void click(QQuickItem *item)
    {
        QVERIFY(item);
        QVERIFY2(item->isVisible(), qPrintable(item->objectName()));
        // The pointer moves there first, so the item sees it arrive before the press and release.
        QTest::mouseMove(m_window.get(), centreOf(item));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, centreOf(item));
    }

    void type(const QString &text)
    {
        // Each character is sent as its Latin-1 key code, so only Latin-1 text types as written.
        for (const QChar c : text)
            QTest::keyClick(m_window.get(), c.toLatin1());
    }

    // The row of the vault list that shows this vault.
    QQuickItem *vaultRow(const QString &name) const
    {
        // Rows are matched by the VaultItemViewModel in their `item` property, so only rows the
        // list has created can be found.
        auto *list = qobject_cast<QQuickItem *>(part("VaultList")->property("contentItem").value<QObject *>());
        for (QQuickItem *item : list->childItems())
            if (auto *vault = item->property("item").value<VaultItemViewModel *>(); vault && vault->name() == name)
                return item;
        return nullptr;
    }

    QQuickItem *menuBarItem(const QString &title) const
    {
        for (QQuickItem *item : part("MenuBar")->findChildren<QQuickItem *>())
            if (item->inherits("QQuickButton") && item->property("text").toString() == title)
                return item;
        return nullptr;
    }

    void openMenu(const QString &title, const char *menuName)
    {
        click(menuBarItem(title));
        // Found under the window by object name; it opens after the click, so its opened property
        // is waited on.
        QObject *menu = m_window->findChild<QObject *>(QLatin1String(menuName));
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
    }

    void chooseMenuItem(const QString &title, const char *menuName, const char *itemName)
    {
        openMenu(title, menuName);
        QQuickItem *item = part(itemName);
        QVERIFY(item);
        // A visible item can still have no width yet, and a click at its centre would then miss
        // it.
        QTRY_VERIFY(item->isVisible() && item->width() > 0);
        QVERIFY(item->isEnabled());
        click(item);
    }

    void signIn()
    {
        CorvaneTest::start(*m_main);
        // Tabs showing is the sign that signing in has finished.
        QTRY_VERIFY(part("Tabs")->isVisible());
    }

    void openVault(const QString &name)
    {
        QTRY_VERIFY(vaultRow(name));
        click(vaultRow(name));
        // Waits until the model's editor holds this vault, then settles the model before
        // returning.
        QTRY_VERIFY(m_main->editor() && m_main->editor()->vault().name == name);
        settle(*m_main);
    }

    // The window as drawn now in that theme, the pointer out of the way.
    QImage renderIn(Theme::Variant variant)
    {
        Theme::instance()->setRequestedVariant(variant);
        // Lets the window take up the new theme before the grab.
        QCoreApplication::processEvents();
        return m_window->grabWindow();
    }

    // The text item that shows this text inside the item.
    static QQuickItem *textIn(QQuickItem *item, const QString &text)
    {
        // findChildren follows QObject children, not the drawn tree, and returns the first match.
        for (QQuickItem *child : item->findChildren<QQuickItem *>())
            if (child->inherits("QQuickText") && child->isVisible() && child->property("text").toString() == text)
                return child;
        return nullptr;
    }

    QString focusedName() const
    {
        QQuickItem *focused = m_window->activeFocusItem();
        return focused ? focused->objectName() : QString();
    }

    void setUpEngine()
    {
        m_engine = makeEngine();
    }

    void setUpWindow()
    {
        m_hub.emplace();
        // Two secrets here; prod shares only Api--Key with a different value, and the long-named
        // vault stays empty.
        auto &dev = m_hub->addVault(QStringLiteral("kv-contoso-dev"));
        dev.setSecret(QStringLiteral("ConnectionStrings--Main"), QStringLiteral("Server=dev;Database=orders"));
        dev.setSecret(QStringLiteral("Api--Key"), QStringLiteral("dev-key"));
        auto &prod = m_hub->addVault(QStringLiteral("kv-contoso-prod"), QStringLiteral("northeurope"));
        prod.setSecret(QStringLiteral("Api--Key"), QStringLiteral("prod-key"));
        // Points into the hub, so it is valid only until m_hub is reset.
        m_prod = &prod;
        m_hub->addVault(QStringLiteral("kv-contoso-shared-services-with-a-very-long-name"));
        m_main = std::make_unique<MainViewModel>(m_hub->services);

        QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/CorvaneKeyVault/Views/MainWindow.qml")));
        // A component that is not ready stops the test with its QML errors before anything is
        // created.
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        m_window.reset(qobject_cast<QQuickWindow *>(
            component.createWithInitialProperties({{QStringLiteral("vm"), QVariant::fromValue(m_main.get())}})));
        QVERIFY2(m_window, qPrintable(component.errorString()));
        m_window->setPosition(0, 0);
        m_window->show();
        // Activated, not only exposed, so that key presses reach this window.
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void tearDownWindow()
    {
        // The window goes before the model it binds to, and the model before the hub whose
        // services it uses.
        m_window.reset();
        m_main.reset();
        m_hub.reset();
        // The theme is shared between tests, so a test that changed it must not leave its variant
        // to the next one.
        Corvane::Desktop::Themes::Theme::instance()->setRequestedVariant(Corvane::Desktop::Themes::Theme::Variant::Default);
    }
};
