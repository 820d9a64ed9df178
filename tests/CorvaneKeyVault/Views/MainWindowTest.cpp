#include "MainWindowBench.h"

// The main window driven as a user drives it: clicks on tabs, rows and menus,
// and real key presses.
class MainWindowTest : public QObject, private MainWindowBench
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpEngine(); }
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }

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
        QVERIFY(drag(part("Handle"), centreOf(part("Handle")) - QPoint(100, 0), 10));
        QTRY_COMPARE(dock->width(), dockBefore + 100);
        QCOMPARE(tabs->width(), tabsBefore - 100);
        click(part("AssistantToggle"));
        QVERIFY(!m_main->showAssistant());
        QTRY_VERIFY(!part("AssistantDock")->isVisible());
    }

    // At the smallest window (720 by 420) and the default one, with the
    // assistant docked or not, everything on the "Vaults" tab lies inside it:
    // the vault list gives way down to 190 so the open vault keeps the room its
    // page needs. In the smallest window the pane scrolls up and down, so the
    // open vault's list keeps room for rows, and beside the assistant sideways
    // too, each scroll bar in view while it is needed. There the dock gives way
    // to its least width of 300, so the five tabs keep their captions.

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
        QVERIFY(resizeAndWait(m_window.get(), m_window->minimumSize()));
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("main-window-finding-vaults-small")));
        QVERIFY(resizeAndWait(m_window.get(), QSize(1280, 780)));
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

    // A vault's second line says how its count stands: a count under way and a
    // listing the vault refused each say so (the refusal in the error colour),
    // and a counted vault shows its region and count as always.
    void vaultRowTellsHowItsCountStands_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("failed");

        QTest::newRow("counting") << QStringLiteral("counting") << QStringLiteral("North Europe · Counting...") << false;
        QTest::newRow("refused") << QStringLiteral("refused") << QStringLiteral("North Europe · Could not be listed")
                                 << true;
        QTest::newRow("counted") << QStringLiteral("counted") << QStringLiteral("North Europe · 1 secret") << false;
    }

    void vaultRowTellsHowItsCountStands()
    {
        using Corvane::Desktop::Themes::Theme;
        QFETCH(QString, state);
        QFETCH(QString, line);
        QFETCH(bool, failed);

        // The vault's firewall refuses every request with 403, its listing included.
        if (state == QLatin1String("refused"))
            m_prod->setFirewall(true);
        signIn();
        Gate gate;
        const auto letGo = qScopeGuard([&] { gate.open(); });
        if (state == QLatin1String("counting")) {
            // A reload whose listing passes and whose count is held.
            m_hub->gates.append(&gate);
            click(part("RefreshVaults"));
            QTRY_COMPARE(gate.waiting(), 1);
            gate.releaseAll();
            QTRY_COMPARE(gate.waiting(), 1);
            QVERIFY(!m_main->vaults()->isLoading());
        }

        QQuickItem *row = vaultRow(QStringLiteral("kv-contoso-prod"));
        QVERIFY(row);
        auto *second = row->findChild<QQuickItem *>(QStringLiteral("VaultLine"));
        QVERIFY(second);
        QVERIFY(second->isVisible());
        QCOMPARE(second->property("text").toString(), line);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(row);
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("kv-contoso-prod"));
        QCOMPARE(face->text(QAccessible::Description), line);
        for (const Theme::Variant variant : {Theme::Variant::Light, Theme::Variant::Dark}) {
            Theme::instance()->setRequestedVariant(variant);
            const QColor expected = failed ? Theme::instance()->errorTextColor() : Theme::instance()->baseMediumColor();
            QCOMPARE(second->property("color").value<QColor>(), expected);
        }
        // The other vaults, on other origins, keep counting or are counted as before.
        auto *other = vaultRow(QStringLiteral("kv-contoso-dev"))->findChild<QQuickItem *>(QStringLiteral("VaultLine"));
        QCOMPARE(other->property("color").value<QColor>(), Theme::instance()->baseMediumColor());

        Theme::instance()->setRequestedVariant(Theme::Variant::Default);
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("main-window-vault-%1").arg(state)));
        QVERIFY(resizeAndWait(m_window.get(), m_window->minimumSize()));
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("main-window-vault-%1-small").arg(state)));
        CORVANE_VERIFY_EMPTY(accessibilityProblems(m_window.get()));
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
