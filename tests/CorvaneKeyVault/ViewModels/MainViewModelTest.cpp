/*
 * Drives MainViewModel through scripted user events against fake Key Vault, Resource Graph and web
 * app services, then checks what the screen would show. init builds a fresh hub per test with two
 * vaults, kv-dev holding db and api and kv-prod holding db, plus one web app, and creates the main
 * view model over the hub's services. play turns one event string into an action on the model and
 * settles it, so state() reads the result only after async work has finished. The data-driven test
 * compares state() against an expected line per row. The other slots check ordering around value
 * hiding, menu commands, the assistant context and tools, and a failed start.
 */
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/Error.h>
#include <CorvaneKeyVault/ViewModels/DeletedSecretsViewModel.h>
#include <CorvaneKeyVault/ViewModels/KeyVaultActions.h>
#include <CorvaneKeyVault/ViewModels/MainViewModel.h>
#include <CorvaneKeyVault/ViewModels/RecentChangesViewModel.h>
#include <CorvaneKeyVault/ViewModels/SecretRowViewModel.h>
#include <CorvaneKeyVault/ViewModels/VaultItemViewModel.h>
#include <fakes/FakeResourceGraph.h>
#include <support/Files.h>
#include <support/KeyVaultTestHub.h>
#include <support/SignedInMain.h>
#include <support/TestMain.h>
#include <support/VaultTicks.h>
#include <support/WebApps.h>

#include <QSignalSpy>

using namespace CorvaneKeyVault::ViewModels;
using Corvane::Desktop::Settings::DesktopSettings;
using Corvane::Fakes::FakeKeyVault;
using Corvane::Fakes::FakeResourceGraph;

namespace {

// Every secret value contains this marker, so a test can search any text for it to prove no value
// leaked.
const QString canary = QStringLiteral("CANARY-0b1c2d3e");

// Linear search by name over every row, not just filtered ones; a null pointer comes back when no
// row matches, which callers check with QVERIFY2.
QSharedPointer<SecretRowViewModel> row(const VaultEditorViewModel &editor, const QString &name)
{
    for (const auto &row : editor.allRows())
        if (row->name() == name)
            return row;
    return {};
}

// A null editor counts as zero, so state() can report shown=0 while no editor is open.
int shownValues(const VaultEditorViewModel *editor)
{
    if (!editor)
        return 0;
    return int(std::count_if(editor->allRows().cbegin(), editor->allRows().cend(),
                             [](const auto &row) { return row->isShown(); }));
}

} // namespace

// Each test slot gets fresh fakes and a fresh MainViewModel from init, and cleanup tears them
// down, so no state crosses tests.
class MainViewModelTest : public QObject
{
    Q_OBJECT

    std::optional<CorvaneTest::KeyVaultTestHub> m_hub;
    // Optional so init can emplace new fakes per test and cleanup can reset them after the main
    // view model that uses them.
    std::optional<CorvaneTest::WebApps> m_web;
    std::unique_ptr<MainViewModel> m_main;
    // Counts editorChanged emissions that leave an editor open; closing an editor does not count,
    // which is why a filter that hides the vault still reports editors=1.
    int m_editorsMade = 0;

    // Counts POST requests to the fake Resource Graph whose JSON query text contains the given
    // type; a request without a query reads as an empty string and is not counted. For example,
    // start followed by reload gives two vault listings.
    int listings(const char *type) const
    {
        int count = 0;
        for (const auto &request : m_hub->azure.cloud.requests("POST", FakeResourceGraph::path))
            if (QString::fromStdString(request.json().value("query", std::string())).contains(QLatin1String(type)))
                ++count;
        return count;
    }

    // What the user would see, in one line.
    QString state() const
    {
        // Each arg call fills the lowest remaining placeholder; the two-string arg fills %1 and
        // %2, and the filter stays empty when no editor is open.
        const VaultEditorViewModel *editor = m_main->editor();
        return QStringLiteral("editor=%1 filter=%2 shown=%3 vaults=%4 apps=%5 tab=%6 vaultLoads=%7 appLoads=%8 editors=%9")
            .arg(editor ? editor->vault().name : QStringLiteral("none"), editor ? editor->filter() : QString())
            .arg(shownValues(editor))
            .arg(m_main->vaults()->vaults()->count())
            .arg(m_main->apps()->apps()->count())
            .arg(m_main->selectedTab())
            .arg(listings("microsoft.keyvault/vaults"))
            .arg(listings("microsoft.web/sites"))
            .arg(m_editorsMade);
    }

    // Maps a vault name to its info, then matches the info's URI against the two fakes; an unknown
    // name aborts the run via qFatal.
    FakeKeyVault &vault(const QString &name)
    {
        for (const auto &info : m_hub->infos())
            if (info.name == name)
                for (auto *vault : {m_dev, m_prod})
                    if (vault->vaultUri() == info.vaultUri)
                        return *vault;
        qFatal("No vault %s", qPrintable(name));
    }

    // One event as the user (or the window) causes it, played to its end.
    void play(const QString &event)
    {
        // The first word names the event and the rest, rejoined with single spaces, is the
        // argument, so "editor-filter  db " gives the argument " db " with its spaces kept, and a
        // bare word gives a null argument.
        const QStringList words = event.split(QLatin1Char(' '));
        const QString what = words.first();
        const QString argument = words.size() > 1 ? words.mid(1).join(QLatin1Char(' ')) : QString();
        if (what == QStringLiteral("start")) {
            CorvaneTest::start(*m_main);
        } else if (what == QStringLiteral("select")) {
            // When several items share the name the last one wins; QVERIFY2 returns from play on a
            // miss, leaving the failure for the caller to notice.
            VaultItemViewModel *chosen = nullptr;
            for (const auto &item : m_main->vaults()->vaults()->rowsAs<VaultItemViewModel>())
                if (item->name() == argument)
                    chosen = item.data();
            QVERIFY2(chosen, qPrintable(event));
            m_main->vaults()->setSelected(chosen);
        } else if (what == QStringLiteral("reveal")) {
            QVERIFY2(m_main->editor(), qPrintable(event));
            const auto shown = row(*m_main->editor(), argument);
            QVERIFY2(shown, qPrintable(event));
            // The command toggles, so revealing a row that is already shown would hide it and fail
            // the check below.
            CorvaneTest::wait(shown->toggleValueCommand()->executeAsync());
            QVERIFY(shown->isShown());
        } else if (what == QStringLiteral("vault-filter")) {
            // An event with no argument passes a null string here, clearing the filter.
            m_main->vaults()->setFilter(argument);
        } else if (what == QStringLiteral("editor-filter")) {
            m_main->editor()->setFilter(argument);
        } else if (what == QStringLiteral("reload")) {
            CorvaneTest::wait(m_main->vaults()->loadAsync());
        } else if (what == QStringLiteral("sign-out")) {
            CorvaneTest::wait(m_main->account()->signOutCommand()->executeAsync());
        } else if (what == QStringLiteral("sign-in")) {
            CorvaneTest::wait(m_main->account()->signInCommand()->executeAsync());
        } else if (what == QStringLiteral("settings")) {
            // Flipping diagnostics only exists to make a real settings save happen; the rows show
            // what the model does after any save.
            DesktopSettings settings = m_hub->settings.current();
            settings.diagnostics = !settings.diagnostics;
            m_hub->settings.save(settings);
        } else if (what == QStringLiteral("tab")) {
            // A non-numeric argument converts to 0.
            m_main->setSelectedTab(argument.toInt());
        } else if (what == QStringLiteral("f5")) {
            CorvaneTest::wait(m_main->refreshCurrentCommand()->executeAsync());
        } else if (what == QStringLiteral("open")) {
            const QStringList parts = argument.split(QLatin1Char(' '));
            // The second word is optional; parts.value(1) returns an empty string when it is
            // missing, which opens the vault unfiltered.
            m_main->openInEditor(m_hub->info(vault(parts.first())), parts.value(1));
        } else if (what == QStringLiteral("minimise")) {
            m_main->hideValues();
        } else {
            QFAIL(qPrintable(QStringLiteral("Unknown event ") + event));
        }
        // Settling after every event lets queued and async work finish, so the next event and the
        // final state see a quiet model.
        CorvaneTest::settle(*m_main);
    }

    // Point into vaults owned by the hub; reassigned in init and left dangling once cleanup resets
    // the hub.
    FakeKeyVault *m_dev = nullptr;
    FakeKeyVault *m_prod = nullptr;

private Q_SLOTS:
    // Runs once for the whole class, before any init.
    void initTestCase() { QVERIFY(Corvane::Core::Diagnostics::DiagnosticLog::turnOn()); }

    void init()
    {
        m_hub.emplace();
        m_web.emplace(*m_hub);
        m_dev = &m_hub->addVault(QStringLiteral("kv-dev"));
        // kv-prod is created with its own region, the second argument the first vault omits.
        m_prod = &m_hub->addVault(QStringLiteral("kv-prod"), QStringLiteral("eastus"));
        // The three values differ from each other but all contain the canary, so any leaked value
        // is caught by one search.
        m_dev->setSecret(QStringLiteral("db"), canary);
        m_dev->setSecret(QStringLiteral("api"), canary + "-api");
        m_prod->setSecret(QStringLiteral("db"), canary + "-prod");
        m_web->apps.add(QStringLiteral("rg-web"), QStringLiteral("app-web"));
        // Built only after the fakes are filled, since the model may read them as soon as it
        // starts.
        m_main = std::make_unique<MainViewModel>(m_hub->services);
        m_editorsMade = 0;
        // Connected before any event, so every editor opened during a test is counted.
        connect(m_main.get(), &MainViewModel::editorChanged, this, [this] {
            if (m_main->editor())
                ++m_editorsMade;
        });
    }
    void cleanup()
    {
        // Settling first lets pending async work finish while the fakes it touches are still
        // alive; then teardown runs from the model outward.
        if (m_main)
            CorvaneTest::settle(*m_main);
        m_main.reset();
        m_web.reset();
        m_hub.reset();
    }

    // Each row is a list of events for play and the state() line expected after the last of them.
    void reactsToEvents_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("after");

        const auto row = [](const char *name, QStringList events, const char *after) {
            QTest::newRow(name) << events << QString::fromLatin1(after);
        };
        row("nothing before the start", {}, "editor=none filter= shown=0 vaults=0 apps=0 tab=0 vaultLoads=0 appLoads=0 editors=0");
        row("the start signs in and lists the vaults", {"start"},
            "editor=none filter= shown=0 vaults=2 apps=0 tab=0 vaultLoads=1 appLoads=0 editors=0");
        row("a selection opens the editor", {"start", "select kv-dev", "reveal db"},
            "editor=kv-dev filter= shown=1 vaults=2 apps=0 tab=0 vaultLoads=1 appLoads=0 editors=1");
        // The vault list loads twice, yet the editor, its filter and its revealed value survive
        // the reload.
        row("a reload keeps the open vault and its values", {"start", "select kv-dev", "editor-filter d", "reveal db", "reload"},
            "editor=kv-dev filter=d shown=1 vaults=2 apps=0 tab=0 vaultLoads=2 appLoads=0 editors=1");
        row("another vault: a new editor, nothing shown", {"start", "select kv-dev", "reveal db", "select kv-prod"},
            "editor=kv-prod filter= shown=0 vaults=2 apps=0 tab=0 vaultLoads=1 appLoads=0 editors=2");
        row("a vault filter that keeps the vault keeps the editor",
            {"start", "select kv-dev", "reveal db", "vault-filter dev"},
            "editor=kv-dev filter= shown=1 vaults=1 apps=0 tab=0 vaultLoads=1 appLoads=0 editors=1");
        // Clearing the filter brings the vault back into the list but does not reopen its editor.
        row("a vault filter that hides the vault closes the editor for good",
            {"start", "select kv-dev", "vault-filter prod", "vault-filter"},
            "editor=none filter= shown=0 vaults=2 apps=0 tab=0 vaultLoads=1 appLoads=0 editors=1");
        row("minimising hides every value", {"start", "select kv-dev", "reveal db", "reveal api", "minimise"},
            "editor=kv-dev filter= shown=0 vaults=2 apps=0 tab=0 vaultLoads=1 appLoads=0 editors=1");
        // Visiting tab 4 while signed in loaded the apps once; signing out empties the lists but
        // keeps the selected tab.
        row("signing out empties everything", {"start", "select kv-dev", "reveal db", "tab 4", "sign-out"},
            "editor=none filter= shown=0 vaults=0 apps=0 tab=4 vaultLoads=1 appLoads=1 editors=1");
        row("signing in again lists the vaults", {"start", "sign-out", "sign-in"},
            "editor=none filter= shown=0 vaults=2 apps=0 tab=0 vaultLoads=2 appLoads=0 editors=0");
        row("the apps load on the first visit only", {"start", "tab 4", "tab 1", "tab 4"},
            "editor=none filter= shown=0 vaults=2 apps=1 tab=4 vaultLoads=1 appLoads=1 editors=0");
        row("the apps do not load while signed out", {"tab 4"},
            "editor=none filter= shown=0 vaults=0 apps=0 tab=4 vaultLoads=0 appLoads=0 editors=0");
        row("a settings save reloads the vaults and the apps on the next visit",
            {"start", "tab 4", "select kv-dev", "settings", "tab 0", "tab 4"},
            "editor=kv-dev filter= shown=0 vaults=2 apps=1 tab=4 vaultLoads=2 appLoads=2 editors=1");
        // The refresh signs the remembered account in, whose load the save's own overtakes.
        row("a settings save before the start signs in", {"settings"},
            "editor=none filter= shown=0 vaults=2 apps=0 tab=0 vaultLoads=2 appLoads=0 editors=0");
        // Refreshing the open vault hides its revealed value and does not list the vaults again.
        row("F5 on the vaults tab reloads the open vault only", {"start", "select kv-dev", "reveal db", "f5"},
            "editor=kv-dev filter= shown=0 vaults=2 apps=0 tab=0 vaultLoads=1 appLoads=0 editors=1");
        row("F5 on the vaults tab without an editor reloads the list", {"start", "f5"},
            "editor=none filter= shown=0 vaults=2 apps=0 tab=0 vaultLoads=2 appLoads=0 editors=0");
        // Tabs 1 to 3 share one expectation, so their rows are generated with the tab number
        // filled into both name and result.
        for (const char *tab : {"1", "2", "3"})
            QTest::newRow(qPrintable(QStringLiteral("F5 on tab %1 reloads the vault list").arg(tab)))
                << QStringList{"start", "select kv-dev", QStringLiteral("tab %1").arg(tab), "f5"}
                << QStringLiteral("editor=kv-dev filter= shown=0 vaults=2 apps=0 tab=%1 vaultLoads=2 appLoads=0 editors=1")
                       .arg(tab);
        row("F5 on the apps tab reloads the apps", {"start", "tab 4", "f5"},
            "editor=none filter= shown=0 vaults=2 apps=1 tab=4 vaultLoads=1 appLoads=2 editors=0");
        row("F5 while signed out does nothing", {"f5", "tab 4", "f5"},
            "editor=none filter= shown=0 vaults=0 apps=0 tab=4 vaultLoads=0 appLoads=0 editors=0");
        // Opening switches back to tab 0 and applies db as the editor filter, even though the
        // vault filter would hide kv-prod.
        row("open in the editor from another tab", {"start", "tab 2", "vault-filter dev", "open kv-prod db"},
            "editor=kv-prod filter=db shown=0 vaults=2 apps=0 tab=0 vaultLoads=1 appLoads=0 editors=1");
        row("open the vault already open keeps it and its values", {"start", "select kv-dev", "reveal db", "open kv-dev api"},
            "editor=kv-dev filter=api shown=1 vaults=2 apps=0 tab=0 vaultLoads=1 appLoads=0 editors=1");
        row("open unfiltered", {"start", "tab 3", "open kv-dev"},
            "editor=kv-dev filter= shown=0 vaults=2 apps=0 tab=0 vaultLoads=1 appLoads=0 editors=1");
        // Before start no vault is listed, so the open request produces no editor.
        row("open a vault that is not listed", {"tab 1", "open kv-dev db"},
            "editor=none filter= shown=0 vaults=0 apps=0 tab=0 vaultLoads=0 appLoads=0 editors=0");
    }
    void reactsToEvents()
    {
        QFETCH(QStringList, events);
        QFETCH(QString, after);

        for (const QString &event : events) {
            play(event);
            // A failed check inside play only returns from play, so the loop stops here instead of
            // playing later events on a broken state.
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(state(), after);
    }

    // The gate holds the apps request open; waiting() reaching 1 proves the load is in flight when
    // the sign-out happens.
    void aSignOutDuringTheAppsLoadLetsTheNextVisitLoadThem()
    {
        play(QStringLiteral("start"));
        CorvaneTest::Gate gate;
        m_hub->webAppGates.append(&gate);
        m_main->setSelectedTab(MainViewModel::AppsTab);
        QTRY_COMPARE(gate.waiting(), 1);
        QVERIFY(m_main->apps()->isLoading());

        play(QStringLiteral("sign-out"));
        // Signing out clears the loading flag at once, and after the gate opens the late response
        // still leaves the list empty.
        QVERIFY(!m_main->apps()->isLoading());
        gate.open();
        CorvaneTest::settle(*m_main);
        QCOMPARE(m_main->apps()->apps()->count(), 0);

        play(QStringLiteral("sign-in"));
        play(QStringLiteral("tab 0"));
        // Leaving and revisiting the apps tab after signing in must start a fresh load, giving one
        // app.
        play(QStringLiteral("tab 4"));
        QCOMPARE(m_main->apps()->apps()->count(), 1);
        QCOMPARE(m_main->apps()->summary(), QStringLiteral("1 app"));
    }

    void anotherVaultHidesEveryValueBeforeItsEditorShows()
    {
        play(QStringLiteral("start"));
        play(QStringLiteral("select kv-dev"));
        play(QStringLiteral("reveal db"));
        const QSharedPointer<SecretRowViewModel> old = row(*m_main->editor(), QStringLiteral("db"));
        // The spy counts valuesHidden emissions, and the handler records that count and the old
        // row's shown flag at the moment the editor swaps.
        QSignalSpy hidden(m_hub->services.get(), &CorvaneKeyVault::Services::KeyVaultServices::valuesHidden);
        QList<bool> oldShownWhenSwapped;
        QList<int> hiddenWhenSwapped;
        connect(m_main.get(), &MainViewModel::editorChanged, this, [&] {
            oldShownWhenSwapped.append(old->isShown());
            hiddenWhenSwapped.append(int(hidden.size()));
        });

        play(QStringLiteral("select kv-prod"));

        // At the swap the old row was already hidden and exactly one valuesHidden had fired, so
        // values are hidden before the new editor appears.
        QCOMPARE(oldShownWhenSwapped, QList<bool>{false});
        QCOMPARE(hiddenWhenSwapped, QList<int>{1});
        QCOMPARE(old->value(), QString());
    }

    void theMenuCommandsNeedAnEditor()
    {
        play(QStringLiteral("start"));
        QVERIFY(!m_main->showChangesCommand()->canExecute());
        QVERIFY(!m_main->showDeletedCommand()->canExecute());
        // Executing while disabled must not open a window.
        m_main->showChangesCommand()->execute();
        QCOMPARE(m_hub->windows->changes.size(), 0);

        QSignalSpy changes(m_main->showChangesCommand(), &Corvane::Desktop::ViewModels::RelayCommand::canExecuteChanged);
        play(QStringLiteral("select kv-dev"));
        // Selecting a vault raises canExecuteChanged exactly once.
        QCOMPARE(changes.size(), 1);
        QVERIFY(m_main->showChangesCommand()->canExecute());
        QVERIFY(m_main->showDeletedCommand()->canExecute());
        m_main->showChangesCommand()->execute();
        m_main->showDeletedCommand()->execute();
        QCOMPARE(m_hub->windows->changes.size(), 1);
        QCOMPARE(m_hub->windows->changes.first()->vault().name, QStringLiteral("kv-dev"));
        QCOMPARE(m_hub->windows->deleted.size(), 1);
        // Waits for both windows to finish loading before the vault filter closes the editor, then
        // closes them.
        QTRY_VERIFY(!m_hub->windows->changes.first()->isLoading() && !m_hub->windows->deleted.first()->isLoading());

        play(QStringLiteral("vault-filter prod"));
        QVERIFY(!m_main->hasEditor());
        QVERIFY(!m_main->showDeletedCommand()->canExecute());
        m_hub->windows->closeAll();
    }

    void theAssistantToggles()
    {
        // The assistant starts hidden and each execution flips it.
        QVERIFY(!m_main->showAssistant());
        m_main->toggleAssistantCommand()->execute();
        QVERIFY(m_main->showAssistant());
        m_main->toggleAssistantCommand()->execute();
        QVERIFY(!m_main->showAssistant());
    }

    void theTickListsFollowTheVaultList()
    {
        play(QStringLiteral("start"));
        // The Compare and rules check tick lists hold one choice per listed vault and empty on
        // sign-out.
        QCOMPARE(m_main->compare()->choices()->count(), 2);
        QCOMPARE(m_main->rulesCheck()->choices()->count(), 2);
        play(QStringLiteral("sign-out"));
        QCOMPARE(m_main->compare()->choices()->count(), 0);
        QCOMPARE(m_main->rulesCheck()->choices()->count(), 0);
    }

    void aFailedStartShowsOnTheAccount()
    {
        // The fake sign-in throws this error while reading the remembered account; startAsync must
        // surface its text on the account rather than fail.
        m_hub->signIn->accountFailure =
            std::make_exception_ptr(Corvane::Core::Error(QStringLiteral("The remembered sign-in cannot be read.")));
        CorvaneTest::wait(m_main->startAsync());
        QCOMPARE(m_main->account()->error(), QStringLiteral("The remembered sign-in cannot be read."));
        QVERIFY(!m_main->account()->isSignedIn());
        QCOMPARE(m_main->vaults()->vaults()->count(), 0);
    }

    void theContextDescribesTheScreen()
    {
        play(QStringLiteral("start"));
        auto context = m_main->assistantContext();
        Corvane::Assistant::AssistantContext expected;
        expected.tool = QStringLiteral("Corvane Key Vault");
        expected.platform = QStringLiteral("Azure Key Vault");
        expected.dialect = QStringLiteral("Azure CLI");
        expected.signedInAs = QStringLiteral("jane.doe@contoso.com");
        // Right after start only the fixed tool fields and the signed-in account are set.
        QCOMPARE(context, expected);

        const QString rulesPath = m_hub->folder.filePath(QStringLiteral("corvane.json"));
        CorvaneTest::writeFile(rulesPath, "{ \"vault\": { \"ignore\": [\"tmp*\"] } }");
        DesktopSettings settings = m_hub->settings.current();
        settings.rulesFile = rulesPath;
        m_hub->settings.save(settings);
        CorvaneTest::settle(*m_main);
        // A saved rules file appears in the context as its file name followed by its raw contents.
        expected.rules = QStringLiteral("From corvane.json:\n{ \"vault\": { \"ignore\": [\"tmp*\"] } }");
        QCOMPARE(m_main->assistantContext(), expected);

        play(QStringLiteral("select kv-dev"));
        play(QStringLiteral("reveal db"));
        context = m_main->assistantContext();
        QCOMPARE(context.selection, std::optional<QString>(QStringLiteral("vault kv-dev")));
        // Reads the row's updated text back so the expectation does not depend on the current
        // date; rows are listed by name with their updated text, never their value.
        const QString today = row(*m_main->editor(), QStringLiteral("db"))->updated();
        QCOMPARE(context.objects,
                 std::optional<QString>(QStringLiteral("api: updated %1\ndb: updated %1").arg(today)));
        QCOMPARE(context.differences, std::nullopt);

        play(QStringLiteral("editor-filter  db "));
        context = m_main->assistantContext();
        // The argument " db " shows here trimmed to "db".
        QCOMPARE(context.selection, std::optional<QString>(QStringLiteral("vault kv-dev, filtered to db")));
        QCOMPARE(context.objects, std::optional<QString>(QStringLiteral("db: updated %1").arg(today)));
        play(QStringLiteral("editor-filter nothing-matches"));
        // A filter that matches no row leaves the objects unset, not empty.
        QCOMPARE(m_main->assistantContext().objects, std::nullopt);
        play(QStringLiteral("editor-filter"));

        // A comparison on the Compare tab: the selection names the compared
        // vaults, the editor's rows stay, and the differences go on any tab.
        play(QStringLiteral("tab 2"));
        // Ticks both vaults and compares their values; the differences name values only by
        // letters, so equal values share a letter and a missing one shows as a dash.
        CorvaneTest::tickVaults(*m_main->compare()->choices(), {QStringLiteral("kv-dev"), QStringLiteral("kv-prod")});
        m_main->compare()->setCompareValues(true);
        CorvaneTest::wait(m_main->compare()->compareCommand()->executeAsync());
        QVERIFY2(m_main->compare()->errorValue() == std::nullopt, qPrintable(m_main->compare()->error()));
        context = m_main->assistantContext();
        QCOMPARE(context.selection, std::optional<QString>(QStringLiteral("comparing kv-dev, kv-prod")));
        QCOMPARE(context.objects,
                 std::optional<QString>(QStringLiteral("api: updated %1\ndb: updated %1").arg(today)));
        QCOMPARE(context.differences,
                 std::optional<QString>(QStringLiteral("api: kv-dev A, kv-prod -\ndb: kv-dev A, kv-prod B")));
        play(QStringLiteral("tab 1"));
        QCOMPARE(m_main->assistantContext().selection, std::optional<QString>(QStringLiteral("vault kv-dev")));
        // Leaving the Compare tab restores the vault selection, yet the differences stay in the
        // context.
        QVERIFY(m_main->assistantContext().differences);

        // Nothing the assistant reads carries a value, even while one is shown.
        QVERIFY(shownValues(m_main->editor()) > 0);
        // Even with a value revealed, the whole context text carries no canary.
        QVERIFY(!m_main->assistantContext().toString().contains(canary));
    }

    void theAssistantGetsTheVaultTools()
    {
        play(QStringLiteral("start"));
        play(QStringLiteral("select kv-prod"));
        // The tools the assistant was given read this main view model.
        const auto actions = KeyVaultActions::create(m_main.get(), m_hub->services);
        // Five tools are offered; list_secrets is called with id "1" and no arguments, and answers
        // about the vault currently in the editor.
        QCOMPARE(actions.offered.size(), 5);
        const QString answer = CorvaneTest::wait(
            actions.run(Corvane::Assistant::AssistantCall{QStringLiteral("1"), QStringLiteral("list_secrets"), QString()},
                        {}));
        QVERIFY2(answer.startsWith(QStringLiteral("kv-prod: 1 of 1 secrets\ndb: enabled, updated ")), qPrintable(answer));
    }
};

// Expands to the test runner entry point for this class.
CORVANE_TEST_MAIN(MainViewModelTest)
#include "MainViewModelTest.moc"
