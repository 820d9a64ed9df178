/*
 * Tests the web-apps view model against fake Azure responses: loading and grouping sites with
 * their slots, the text each entry shows, filtering, and restarts with their confirmation and
 * health checks. A test builds a KeyVaultTestHub, adds fake apps through WebApps, makes the view
 * model with short waits, and then awaits loadAsync or a restart command to the end. Gates pushed
 * onto hub.webAppGates hold a web-app call half-way, so a test can clear or reload while it is
 * held and then check which result wins. The anonymous helpers only read the public lists, finding
 * entries and buttons by name and label.
 */
#include <Corvane.Core/Apps/WebAppService.h>
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <CorvaneKeyVault/ViewModels/AppsViewModel.h>
#include <support/KeyVaultTestHub.h>
#include <support/TestMain.h>
#include <support/WebApps.h>

#include <QRegularExpression>
#include <QSignalSpy>

using namespace CorvaneKeyVault::ViewModels;
using namespace std::chrono_literals;
using Corvane::Core::Apps::WebAppInfo;
using Corvane::Fakes::FakeResponse;
using Corvane::Fakes::FakeWebApps;

namespace {

// Most fake apps live in this resource group, so the expected placements and resource ids below
// are built from it.
const QString web = QStringLiteral("rg-web");

// Each entry is given as name, a space and its placement, so two sites with one name in different
// resource groups stay apart.
QStringList shownNames(const AppsViewModel &apps)
{
    QStringList names;
    for (const auto &group : apps.apps()->rowsAs<AppGroupViewModel>())
        names.append(group->name() + QLatin1Char(' ') + group->placement());
    return names;
}

// The button texts ("Restart ..."), in the order the group lists its targets.
QStringList labels(const AppGroupViewModel &group)
{
    QStringList out;
    for (const auto &target : group.targets()->rowsAs<RestartTargetViewModel>())
        out.append(target->buttonText());
    return out;
}

// The first entry with exactly that name; a null pointer when none is shown, which callers check
// or, where the entry is known to exist, dereference.
QSharedPointer<AppGroupViewModel> shown(const AppsViewModel &apps, const QString &name)
{
    for (const auto &group : apps.apps()->rowsAs<AppGroupViewModel>())
        if (group->name() == name)
            return group;
    return {};
}

// Matches on label(), the bare slot or "Production", not on the button text, which adds "Restart
// ".
QSharedPointer<RestartTargetViewModel> target(const AppGroupViewModel &group, const QString &label)
{
    for (const auto &target : group.targets()->rowsAs<RestartTargetViewModel>())
        if (target->label() == label)
            return target;
    return {};
}

// Location, resource group and subscription are fixed, which is why descriptions below say "North
// Europe" and placements "Prod / rg"; a nullopt slot stands for the site itself.
WebAppInfo app(const QString &name, std::optional<QString> slot, const QString &kind, const QString &state)
{
    WebAppInfo info;
    info.name = name;
    info.slotName = std::move(slot);
    info.kind = kind;
    info.state = state;
    info.location = QStringLiteral("northeurope");
    info.resourceGroup = QStringLiteral("rg");
    info.subscriptionName = QStringLiteral("Prod");
    return info;
}

} // namespace

// Each test makes its own hub and view model, so no state carries from one test to the next.
class AppsViewModelTest : public QObject
{
    Q_OBJECT

    // Short waits so that a health wait takes milliseconds.
    static std::unique_ptr<AppsViewModel> makeApps(CorvaneTest::KeyVaultTestHub &hub,
                                                   std::chrono::milliseconds timeout = 10s)
    {
        // The timeout defaults to 10 seconds; the test of an app that stays unhealthy passes 1
        // second so its wait ends quickly.
        return std::make_unique<AppsViewModel>(hub.services, 0ms, 10ms, timeout);
    }

    // Runs one restart to its end; a QVERIFY that fails here returns from this helper only, and
    // the calling test then goes on with its own checks.
    static void restart(AppsViewModel &apps, const QString &name, const QString &label)
    {
        const auto group = shown(apps, name);
        QVERIFY(group);
        const auto button = target(*group, label);
        QVERIFY(button);
        CorvaneTest::wait(button->restartCommand()->executeAsync());
        // After the command finishes, the group must be out of its restarting state and the button
        // usable again, on success, failure or a no alike.
        QVERIFY(!group->isRestarting());
        QVERIFY(button->restartCommand()->canExecute());
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(Corvane::Core::Diagnostics::DiagnosticLog::turnOn()); }

    // A vault, slots added before and after their site, a copy of the site in another resource
    // group and a slot with no site listed at all: each site becomes one entry, and the vault
    // none.
    void sitesAndTheirSlotsBecomeOneEntryEach()
    {
        CorvaneTest::KeyVaultTestHub hub;
        CorvaneTest::WebApps webApps(hub);
        hub.addVault(QStringLiteral("kv-not-an-app"));
        webApps.apps.add(web, QStringLiteral("app-web"), QStringLiteral("staging"));
        // The row returned for this site is changed below and added to the graph again as a second
        // site.
        auto site = webApps.apps.add(web, QStringLiteral("app-web"));
        webApps.apps.add(web, QStringLiteral("app-web"), QStringLiteral("Canary"));
        // The same name in another resource group is another app.
        site["resourceGroup"] = "rg-other";
        site["id"] = FakeWebApps::resourceId(QStringLiteral("rg-other"), QStringLiteral("app-web"));
        hub.graph.addRow(site);
        webApps.apps.add(web, QStringLiteral("Api"));
        // A slot listed without its site.
        webApps.apps.add(web, QStringLiteral("lonely"), QStringLiteral("blue"));

        auto apps = makeApps(hub);
        CorvaneTest::wait(apps->loadAsync());

        QCOMPARE(apps->errorValue(), std::nullopt);
        QVERIFY(!apps->isLoading());
        QVERIFY(apps->isLoaded());
        const QString subscription = FakeWebApps::subscriptionName;
        // Four entries in this order, with the two app-web sites told apart only by their
        // placements.
        QCOMPARE(shownNames(*apps), (QStringList{"Api " + subscription + " / rg-web",
                                                 "app-web " + subscription + " / rg-web",
                                                 "app-web " + subscription + " / rg-other",
                                                 "lonely " + subscription + " / rg-web"}));
        QCOMPARE(apps->summary(), QStringLiteral("4 apps"));

        // Row 1 is app-web in rg-web: Production comes first, then its two slots, whatever order
        // they were added in.
        const auto group = apps->apps()->rowAt<AppGroupViewModel>(1);
        QCOMPARE(labels(*group), (QStringList{"Restart Production", "Restart Canary", "Restart staging"}));
        // The description uses the fake's region, West Europe, and lists the slots by name.
        QCOMPARE(group->description(), QStringLiteral("web app · Running · West Europe · slots: Canary, staging"));
        QCOMPARE(target(*group, "Canary")->tip(), target(*group, "Canary")->app().defaultHostName);
        // No result is shown before any restart.
        QCOMPARE(group->hasResult(), false);
        // The copy in rg-other has only its site, so only Production.
        QCOMPARE(labels(*apps->apps()->rowAt<AppGroupViewModel>(2)), QStringList{"Restart Production"});

        // A slot without a site still makes an entry, with the slot's button and the slot's state.
        const auto lonely = shown(*apps, "lonely");
        QCOMPARE(labels(*lonely), QStringList{"Restart blue"});
        QCOMPARE(lonely->state(), QStringLiteral("Running"));
    }

    // Each row gives the members of one group and the description and state expected from them.
    void anEntryDescribesItsKindStateRegionAndSlots_data()
    {
        QTest::addColumn<QList<WebAppInfo>>("members");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("state");

        const auto none = std::nullopt;
        // The kind is read case-insensitively and from its first comma-separated part, so
        // "functionapp,linux" and "FunctionApp" both read as function app.
        QTest::newRow("function app with slots")
            << QList<WebAppInfo>{app("fn", none, "functionapp,linux", "Running"), app("fn", "a", "functionapp", "Stopped"),
                                 app("fn", "b", "functionapp", "Running")}
            << "function app · Running · North Europe · slots: a, b" << "Running";
        QTest::newRow("kind in capitals") << QList<WebAppInfo>{app("fn", none, "FunctionApp", "Running")}
                                          << "function app · Running · North Europe" << "Running";
        // An empty state is left out along with its separator.
        QTest::newRow("no state, no doubled separator")
            << QList<WebAppInfo>{app("web", none, "app", "")} << "web app · North Europe" << "";
        // With no site among the members, the state is the first slot's; with a site, the site's
        // state wins wherever it stands in the list.
        QTest::newRow("slots only: the first slot's state")
            << QList<WebAppInfo>{app("web", "blue", "app", "Stopped"), app("web", "green", "app", "Running")}
            << "web app · Stopped · North Europe · slots: blue, green" << "Stopped";
        QTest::newRow("the site's state, wherever it stands")
            << QList<WebAppInfo>{app("web", "blue", "app", "Stopped"), app("web", none, "app", "Running")}
            << "web app · Running · North Europe · slots: blue" << "Running";
    }
    void anEntryDescribesItsKindStateRegionAndSlots()
    {
        QFETCH(QList<WebAppInfo>, members);
        QFETCH(QString, description);
        QFETCH(QString, state);

        // Built straight from members, with no services behind it, so only the text it derives is
        // checked.
        AppGroupViewModel group(members, nullptr);
        QCOMPARE(group.description(), description);
        QCOMPARE(group.state(), state);
        QCOMPARE(group.placement(), QStringLiteral("Prod / rg"));
        // One restart target for each member, site and slots alike.
        QCOMPARE(group.targets()->count(), members.size());
    }

    // The filter is trimmed and case-insensitive, and matches names, slot names, "production" for
    // entries with a site, region names and placements; kind and state text are not matched.
    void theFilterLooksAtNamesPlacesAndSlots_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("summary");

        // An empty or blank filter gives "N apps"; any other filter gives "shown of all", even
        // when all three are shown.
        QTest::newRow("none") << "" << QStringList{"Api", "app-web", "lonely"} << "3 apps";
        QTest::newRow("blanks are none") << "   " << QStringList{"Api", "app-web", "lonely"} << "3 apps";
        QTest::newRow("a slot, any case") << " STAGING " << QStringList{"app-web"} << "1 of 3 apps";
        QTest::newRow("production") << "production" << QStringList{"Api", "app-web"} << "2 of 3 apps";
        QTest::newRow("the region's name") << "west europe" << QStringList{"Api", "app-web", "lonely"} << "3 of 3 apps";
        // lonely is the only app in rg-other, so only its placement matches.
        QTest::newRow("the resource group") << "rg-other" << QStringList{"lonely"} << "1 of 3 apps";
        QTest::newRow("not the kind") << "web app" << QStringList{} << "0 of 3 apps";
        QTest::newRow("not the state") << "running" << QStringList{} << "0 of 3 apps";
    }
    void theFilterLooksAtNamesPlacesAndSlots()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, shown);
        QFETCH(QString, summary);

        CorvaneTest::KeyVaultTestHub hub;
        CorvaneTest::WebApps webApps(hub);
        webApps.apps.add(web, QStringLiteral("app-web"));
        webApps.apps.add(web, QStringLiteral("app-web"), QStringLiteral("staging"));
        webApps.apps.add(web, QStringLiteral("Api"));
        webApps.apps.add(QStringLiteral("rg-other"), QStringLiteral("lonely"), QStringLiteral("blue"));
        auto apps = makeApps(hub);
        CorvaneTest::wait(apps->loadAsync());

        apps->setFilter(filter);
        QStringList names;
        for (const auto &group : apps->apps()->rowsAs<AppGroupViewModel>())
            names.append(group->name());
        QCOMPARE(names, shown);
        QCOMPARE(apps->summary(), summary);
    }

    // Before any load the count is zero; one app is "1 app", but the filtered form keeps "apps".
    void oneAppCountsAsOne()
    {
        CorvaneTest::KeyVaultTestHub hub;
        CorvaneTest::WebApps webApps(hub);
        auto apps = makeApps(hub);
        QCOMPARE(apps->summary(), QStringLiteral("0 apps"));
        webApps.apps.add(web, QStringLiteral("app-web"));
        CorvaneTest::wait(apps->loadAsync());
        QCOMPARE(apps->summary(), QStringLiteral("1 app"));
        apps->setFilter(QStringLiteral("app"));
        QCOMPARE(apps->summary(), QStringLiteral("1 of 1 apps"));
    }

    // The staging slot answers its health check with 503, then 502, then 200, so it is healthy on
    // the third check.
    void aSlotRestartsAfterAYesAndIsHealthyAfterAFewChecks()
    {
        CorvaneTest::KeyVaultTestHub hub;
        CorvaneTest::WebApps webApps(hub);
        webApps.apps.add(web, QStringLiteral("app-web"));
        webApps.apps.add(web, QStringLiteral("app-web"), QStringLiteral("staging"));
        webApps.apps.setHealth(QStringLiteral("app-web/staging"),
                               {FakeResponse::empty(503), FakeResponse::empty(502), FakeResponse::text(200, "OK")});
        auto apps = makeApps(hub);
        CorvaneTest::wait(apps->loadAsync());
        const auto group = shown(*apps, "app-web");
        // The spy and the handler are attached before the restart, so the in-progress result and
        // both changes of the restarting state are seen.
        QSignalSpy restarting(group.data(), &AppGroupViewModel::isRestartingChanged);
        QStringList results;
        connect(group.data(), &AppGroupViewModel::resultChanged, this, [&] { results.append(group->result()); });

        restart(*apps, "app-web", "staging");

        QCOMPARE(hub.dialogs->lastQuestion(), QStringLiteral("Restart app-web/staging?"));
        QCOMPARE(hub.dialogs->lastDetail(),
                 QStringLiteral("This restarts app-web/staging in rg-web, then waits up to 3 minutes for its health check."));
        // Two changes: restarting turned on, then off.
        QCOMPARE(restarting.size(), 2);
        QCOMPARE(results.first(), QStringLiteral("Restarting app-web/staging and waiting for its health check..."));
        QVERIFY2(QRegularExpression(QStringLiteral("^Restarted app-web/staging\\. Healthy: status 200 after \\d+ "
                                                   "seconds \\(3 checks\\)\\.$"))
                     .match(group->result())
                     .hasMatch(),
                 qPrintable(group->result()));
        QVERIFY(!group->resultIsError());
        const QString id = FakeWebApps::resourceId(web, "app-web", QStringLiteral("staging"));
        // Only the slot's restart endpoint gets a POST; the site is left alone.
        QCOMPARE(hub.azure.cloud.requests("POST", id + "/restart").size(), 1);
        QCOMPARE(hub.azure.cloud.requests("POST", FakeWebApps::resourceId(web, "app-web") + "/restart").size(), 0);

        // The site itself is restarted "in production"; one check is "check".
        restart(*apps, "app-web", "Production");
        QCOMPARE(hub.dialogs->lastQuestion(), QStringLiteral("Restart app-web in production?"));
        // No health responses were set for the site itself, yet it is healthy on its first check,
        // which is worded in the singular.
        QVERIFY2(group->result().endsWith(QStringLiteral(" seconds (1 check).")), qPrintable(group->result()));
    }

    void anAppWithoutAHealthPathIsRestartedWithoutACheck()
    {
        CorvaneTest::KeyVaultTestHub hub;
        CorvaneTest::WebApps webApps(hub);
        // The last argument leaves the app without a health check path, so after the restart no
        // health request is made at all.
        webApps.apps.add(web, QStringLiteral("app-web"), std::nullopt, std::nullopt);
        auto apps = makeApps(hub);
        CorvaneTest::wait(apps->loadAsync());

        restart(*apps, "app-web", "Production");

        const auto group = shown(*apps, "app-web");
        QCOMPARE(group->result(),
                 QStringLiteral("Restarted app-web. It has no health check path set, so its health was not checked."));
        QVERIFY(!group->resultIsError());
        QCOMPARE(hub.azure.cloud.requests("GET", QStringLiteral("/{*path}"), QStringLiteral("app-web")).size(), 0);
    }

    void anAppThatStaysUnhealthyReportsItsLastStatus()
    {
        CorvaneTest::KeyVaultTestHub hub;
        CorvaneTest::WebApps webApps(hub);
        webApps.apps.add(web, QStringLiteral("app-web"));
        // Only a 503 is set for the health check, and more than one GET is expected, so the check
        // is asked again until the 1-second timeout ends it.
        webApps.apps.setHealth(QStringLiteral("app-web"), {FakeResponse::empty(503)});
        // Long enough for a second check even when one request is slow on a busy machine.
        auto apps = makeApps(hub, 1s);
        CorvaneTest::wait(apps->loadAsync());

        restart(*apps, "app-web", "Production");

        const auto group = shown(*apps, "app-web");
        QVERIFY2(QRegularExpression(QStringLiteral("^Restarted app-web, but it was not healthy after \\d+ seconds: "
                                                   "last status 503\\.$"))
                     .match(group->result())
                     .hasMatch(),
                 qPrintable(group->result()));
        QVERIFY(group->resultIsError());
        // More than one GET to the app shows the check was retried before the view model gave up.
        QVERIFY(hub.azure.cloud.requests("GET", QStringLiteral("/{*path}"), QStringLiteral("app-web")).size() > 1);
    }

    void aFailedRestartSaysWhyAndFreesTheButtons()
    {
        CorvaneTest::KeyVaultTestHub hub;
        CorvaneTest::WebApps webApps(hub);
        webApps.apps.add(web, QStringLiteral("app-web"));
        // The site's restart POST answers 409, and the group's result quotes the Azure error code
        // and message.
        hub.azure.cloud.script("POST", FakeWebApps::resourceId(web, "app-web") + "/restart",
                               FakeResponse::azureError(409, QStringLiteral("Conflict"),
                                                        QStringLiteral("The site is being updated.")));
        auto apps = makeApps(hub);
        CorvaneTest::wait(apps->loadAsync());

        restart(*apps, "app-web", "Production");

        const auto group = shown(*apps, "app-web");
        QCOMPARE(group->result(), QStringLiteral("Could not restart app-web: Azure request failed (409): Conflict: "
                                                 "The site is being updated."));
        QVERIFY(group->resultIsError());
        // A failed restart makes no health request.
        QCOMPARE(hub.azure.cloud.requests("GET", QStringLiteral("/{*path}"), QStringLiteral("app-web")).size(), 0);

        // The next restart starts afresh.
        restart(*apps, "app-web", "Production");
        QVERIFY(!group->resultIsError());
        QVERIFY(group->result().startsWith(QStringLiteral("Restarted app-web. Healthy: status 200")));
    }

    void aNoRestartsNothing()
    {
        CorvaneTest::KeyVaultTestHub hub;
        CorvaneTest::WebApps webApps(hub);
        webApps.apps.add(web, QStringLiteral("app-web"));
        auto apps = makeApps(hub);
        CorvaneTest::wait(apps->loadAsync());
        // The confirmation dialog answers no from here on.
        hub.dialogs->answer = false;

        restart(*apps, "app-web", "Production");

        // The question is asked once, nothing is sent, and no result is set; the helper still
        // checks that the button is usable again.
        QCOMPARE(hub.dialogs->asked.size(), 1);
        QCOMPARE(shown(*apps, "app-web")->resultValue(), std::nullopt);
        QCOMPARE(hub.azure.cloud.requests("POST", FakeWebApps::resourceId(web, "app-web") + "/restart").size(), 0);
    }

    void aFailedListingKeepsTheListAndShowsWhy()
    {
        CorvaneTest::KeyVaultTestHub hub;
        CorvaneTest::WebApps webApps(hub);
        webApps.apps.add(web, QStringLiteral("app-web"));
        auto apps = makeApps(hub);
        CorvaneTest::wait(apps->loadAsync());

        // From here the Resource Graph listing answers 403, and the refresh goes through the view
        // model's command rather than loadAsync.
        hub.azure.cloud.script("POST", Corvane::Fakes::FakeResourceGraph::path,
                               FakeResponse::azureError(403, QStringLiteral("AuthorizationFailed"),
                                                        QStringLiteral("No access.")));
        CorvaneTest::wait(apps->refreshCommand()->executeAsync());
        QCOMPARE(apps->error(), QStringLiteral("Resource Graph query failed (403): AuthorizationFailed: No access."));
        QVERIFY(!apps->isLoading());
        // The failed refresh keeps the one entry from the earlier load and shows the error beside
        // it.
        QCOMPARE(apps->summary(), QStringLiteral("1 app"));
        QCOMPARE(apps->apps()->count(), 1);

        // The next successful load clears the error.
        CorvaneTest::wait(apps->loadAsync());
        QCOMPARE(apps->errorValue(), std::nullopt);
    }

    void aClearDuringALoadDropsItAndEndsTheBusyState()
    {
        CorvaneTest::KeyVaultTestHub hub;
        CorvaneTest::WebApps webApps(hub);
        webApps.apps.add(web, QStringLiteral("app-web"));
        auto apps = makeApps(hub);
        // The gate holds the load inside its web-app call until it is opened; QTRY_COMPARE waits
        // until the load has reached it.
        CorvaneTest::Gate gate;
        hub.webAppGates.append(&gate);

        auto load = apps->loadAsync();
        QTRY_COMPARE(gate.waiting(), 1);
        QVERIFY(apps->isLoading());
        // Signed out meanwhile.
        apps->clear();
        QVERIFY(!apps->isLoading());
        QVERIFY(!apps->isLoaded());
        gate.open();
        // When the held load finishes, its apps are not shown and the view model does not count as
        // loaded.
        CorvaneTest::wait(std::move(load));

        QCOMPARE(apps->apps()->count(), 0);
        QCOMPARE(apps->summary(), QStringLiteral("0 apps"));
        QVERIFY(!apps->isLoaded());
        QVERIFY(!apps->isLoading());
    }

    void aClearDuringAFailingLoadDropsTheError()
    {
        CorvaneTest::KeyVaultTestHub hub;
        CorvaneTest::WebApps webApps(hub);
        auto apps = makeApps(hub);
        // This first load fails and leaves an error to be cleared.
        hub.azure.cloud.script("POST", Corvane::Fakes::FakeResourceGraph::path,
                               FakeResponse::azureError(403, QStringLiteral("AuthorizationFailed"), QStringLiteral("No.")));
        CorvaneTest::wait(apps->loadAsync());
        QVERIFY(apps->hasError());

        CorvaneTest::Gate gate;
        hub.webAppGates.append(&gate);
        // The second load is made to fail as well and is held at the gate, so its failure comes
        // after clear.
        hub.azure.cloud.script("POST", Corvane::Fakes::FakeResourceGraph::path,
                               FakeResponse::azureError(403, QStringLiteral("AuthorizationFailed"), QStringLiteral("No.")));
        auto load = apps->loadAsync();
        QTRY_COMPARE(gate.waiting(), 1);
        apps->clear();
        QCOMPARE(apps->errorValue(), std::nullopt);
        gate.open();
        CorvaneTest::wait(std::move(load));
        // The held load's failure after clear does not bring an error back.
        QCOMPARE(apps->errorValue(), std::nullopt);
        QVERIFY(!apps->isLoading());
    }

    void aNewerLoadWins()
    {
        CorvaneTest::KeyVaultTestHub hub;
        CorvaneTest::WebApps webApps(hub);
        webApps.apps.add(web, QStringLiteral("old-app"));
        auto apps = makeApps(hub);
        CorvaneTest::Gate gate;
        hub.webAppGates.append(&gate);
        // Only the older load is held at the gate; the newer one, run while it waits, sees both
        // apps.
        auto older = apps->loadAsync();
        QTRY_COMPARE(gate.waiting(), 1);

        webApps.apps.add(web, QStringLiteral("new-app"));
        CorvaneTest::wait(apps->loadAsync());
        QCOMPARE(apps->summary(), QStringLiteral("2 apps"));
        gate.open();
        CorvaneTest::wait(std::move(older));
        // When the older load ends, the newer list of two apps stays.
        QCOMPARE(apps->summary(), QStringLiteral("2 apps"));
        QVERIFY(!apps->isLoading());
    }

    void aRestartOutlivesAReloadThatDropsItsEntry()
    {
        CorvaneTest::KeyVaultTestHub hub;
        CorvaneTest::WebApps webApps(hub);
        webApps.apps.add(web, QStringLiteral("app-web"));
        auto apps = makeApps(hub);
        CorvaneTest::wait(apps->loadAsync());
        const auto group = shown(*apps, "app-web");
        CorvaneTest::Gate gate;
        hub.webAppGates.append(&gate);

        // The restart is held at the gate in its web-app call while the list is reloaded and then
        // cleared.
        auto run = target(*group, "Production")->restartCommand()->executeAsync();
        QTRY_COMPARE(gate.waiting(), 1);
        CorvaneTest::wait(apps->loadAsync());
        apps->clear();
        gate.open();
        CorvaneTest::wait(std::move(run));
        // The test keeps its own pointer to the group, so the entry outlives the clear that drops
        // it from the list.
        QCOMPARE(apps->apps()->count(), 0);
        // The dropped entry still learnt how its restart went.
        QVERIFY2(group->result().startsWith(QStringLiteral("Restarted app-web. Healthy")), qPrintable(group->result()));
        QVERIFY(!group->isRestarting());
    }
};

// The moc output is included after it because the Q_OBJECT class is declared in this .cpp file.
CORVANE_TEST_MAIN(AppsViewModelTest)
#include "AppsViewModelTest.moc"
