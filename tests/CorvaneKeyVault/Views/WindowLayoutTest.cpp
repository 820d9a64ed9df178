#include "support/KeyVaultDesktop.h"

#include <Corvane.Core/Error.h>
#include <Corvane.Desktop/Diagnostics/CrashHandler.h>
#include <Corvane.Desktop/Dialogs/DialogService.h>
#include <Corvane.Desktop/Settings/SettingsStore.h>
#include <Corvane.Desktop/Views/AssistantSettingsWindow.h>
#include <Corvane.Desktop/Views/SettingsWindow.h>
#include <CorvaneKeyVault/ViewModels/AppsViewModel.h>
#include <CorvaneKeyVault/ViewModels/CompareViewModel.h>
#include <CorvaneKeyVault/ViewModels/CopyToVaultsViewModel.h>
#include <CorvaneKeyVault/ViewModels/DeletedSecretsViewModel.h>
#include <CorvaneKeyVault/ViewModels/FindViewModel.h>
#include <CorvaneKeyVault/ViewModels/HistoryViewModel.h>
#include <CorvaneKeyVault/ViewModels/MainViewModel.h>
#include <CorvaneKeyVault/ViewModels/RecentChangesViewModel.h>
#include <CorvaneKeyVault/ViewModels/RulesCheckViewModel.h>
#include <CorvaneKeyVault/ViewModels/SecretRowViewModel.h>
#include <CorvaneKeyVault/ViewModels/VaultChoiceViewModel.h>
#include <CorvaneKeyVault/ViewModels/VersionRowViewModel.h>
#include <CorvaneKeyVault/Views/KeyVaultWindows.h>
#include <support/Files.h>
#include <support/KeyVaultTestHub.h>
#include <support/Layout.h>
#include <support/Screenshots.h>
#include <support/SignedInMain.h>
#include <support/Wait.h>
#include <support/WebApps.h>

#include <QCoroTask>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QQuickItem>

#include <algorithm>
#include <optional>

using namespace CorvaneKeyVault::ViewModels;
using namespace CorvaneTest;
using namespace Qt::StringLiterals;
using Corvane::Desktop::Diagnostics::CrashHandler;
using Corvane::Desktop::Dialogs::DialogService;
using Corvane::Desktop::Settings::DesktopSettings;
using Corvane::Desktop::Views::AssistantSettingsWindow;
using Corvane::Desktop::Views::SettingsWindow;

namespace {

// The window sizes every view is laid out at: the smallest main window, two
// common laptop sizes (the default among them) and a large screen.
const QList<QSize> Sizes{{720, 420}, {1024, 700}, {1280, 780}, {1600, 1000}};

QString sizeName(QSize size)
{
    return u"%1x%2"_s.arg(size.width()).arg(size.height());
}

const QStringList TabNames{u"Vaults"_s, u"Find"_s, u"Compare"_s, u"Rules check"_s, u"Apps"_s};
const char *const TabButtons[] = {"VaultsTab", "FindTab", "CompareTab", "RulesCheckTab", "AppsTab"};

const QStringList OwnedWindows{u"settings"_s,       u"assistant settings"_s, u"history"_s,      u"recent changes"_s,
                               u"deleted secrets"_s, u"copy dialog"_s,        u"crash window"_s, u"confirmation"_s};

// What is known to be out of place today, by data tag: each is mended on its
// own, and its mark goes once the check passes there (an unexpected pass fails).
const QHash<QString, QString> KnownFaults{};

QQuickWindow *shownWindow(const QString &objectName)
{
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (window->objectName() == objectName && window->isVisible())
            return qobject_cast<QQuickWindow *>(window);
    return nullptr;
}

} // namespace

// Every view of the real main window, on each of its tabs, with and without the
// assistant docked, and every window it owns, laid out at each window size and
// held to the layout check (tests/support/Layout.h): nothing a user needs is cut
// off, covered or out of line with its column.
class WindowLayoutTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQmlEngine> m_engine;
    std::optional<KeyVaultTestHub> m_hub;
    std::unique_ptr<WebApps> m_web;
    Corvane::Fakes::FakeKeyVault *m_dev = nullptr;
    std::shared_ptr<CorvaneKeyVault::Views::KeyVaultWindows> m_windows;
    std::shared_ptr<DialogService> m_dialogs;
    std::shared_ptr<CorvaneKeyVault::Services::KeyVaultServices> m_services;
    std::unique_ptr<MainViewModel> m_main;
    std::unique_ptr<QQuickWindow> m_window;
    // Owned windows that are awaited until they close.
    std::optional<QCoro::Task<void>> m_waiting;
    std::optional<QCoro::Task<bool>> m_question;

    void check(QQuickWindow *window, const QString &screenshot)
    {
        layOut(window);
        if (!screenshot.isEmpty())
            CORVANE_VERIFY_EMPTY(saveScreenshots(window, screenshot));
        const QString problems = layoutProblems(window);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        if (KnownFaults.contains(tag)) {
            // What is still wrong there, for whoever mends it.
            if (!problems.isEmpty())
                qInfo().noquote() << problems;
            QEXPECT_FAIL(QTest::currentDataTag(), qPrintable(KnownFaults.value(tag)), Continue);
        }
        CORVANE_VERIFY_EMPTY(problems);
    }

    // Opens the owned window of that kind over the main window, as the view
    // models open it, with the longest texts it shows.
    QQuickWindow *open(const QString &kind)
    {
        QQuickWindow *owner = m_window.get();
        const auto dev = m_hub->info(*m_dev);
        if (kind == u"settings"_s)
            return SettingsWindow::show(owner, m_hub->settings);
        if (kind == u"assistant settings"_s)
            return AssistantSettingsWindow::show(owner, m_hub->assistant.service);
        if (kind == u"history"_s) {
            auto vm = HistoryViewModel::create(dev, u"ConnectionStrings--Main"_s, m_services, [] {});
            m_windows->showHistory(vm);
            wait(vm->refreshCommand()->executeAsync());
            for (const auto &row : vm->versions()->rowsAs<VersionRowViewModel>())
                wait(row->toggleValueCommand()->executeAsync());
            return shownWindow(u"HistoryWindow"_s);
        }
        if (kind == u"recent changes"_s) {
            m_windows->showChanges(RecentChangesViewModel::create(dev, m_services));
            return shownWindow(u"RecentChangesWindow"_s);
        }
        if (kind == u"deleted secrets"_s) {
            auto vm = DeletedSecretsViewModel::create(dev, m_services, [] {});
            m_windows->showDeleted(vm);
            wait(vm->loadAsync());
            return shownWindow(u"DeletedSecretsWindow"_s);
        }
        if (kind == u"copy dialog"_s) {
            auto vm = CopyToVaultsViewModel::create(dev, u"ConnectionStrings--Main"_s, m_hub->infos(), m_services);
            m_waiting.emplace(m_windows->showCopyAsync(vm));
            wait(vm->loadAsync());
            return shownWindow(u"CopyToVaultsWindow"_s);
        }
        if (kind == u"crash window"_s) {
            const QString report = CrashHandler::save(
                u"Corvane Key Vault"_s,
                std::make_exception_ptr(Corvane::Core::Error(
                    u"The vault kv-contoso-shared-services-with-a-very-long-name did not answer in time, and the "
                    u"request to read ConnectionStrings--PaymentsDatabase--ReadOnlyReplica was given up after "
                    u"three tries"_s)),
                true);
            m_waiting.emplace(CrashHandler::showAsync(owner, report, false));
            return shownWindow(u"CrashWindow"_s);
        }
        m_question.emplace(m_dialogs->confirmAsync(
            u"Save ConnectionStrings--PaymentsDatabase--ReadOnlyReplica in "
            u"kv-contoso-shared-services-with-a-very-long-name?"_s,
            u"Corvane writes a new version, so the old value stays in the history and can be rolled back."_s));
        return shownWindow(u"ConfirmWindow"_s);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_engine = makeEngine();
        m_hub.emplace();
        m_web = std::make_unique<WebApps>(*m_hub);

        // Names as long as real ones get, and a value that needs room.
        m_dev = &m_hub->addVault(u"kv-contoso-dev"_s);
        m_dev->setSecret(u"ConnectionStrings--Main"_s, u"Server=sql;Password=one"_s);
        m_dev->setSecret(u"ConnectionStrings--Main"_s, u"Server=sql;Password=two"_s);
        m_dev->setSecret(u"ConnectionStrings--PaymentsDatabase--ReadOnlyReplica"_s,
                         u"Server=tcp:payments-replica.database.windows.net,1433;Database=payments;Encrypt=True"_s);
        m_dev->setSecret(u"Api--Key"_s, u"dev-key"_s);
        m_dev->setSecret(u"Mode"_s, u"Sometimes"_s);
        auto &prod = m_hub->addVault(u"kv-contoso-prod"_s, u"northeurope"_s);
        prod.setSecret(u"Api--Key"_s, u"prod-key"_s);
        prod.setSecret(u"ConnectionStrings--Main"_s, u"Server=sql;Password=prod"_s);
        m_hub->addVault(u"kv-contoso-shared-services-with-a-very-long-name"_s);
        // Vaults whose names share a long prefix, their secrets differing from one to the next.
        for (int i = 1; i <= 14; ++i) {
            auto &team = m_hub->addVault(u"kv-team-%1"_s.arg(i, 2, 10, QLatin1Char('0')));
            team.setSecret(u"Api--Key"_s, u"team-key"_s);
            if (i % 2)
                team.setSecret(u"ConnectionStrings--PaymentsDatabase--ReadOnlyReplica"_s, u"Server=team"_s);
            if (i % 3)
                team.setSecret(u"FeatureFlags--Beta"_s, u"on"_s);
            // More names than Compare shows rows in the smallest window, each
            // missing from some vaults, so that its list scrolls there.
            for (int queue = 1; queue <= 8; ++queue)
                if ((i + queue) % 3)
                    team.setSecret(u"Queues--Orders%1--ConnectionString"_s.arg(queue), u"Endpoint=sb://team"_s);
        }
        m_web->apps.add(u"rg-web"_s, u"app-contoso-payments-frontend"_s, u"staging"_s);
        m_web->apps.add(u"rg-web"_s, u"app-contoso-payments-frontend"_s);
        m_web->apps.add(u"rg-web"_s, u"app-contoso-api"_s);
        // The rules every vault is checked against: a pattern whose message is long.
        const QString rules = m_hub->folder.filePath(u"corvane.json"_s);
        writeFile(rules, QByteArray("{\"vault\": {\"secrets\": {\"ConnectionStrings--*\": {\"pattern\": "
                                    "\"^Server=[a-z0-9-]+\\\\.database\\\\.windows\\\\.net;Database=[a-z]+;"
                                    "Encrypt=True$\"}, \"Mode\": {\"allowed\": [\"On\", \"Off\"]}}}}"));
        DesktopSettings settings = m_hub->settings.current();
        settings.rulesFile = rules;
        m_hub->settings.save(settings);

        // The owned windows are real windows over the main window.
        m_windows = std::make_shared<CorvaneKeyVault::Views::KeyVaultWindows>([this] { return m_window.get(); },
                                                                              m_engine.get());
        m_dialogs = std::make_shared<DialogService>([this] { return m_window.get(); });
        auto members = m_hub->members();
        members.windows = m_windows;
        members.dialogs = m_dialogs;
        m_services = std::make_shared<CorvaneKeyVault::Services::KeyVaultServices>(members);
        m_main = std::make_unique<MainViewModel>(m_services);

        QQmlComponent component(m_engine.get(), QUrl(u"qrc:/CorvaneKeyVault/Views/MainWindow.qml"_s));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        m_window.reset(qobject_cast<QQuickWindow *>(
            component.createWithInitialProperties({{u"vm"_s, QVariant::fromValue(m_main.get())}})));
        QVERIFY2(m_window, qPrintable(component.errorString()));
        m_window->show();
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        start(*m_main);

        // Each tab with what it shows at its fullest.
        m_main->openInEditor(m_hub->info(*m_dev), QString());
        settle(*m_main);
        m_main->editor()->setShowValues(true);
        QTRY_VERIFY(std::ranges::all_of(m_main->editor()->allRows(), [](const auto &row) { return row->isShown(); }));
        wait(m_main->find()->searchCommand()->executeAsync());
        int ticked = 0;
        for (const auto &choice : m_main->compare()->choices()->rowsAs<VaultChoiceViewModel>())
            if (choice->name().startsWith(u"kv-team-"_s) && ticked++ < 8)
                choice->setIsChecked(true);
        wait(m_main->compare()->compareCommand()->executeAsync());
        for (const auto &choice : m_main->rulesCheck()->choices()->rowsAs<VaultChoiceViewModel>())
            choice->setIsChecked(choice->name().startsWith(u"kv-contoso-"_s));
        wait(m_main->rulesCheck()->checkCommand()->executeAsync());
        wait(m_main->apps()->refreshCommand()->executeAsync());
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_main.reset();
        m_services.reset();
        m_windows.reset();
        m_dialogs.reset();
        m_web.reset();
        m_hub.reset();
        CorvaneTest::settle(); // windows given to deleteLater go now
        m_engine.reset();
    }

    void mainWindowAtEverySize_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("assistant");
        QTest::addColumn<bool>("widest"); // the dock dragged as wide as it goes
        // Each size in turn, first without the dock, on every tab: the window
        // changes size and the dock comes and goes while a tab is hidden, and
        // the tab must follow when it is shown again.
        for (QSize size : Sizes)
            for (bool assistant : {false, true})
                for (int tab = 0; tab < TabNames.size(); ++tab)
                    QTest::addRow("%s %s%s", qPrintable(TabNames.at(tab)), qPrintable(sizeName(size)),
                                  assistant ? " with the assistant" : "")
                        << tab << size << assistant << false;
        // Last, as the dock keeps the width it was dragged to.
        for (int tab = 0; tab < TabNames.size(); ++tab)
            QTest::addRow("%s 1280x780 with the assistant at its widest", qPrintable(TabNames.at(tab)))
                << tab << QSize(1280, 780) << true << true;
    }

    // Driven as a user drives it: the window made that size, Ctrl+Shift+A for
    // the dock, then a click on the tab.
    void mainWindowAtEverySize()
    {
        QFETCH(int, tab);
        QFETCH(QSize, size);
        QFETCH(bool, assistant);
        QFETCH(bool, widest);
        QVERIFY(resizeAndWait(m_window.get(), size));
        if (m_main->showAssistant() != assistant) {
            QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(m_main->showAssistant(), assistant);
        }
        layOut(m_window.get());
        if (widest) {
            // The dock's handle dragged to the window's left edge: the dock
            // takes all a drag gives it, and gives way to the page as it needs.
            QQuickItem *handle = namedItem(m_window.get(), "Handle");
            QVERIFY(handle);
            QVERIFY(drag(handle, QPoint(10, centreOf(handle).y()), 20));
            layOut(m_window.get());
            QCOMPARE(namedItem(m_window.get(), "AssistantDock")->property("dockWidth").toReal(),
                     size.width() - 360.0);
        }
        QQuickItem *tabButton = namedItem(m_window.get(), TabButtons[tab]);
        QVERIFY(tabButton);
        const QRectF bar = namedItem(m_window.get(), "TabBar")->mapRectToScene(
            QRectF(QPointF(), namedItem(m_window.get(), "TabBar")->size()));
        // A tab scrolled out of the tab bar cannot be clicked; that it is cut
        // off is for the check to say.
        if (bar.contains(centreOf(tabButton)))
            QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(tabButton));
        else
            m_main->setSelectedTab(tab);
        QTRY_COMPARE(m_main->selectedTab(), tab);
        settle(*m_main);

        // In the smallest window Compare's rows scroll in a page that scrolls
        // too: two scroll bars that need a place each.
        if (TabNames.at(tab) == u"Compare"_s && size == Sizes.first() && !assistant) {
            auto *rows = namedItem(m_window.get(), "compareRows")->property("view").value<QQuickItem *>();
            QVERIFY(rows->property("contentHeight").toReal() > rows->height());
            QVERIFY(namedItem(m_window.get(), "pageScroller")->isVisible());
        }

        const bool pictured = size != Sizes.last();
        const QString name = u"layout-%1-%2%3"_s.arg(TabNames.at(tab).toLower().replace(u' ', u'-'), sizeName(size),
                                                     widest      ? u"-assistant-widest"_s
                                                     : assistant ? u"-assistant"_s
                                                                 : QString());
        check(m_window.get(), pictured ? name : QString());
    }

    void ownedWindowsAtTheirSizes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("size"); // empty: the size it opens at
        for (const QString &kind : OwnedWindows) {
            QTest::addRow("%s as opened", qPrintable(kind)) << kind << QSize();
            for (QSize size : Sizes)
                QTest::addRow("%s %s", qPrintable(kind), qPrintable(sizeName(size))) << kind << size;
        }
    }

    // Each window at the size it opens at, and made each size in turn as far as
    // its minimum and maximum let it (a window manager holds it to them).
    void ownedWindowsAtTheirSizes()
    {
        QFETCH(QString, kind);
        QFETCH(QSize, size);
        m_window->resize(1280, 780);
        QPointer<QQuickWindow> window = open(kind);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const bool fixed = window->minimumSize() == window->maximumSize();
        if (size.isValid() && !fixed) {
            const QSize bounded = size.expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
            QVERIFY(resizeAndWait(window, bounded));
        }
        if (!size.isValid() || !fixed) {
            const bool pictured = !size.isValid() || size == Sizes.first();
            check(window, pictured ? u"layout-%1-%2"_s.arg(kind.replace(u' ', u'-'), sizeName(window->size()))
                                   : QString());
        }

        window->close();
        QTRY_VERIFY(!window || !window->isVisible());
        if (m_waiting)
            wait(std::move(*std::exchange(m_waiting, std::nullopt)));
        if (m_question)
            wait(std::move(*std::exchange(m_question, std::nullopt)));
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        if (size.isValid() && fixed)
            QSKIP("The window holds one size only, checked as opened.");
    }
};

CORVANE_DESKTOP_TEST_MAIN(WindowLayoutTest)
#include "WindowLayoutTest.moc"
