#include "support/KeyVaultDesktop.h"

#include <CorvaneKeyVault/ViewModels/MainViewModel.h>
#include <CorvaneKeyVault/ViewModels/SecretRowViewModel.h>
#include <CorvaneKeyVault/ViewModels/VaultItemViewModel.h>
#include <support/Accessibility.h>
#include <support/Contrast.h>
#include <support/KeyVaultTestHub.h>
#include <support/Screenshots.h>
#include <support/SignedInMain.h>

#include <QAccessible>
#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>

#include <optional>

using namespace CorvaneKeyVault::ViewModels;
using namespace CorvaneTest;
using Corvane::Desktop::Themes::Theme;

namespace {

QPoint centreOf(const QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// The visible window other than `except` with that title, or null.
QQuickWindow *openWindow(const QString &title, const QWindow *except)
{
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (window != except && window->isVisible() && window->title() == title)
            return qobject_cast<QQuickWindow *>(window);
    return nullptr;
}

} // namespace

// The main window driven as a user drives it: clicks on tabs, rows and menus,
// and real key presses.
class MainWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQmlEngine> m_engine;
    std::optional<KeyVaultTestHub> m_hub;
    std::unique_ptr<MainViewModel> m_main;
    std::unique_ptr<QQuickWindow> m_window;

    QQuickItem *part(const char *name) const { return namedItem(m_window.get(), name); }

    void click(QQuickItem *item)
    {
        QVERIFY(item);
        QVERIFY2(item->isVisible(), qPrintable(item->objectName()));
        QTest::mouseMove(m_window.get(), centreOf(item));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, centreOf(item));
    }

    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(m_window.get(), c.toLatin1());
    }

    // The row of the vault list that shows this vault.
    QQuickItem *vaultRow(const QString &name) const
    {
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
        QObject *menu = m_window->findChild<QObject *>(QLatin1String(menuName));
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
    }

    void chooseMenuItem(const QString &title, const char *menuName, const char *itemName)
    {
        openMenu(title, menuName);
        QQuickItem *item = part(itemName);
        QVERIFY(item);
        QTRY_VERIFY(item->isVisible() && item->width() > 0);
        QVERIFY(item->isEnabled());
        click(item);
    }

    void signIn()
    {
        CorvaneTest::start(*m_main);
        QTRY_VERIFY(part("Tabs")->isVisible());
    }

    void openVault(const QString &name)
    {
        QTRY_VERIFY(vaultRow(name));
        click(vaultRow(name));
        QTRY_VERIFY(m_main->editor() && m_main->editor()->vault().name == name);
        settle(*m_main);
    }

    // The window as drawn now in that theme, the pointer out of the way.
    QImage renderIn(Theme::Variant variant)
    {
        Theme::instance()->setRequestedVariant(variant);
        QCoreApplication::processEvents();
        return m_window->grabWindow();
    }

    // The text item that shows this text inside the item.
    static QQuickItem *textIn(QQuickItem *item, const QString &text)
    {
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

private Q_SLOTS:
    void initTestCase()
    {
        m_engine = makeEngine();
    }

    void init()
    {
        m_hub.emplace();
        auto &dev = m_hub->addVault(QStringLiteral("kv-contoso-dev"));
        dev.setSecret(QStringLiteral("ConnectionStrings--Main"), QStringLiteral("Server=dev;Database=orders"));
        dev.setSecret(QStringLiteral("Api--Key"), QStringLiteral("dev-key"));
        auto &prod = m_hub->addVault(QStringLiteral("kv-contoso-prod"), QStringLiteral("northeurope"));
        prod.setSecret(QStringLiteral("Api--Key"), QStringLiteral("prod-key"));
        m_hub->addVault(QStringLiteral("kv-contoso-shared-services-with-a-very-long-name"));
        m_main = std::make_unique<MainViewModel>(m_hub->services);

        QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/CorvaneKeyVault/Views/MainWindow.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        m_window.reset(qobject_cast<QQuickWindow *>(
            component.createWithInitialProperties({{QStringLiteral("vm"), QVariant::fromValue(m_main.get())}})));
        QVERIFY2(m_window, qPrintable(component.errorString()));
        m_window->setPosition(0, 0);
        m_window->show();
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanup()
    {
        m_window.reset();
        m_main.reset();
        m_hub.reset();
        Corvane::Desktop::Themes::Theme::instance()->setRequestedVariant(Corvane::Desktop::Themes::Theme::Variant::Default);
    }

    void windowHasItsTitleAndSizes()
    {
        QCOMPARE(m_window->title(), QStringLiteral("Corvane Key Vault"));
        QCOMPARE(m_window->size(), QSize(1280, 780));
        QCOMPARE(m_window->minimumSize(), QSize(720, 420));
    }

    // Signed out, the sign-in panel stands where the tabs go; once signed in, the
    // tabs take its place. The header's error line shows only while signed in.
    void signInPanelUntilSignedIn()
    {
        QVERIFY(part("SignInPanel")->isVisible());
        QVERIFY(!part("Tabs")->isVisible());
        m_main->account()->setError(QStringLiteral("Seen only while signed in."));
        QVERIFY(!part("AccountError")->isVisible());
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("main-window-signed-out")));
        CORVANE_VERIFY_EMPTY(accessibilityProblems(m_window.get()));

        signIn();
        QVERIFY(!part("SignInPanel")->isVisible());
        QVERIFY(part("Tabs")->isVisible());
        m_main->account()->setError(QStringLiteral("The tenant contoso.onmicrosoft.com could not be reached."));
        QVERIFY(part("AccountError")->isVisible());
        QCOMPARE(part("AccountError")->property("text").toString(),
                 QStringLiteral("The tenant contoso.onmicrosoft.com could not be reached."));
    }

    // Signed in with a vault open, its secrets listed and the assistant docked.
    void signedInWithAVaultOpen()
    {
        signIn();
        QVERIFY(part("PickVault")->isVisible());
        QCOMPARE(part("VaultsSummary")->property("text").toString(), m_main->vaults()->summary());
        openVault(QStringLiteral("kv-contoso-dev"));
        QVERIFY(!part("PickVault")->isVisible());
        QVERIFY(part("Editor")->isVisible());
        QCOMPARE(part("Editor")->property("vm").value<VaultEditorViewModel *>(), m_main->editor());
        QVERIFY(vaultRow(QStringLiteral("kv-contoso-dev"))->property("highlighted").toBool());
        // A name too long for the list is cut short and shown whole in a tool tip.
        QVERIFY(vaultRow(QStringLiteral("kv-contoso-shared-services-with-a-very-long-name"))->property("nameCut").toBool());
        QVERIFY(!vaultRow(QStringLiteral("kv-contoso-dev"))->property("nameCut").toBool());
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("main-window-signed-in")));
        CORVANE_VERIFY_EMPTY(accessibilityProblems(m_window.get()));

        QAccessibleInterface *toggle = QAccessible::queryAccessibleInterface(part("AssistantToggle"));
        QVERIFY(toggle);
        QCOMPARE(toggle->text(QAccessible::Name), QStringLiteral("AI Assistant"));
        click(part("AssistantToggle"));
        QVERIFY(m_main->showAssistant());
        QTRY_VERIFY(part("AssistantDock")->isVisible());
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("main-window-assistant")));
        CORVANE_VERIFY_EMPTY(accessibilityProblems(m_window.get()));

        // Dragging the dock's edge to the left widens it, and the tabs make room.
        QQuickItem *dock = part("AssistantDock");
        QQuickItem *tabs = part("Tabs");
        const qreal dockBefore = dock->width();
        const qreal tabsBefore = tabs->width();
        QPoint at = centreOf(part("Handle"));
        QTest::mousePress(m_window.get(), Qt::LeftButton, Qt::NoModifier, at);
        for (int step = 0; step < 10; ++step) {
            at.rx() -= 10;
            QTest::mouseMove(m_window.get(), at);
        }
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_COMPARE(dock->width(), dockBefore + 100);
        QCOMPARE(tabs->width(), tabsBefore - 100);
        click(part("AssistantToggle"));
        QVERIFY(!m_main->showAssistant());
        QTRY_VERIFY(!part("AssistantDock")->isVisible());
    }

    void vaultListStatesAndMenu()
    {
        signIn();
        openMenu(QStringLiteral("Vault"), "VaultMenu");
        QVERIFY(!part("ChangesItem")->isEnabled());
        QVERIFY(!part("DeletedItem")->isEnabled());
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("main-window-vault-menu")));
        CORVANE_VERIFY_EMPTY(accessibilityProblems(m_window.get()));
        QTest::keyClick(m_window.get(), Qt::Key_Escape);

        // While the vaults are being found, the status bar says so and the list stays.
        Gate gate;
        m_hub->gates.append(&gate);
        click(part("RefreshVaults"));
        QTRY_COMPARE(gate.waiting(), 1);
        QVERIFY(m_main->vaults()->isLoading());
        QVERIFY(!part("RefreshVaults")->isEnabled());
        QVERIFY(vaultRow(QStringLiteral("kv-contoso-prod")));
        // The window's status bar shows the pane's busy note.
        QCOMPARE(part("DoingText")->property("text").toString(), QStringLiteral("Finding your vaults..."));
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("main-window-finding-vaults")));
        gate.open();
        settle(*m_main);

        // A load that fails shows its error above the list, which it keeps.
        m_hub->azure.cloud.script("POST", Corvane::Fakes::FakeResourceGraph::path,
                                  Corvane::Fakes::FakeResponse::azureError(
                                      403, QStringLiteral("AuthorizationFailed"),
                                      QStringLiteral("The client does not have authorization to perform a query.")));
        click(part("RefreshVaults"));
        QTRY_VERIFY(m_main->vaults()->hasError());
        settle(*m_main);
        QVERIFY(part("VaultsError")->isVisible());
        QVERIFY(vaultRow(QStringLiteral("kv-contoso-prod")));
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("main-window-vault-error")));
    }

    // The tabs follow the view model, and only a click on a tab writes it back.
    void tabClicksChooseTheTab()
    {
        signIn();
        click(part("CompareTab"));
        QCOMPARE(m_main->selectedTab(), int(MainViewModel::CompareTab));
        QVERIFY(part("CompareView")->isVisible());
        QVERIFY(!part("VaultPane")->isVisible());

        m_main->setSelectedTab(MainViewModel::FindTab);
        QCOMPARE(part("TabBar")->property("currentIndex").toInt(), int(MainViewModel::FindTab));
        QVERIFY(part("FindView")->isVisible());
        click(part("VaultsTab"));
        QCOMPARE(m_main->selectedTab(), int(MainViewModel::VaultsTab));
        QVERIFY(part("VaultPane")->isVisible());
    }

    void themes_data()
    {
        QTest::addColumn<Theme::Variant>("variant");
        QTest::newRow("light") << Theme::Variant::Light;
        QTest::newRow("dark") << Theme::Variant::Dark;
    }

    // Read from the rendered pixels: the tabs that are not the current one read
    // at 4.5:1 (they must not look disabled), and the current one is marked by
    // more than its text: beside its caption it has pixels that stand out from
    // the tab bar at 3:1 (a bar, a fill), which the others have not.
    void theTabsReadAndTheCurrentOneIsMarked_data() { themes_data(); }

    void theTabsReadAndTheCurrentOneIsMarked()
    {
        QFETCH(Theme::Variant, variant);
        signIn();
        click(part("CompareTab"));
        QTest::mouseMove(m_window.get(), QPoint(m_window->width() / 2, m_window->height() / 2));
        QTRY_VERIFY(!part("CompareTab")->property("hovered").toBool());
        const QImage image = renderIn(variant);
        QQuickItem *bar = part("TabBar");
        const QColor background = dominantColour(image, drawnRect(bar, bar->boundingRect(), image));
        QCOMPARE(background, Theme::instance()->backgroundColor());

        for (const char *name : {"VaultsTab", "FindTab", "CompareTab", "RulesCheckTab", "AppsTab"}) {
            QQuickItem *tab = part(name);
            const bool current = tab == part("CompareTab");
            QQuickItem *caption = textIn(tab, tab->property("text").toString());
            QVERIFY2(caption, name);
            const QRect text = drawnRect(caption, caption->boundingRect(), image);
            const double ink = inkContrast(image, text, background);
            QVERIFY2(ink >= normalTextContrast, qPrintable(QStringLiteral("%1: %2:1").arg(QLatin1String(name)).arg(ink)));

            int marked = 0;
            const QRect whole = drawnRect(tab, tab->boundingRect(), image);
            const QRect around = text.adjusted(-2, -2, 2, 2);
            for (int y = whole.top(); y <= whole.bottom(); ++y)
                for (int x = whole.left(); x <= whole.right(); ++x)
                    if (!around.contains(x, y)
                        && contrastRatio(QColor::fromRgb(image.pixel(x, y)), background) >= largeTextContrast)
                        ++marked;
            if (current)
                QVERIFY2(marked >= 2 * text.width(), qPrintable(QString::number(marked)));
            else
                QVERIFY2(marked == 0, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name)).arg(marked)));
        }
    }

    // With no vault open, "Recent changes" and "Deleted secrets" are disabled:
    // fainter than an entry that can be chosen, yet read at 3:1 on the menu.
    void disabledMenuEntriesRead_data() { themes_data(); }

    void disabledMenuEntriesRead()
    {
        QFETCH(Theme::Variant, variant);
        signIn();
        openMenu(QStringLiteral("Vault"), "VaultMenu");
        QVERIFY(part("FindItem")->isEnabled());
        const QImage image = renderIn(variant);
        const auto inkOf = [&](const char *name) {
            QQuickItem *entry = part(name);
            QQuickItem *caption = textIn(entry, entry->property("text").toString());
            if (!caption)
                return 0.0;
            const QColor background = dominantColour(image, drawnRect(entry, entry->boundingRect(), image));
            return inkContrast(image, drawnRect(caption, caption->boundingRect(), image), background);
        };
        const double enabled = inkOf("FindItem");
        for (const char *name : {"ChangesItem", "DeletedItem"}) {
            QVERIFY(!part(name)->isEnabled());
            const double disabled = inkOf(name);
            QVERIFY2(disabled >= disabledTextContrast, qPrintable(QStringLiteral("%1: %2:1").arg(QLatin1String(name)).arg(disabled)));
            QVERIFY2(disabled < enabled / 2, qPrintable(QStringLiteral("%1: %2:1 against %3:1").arg(QLatin1String(name)).arg(disabled).arg(enabled)));
        }
        CORVANE_VERIFY_EMPTY(contrastProblemsNow(m_window.get()));
    }

    // The tab bar and the open menu, every text of them, in both themes, at the
    // smallest window and the default one, and beside the assistant.
    void tabsAndMenuPassTheContrastCheck_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("assistant");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("smallest") << QSize(720, 420) << false << QStringLiteral("-smallest");
        QTest::newRow("default") << QSize(1280, 780) << false << QString();
        QTest::newRow("smallest, assistant open") << QSize(720, 420) << true << QStringLiteral("-smallest-assistant");
    }

    void tabsAndMenuPassTheContrastCheck()
    {
        QFETCH(QSize, size);
        QFETCH(bool, assistant);
        QFETCH(QString, suffix);
        m_window->resize(size);
        signIn();
        if (assistant) {
            click(part("AssistantToggle"));
            QTRY_VERIFY(part("AssistantDock") && part("AssistantDock")->isVisible());
        }
        click(part("FindTab"));
        QTest::mouseMove(m_window.get(), QPoint(size.width() / 2, size.height() - 40));
        QTRY_VERIFY(!part("FindTab")->property("hovered").toBool());
        CORVANE_VERIFY_EMPTY(contrastProblems(part("TabBar")));
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("main-window-tabs") + suffix));
        openMenu(QStringLiteral("Vault"), "VaultMenu");
        auto *menu = m_window->findChild<QObject *>(QStringLiteral("VaultMenu"));
        QVERIFY(menu);
        CORVANE_VERIFY_EMPTY(contrastProblems(menu->property("contentItem").value<QQuickItem *>()));
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("main-window-vault-menu") + suffix));
    }

    // Clicks and the arrow keys choose the vault; a refill of the list does not.
    void clicksAndArrowsChooseTheVault()
    {
        signIn();
        QVERIFY(!m_main->vaults()->selected());
        openVault(QStringLiteral("kv-contoso-dev"));
        QTest::keyClick(m_window.get(), Qt::Key_Down);
        QCOMPARE(m_main->vaults()->selected()->name(), QStringLiteral("kv-contoso-prod"));
        QTest::keyClick(m_window.get(), Qt::Key_Up);
        QCOMPARE(m_main->vaults()->selected()->name(), QStringLiteral("kv-contoso-dev"));
        QTest::keyClick(m_window.get(), Qt::Key_Up);
        QCOMPARE(m_main->vaults()->selected()->name(), QStringLiteral("kv-contoso-dev"));

        // A vault chosen elsewhere (Find's "Open") is where the arrows go on from.
        m_main->openInEditor(m_hub->infos().back(), QString());
        QTest::keyClick(m_window.get(), Qt::Key_Up);
        QCOMPARE(m_main->vaults()->selected()->name(), QStringLiteral("kv-contoso-prod"));

        // Typing in the filter narrows the list; the view model hears every key.
        click(part("VaultFilter"));
        type(QStringLiteral("north"));
        QCOMPARE(m_main->vaults()->filter(), QStringLiteral("north"));
        QCOMPARE(m_main->vaults()->vaults()->count(), 1);
        QCOMPARE(m_main->vaults()->selected()->name(), QStringLiteral("kv-contoso-prod"));
    }

    // F5 and Ctrl+Shift+A act exactly once per key press, whether a menu is
    // open (the one that holds the entry, or another) or not.
    void menuGesturesActOncePerPress_data()
    {
        QTest::addColumn<QString>("openTitle");
        QTest::addColumn<QString>("openName");
        QTest::newRow("menus closed") << QString() << QString();
        QTest::newRow("its own menu open") << QStringLiteral("Vault") << QStringLiteral("VaultMenu");
        QTest::newRow("another menu open") << QStringLiteral("File") << QStringLiteral("FileMenu");
    }

    void menuGesturesActOncePerPress()
    {
        QFETCH(QString, openTitle);
        QFETCH(QString, openName);
        signIn();
        if (!openTitle.isEmpty())
            openMenu(openTitle, openName.toLatin1().constData());

        QSignalSpy loads(m_main->vaults(), &VaultListViewModel::loaded);
        QTest::keyClick(m_window.get(), Qt::Key_F5);
        QTRY_COMPARE(loads.count(), 1);
        settle(*m_main);
        CorvaneTest::pump(50);
        QCOMPARE(loads.count(), 1);

        QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(m_main->showAssistant());
        QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!m_main->showAssistant());
    }

    // Ctrl+F (or Meta+F, with or without Shift) goes to the search box of the
    // tab, or to Find's where a tab has none.
    void findKeyFocusesTheTabsBox_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("withEditor");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("tabAfter");
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("Vaults, no vault open") << 0 << false << ctrl << "VaultFilter" << 0;
        QTest::newRow("Vaults, Meta+F") << 0 << false << int(Qt::MetaModifier) << "VaultFilter" << 0;
        QTest::newRow("Vaults, Ctrl+Shift+F") << 0 << false << int(Qt::ControlModifier | Qt::ShiftModifier)
                                              << "VaultFilter" << 0;
        QTest::newRow("Vaults, a vault open") << 0 << true << ctrl << "SecretFilter" << 0;
        QTest::newRow("Find") << 1 << false << ctrl << "FindText" << 1;
        QTest::newRow("Compare") << 2 << false << ctrl << "FindText" << 1;
        QTest::newRow("Rules check") << 3 << true << ctrl << "FindText" << 1;
        QTest::newRow("Apps") << 4 << false << ctrl << "FindText" << 1;
    }

    void findKeyFocusesTheTabsBox()
    {
        QFETCH(int, tab);
        QFETCH(bool, withEditor);
        QFETCH(int, modifiers);
        QFETCH(QString, box);
        QFETCH(int, tabAfter);
        signIn();
        if (withEditor)
            openVault(QStringLiteral("kv-contoso-dev"));
        m_main->setSelectedTab(tab);
        settle(*m_main);
        // Text that the box must select whole.
        if (box == QLatin1String("VaultFilter")) {
            click(part("VaultFilter"));
            type(QStringLiteral("contoso"));
            QTest::keyClick(m_window.get(), Qt::Key_Tab);
            QCOMPARE(focusedName(), QStringLiteral("RefreshVaults"));
        }

        QTest::keyClick(m_window.get(), Qt::Key_F, Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(focusedName(), box);
        QCOMPARE(m_main->selectedTab(), tabAfter);
        QQuickItem *focused = m_window->activeFocusItem();
        QCOMPARE(focused->property("selectedText").toString(), focused->property("text").toString());
    }

    void findKeyDoesNothingSignedOut()
    {
        QVERIFY(part("SignInPanel")->isVisible());
        QQuickItem *before = m_window->activeFocusItem();
        QTest::keyClick(m_window.get(), Qt::Key_F, Qt::ControlModifier);
        CorvaneTest::pump(20);
        QCOMPARE(m_window->activeFocusItem(), before);
        QCOMPARE(m_main->selectedTab(), int(MainViewModel::VaultsTab));

        // The menu's "Find in all vaults..." does nothing either.
        chooseMenuItem(QStringLiteral("Vault"), "VaultMenu", "FindItem");
        CorvaneTest::pump(20);
        QCOMPARE(m_main->selectedTab(), int(MainViewModel::VaultsTab));
    }

    void findInAllVaultsGoesToFind()
    {
        signIn();
        chooseMenuItem(QStringLiteral("Vault"), "VaultMenu", "FindItem");
        QCOMPARE(m_main->selectedTab(), int(MainViewModel::FindTab));
        QTRY_COMPARE(focusedName(), QStringLiteral("FindText"));
    }

    // Minimising forgets every value on screen: the editor's and any window's
    // that listens to the hub.
    void minimisingHidesEveryValue()
    {
        signIn();
        openVault(QStringLiteral("kv-contoso-dev"));
        QSharedPointer<SecretRowViewModel> shown;
        for (const auto &row : m_main->editor()->allRows())
            if (row->name() == QStringLiteral("Api--Key"))
                shown = row;
        QVERIFY(shown);
        CorvaneTest::wait(shown->toggleValueCommand()->executeAsync());
        QVERIFY(shown->isShown());
        QSignalSpy hidden(m_hub->services.get(), &CorvaneKeyVault::Services::KeyVaultServices::valuesHidden);

        m_window->showMinimized();
        QTRY_VERIFY(!shown->isShown());
        QCOMPARE(hidden.count(), 1);
        m_window->showNormal();
        QVERIFY(!shown->isShown());
        QCOMPARE(hidden.count(), 1);
    }

    void menuOpensSettingsAboutAndExits()
    {
        chooseMenuItem(QStringLiteral("File"), "FileMenu", "SettingsItem");
        QTRY_VERIFY(openWindow(QStringLiteral("Settings"), m_window.get()));
        QQuickWindow *settings = openWindow(QStringLiteral("Settings"), m_window.get());
        QCOMPARE(settings->transientParent(), m_window.get());
        QCOMPARE(settings->modality(), Qt::WindowModal);
        settings->close();
        QTRY_VERIFY(!openWindow(QStringLiteral("Settings"), m_window.get()));

        // The account menu's "Settings..." opens the same dialog.
        QQuickItem *accountButton = nullptr;
        for (QQuickItem *item : part("AccountMenu")->findChildren<QQuickItem *>())
            if (item->inherits("QQuickRoundButton"))
                accountButton = item;
        click(accountButton);
        QQuickItem *accountSettings = nullptr;
        QTRY_VERIFY((accountSettings = [&]() -> QQuickItem * {
            for (QQuickItem *item : part("AccountMenu")->findChildren<QQuickItem *>())
                if (item->inherits("QQuickMenuItem") && item->isVisible()
                    && item->property("text").toString() == QStringLiteral("Settings..."))
                    return item;
            return nullptr;
        }()));
        CorvaneTest::pump(50);
        click(accountSettings);
        QTRY_VERIFY(openWindow(QStringLiteral("Settings"), m_window.get()));
        openWindow(QStringLiteral("Settings"), m_window.get())->close();
        QTRY_VERIFY(!openWindow(QStringLiteral("Settings"), m_window.get()));

        chooseMenuItem(QStringLiteral("Help"), "HelpMenu", "AboutItem");
        QTRY_VERIFY(openWindow(QStringLiteral("About Corvane Key Vault"), m_window.get()));
        QQuickWindow *about = openWindow(QStringLiteral("About Corvane Key Vault"), m_window.get());
        QCOMPARE(about->transientParent(), m_window.get());
        about->close();
        QTRY_VERIFY(!openWindow(QStringLiteral("About Corvane Key Vault"), m_window.get()));

        chooseMenuItem(QStringLiteral("File"), "FileMenu", "ExitItem");
        QTRY_VERIFY(!m_window->isVisible());
    }
};

CORVANE_DESKTOP_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
