/*
 * Tests the web app service against fakes of the cloud: the resource-graph listing, the restart
 * request, the configuration read that supplies the health path, and the health polls sent to the
 * app's own host. Each test gets fresh fakes from init, built in dependency order and torn down in
 * reverse by cleanup, so the fake cloud's journal and the credential's request list start empty.
 * Helpers build a service on the fake network and run its coroutines to completion with
 * CorvaneTest::wait. Assertions then read the journal, split into main-origin requests and
 * requests to the app's host, to check which calls were made, in what order and with which
 * headers.
 */
#include <Corvane.Core/Apps/WebAppService.h>
#include <Corvane.Core/ArgumentException.h>
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/Error.h>
#include <Corvane.Core/Resources/AzureRestException.h>
#include <fakes/FakeAzure.h>
#include <fakes/FakeWebApps.h>
#include <support/LogLines.h>
#include <support/TestMain.h>
#include <support/Wait.h>

#include <QTcpServer>
#include <QTimer>

using namespace Corvane::Core;
using namespace Corvane::Core::Apps;
using namespace Corvane::Fakes;
using namespace std::chrono_literals;

namespace {

// The resource group every app in these tests is added under; the listing test compares each app's
// resourceGroup against it.
const QString group = QStringLiteral("rg-apps");

// The management path the restart is posted to: the resource ID with "/restart" appended, compared
// against the journaled path after percent-decoding.
QString restartPath(const QString &id)
{
    return id + QStringLiteral("/restart");
}

// An address on this computer where nothing listens.
QUrl unreachable()
{
    // Listening with no port given lets the system pick a free one; closing the server at once
    // leaves that port with no listener, so a connection to it fails as refused.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/health").arg(port));
}

} // namespace

class WebAppServiceTest : public QObject
{
    Q_OBJECT

    // Declared in the order they must be made; the fakes route into each other.
    std::optional<FakeAzure> m_azure;
    std::optional<FakeResourceGraph> m_graph;
    std::optional<FakeResourceManager> m_manager;
    std::optional<FakeWebApps> m_apps;
    // Points into m_azure and is set again by each init; it is only valid from init until cleanup
    // resets m_azure.
    FakeCloud *m_cloud = nullptr;

    // Each call builds a new service on the fixture's credential, network and endpoints; only the
    // health client's per-attempt timeout varies, and the timeout test lowers it to 200 ms so a
    // hanging answer fails quickly.
    WebAppService service(std::chrono::milliseconds attemptTimeout = WebAppService::healthAttemptTimeout)
    {
        WebAppService::Options options;
        options.health = m_azure->http(attemptTimeout);
        return WebAppService(m_azure->credential, &m_azure->network, m_azure->endpoints(), std::move(options));
    }

    // Registers the app with the fake and converts the row it yields with fromRow, so tests can
    // compare whole records with what the listing returns; healthPath is the path the fake stores
    // for the app.
    WebAppInfo addApp(const QString &site, std::optional<QString> slot = std::nullopt,
                      std::optional<QString> healthPath = QStringLiteral("/health"))
    {
        return WebAppService::fromRow(m_apps->add(group, site, std::move(slot), std::move(healthPath)));
    }

    // Runs restart-and-check to completion with no initial delay, 20 ms between polls and the
    // given overall time; a null healthPath makes the service read the configured path, and skip
    // stops it after the restart.
    AppRestartReport restartAndCheck(const WebAppInfo &app, std::optional<QString> healthPath = std::nullopt,
                                     bool skip = false, std::chrono::milliseconds timeout = 10s)
    {
        return CorvaneTest::wait(
            service().restartAndCheckAsync(app, std::move(healthPath), skip, 0ms, 20ms, timeout, std::nullopt));
    }

    // GETs on any path that the journal files under the app's display name; these are the health
    // polls.
    QList<FakeRequest> healthRequests(const WebAppInfo &app) const
    {
        return m_cloud->requests("GET", QStringLiteral("/{*path}"), app.displayName());
    }
    // Requests that reached the fake cloud's main origin, in journal order: the graph query, the
    // restart and the configuration read.
    QList<FakeRequest> armRequests() const
    {
        QList<FakeRequest> out;
        for (const FakeRequest &request : m_cloud->journal()) {
            if (request.origin == FakeCloud::mainOrigin)
                out.append(request);
        }
        return out;
    }

private Q_SLOTS:
    // Logging is turned on once for the whole run so that LogLines can capture entries; if it
    // cannot be turned on, the run fails here.
    void initTestCase() { QVERIFY(Diagnostics::DiagnosticLog::turnOn()); }
    void init()
    {
        // New fakes for each test keep journals, scripted answers and credential requests from
        // carrying over between tests.
        m_azure.emplace();
        m_cloud = &m_azure->cloud;
        m_graph.emplace(*m_cloud);
        m_manager.emplace(*m_cloud);
        m_apps.emplace(*m_cloud, *m_graph, *m_manager);
    }
    void cleanup()
    {
        // Reset in reverse of construction, so no fake is destroyed before one that routes into
        // it.
        m_apps.reset();
        m_manager.reset();
        m_graph.reset();
        m_azure.reset();
    }

    void listingSendsTheQueryAndReadsSitesAndSlots()
    {
        const WebAppInfo api = addApp(QStringLiteral("app-api"));
        m_apps->add(group, QStringLiteral("app-web"));
        m_apps->add(group, QStringLiteral("app-web"), QStringLiteral("staging"));
        // A key vault row sits in the graph next to the web apps; the result still holds only the
        // three web rows.
        m_graph->addRow({{"id", "/subscriptions/s/resourceGroups/rg/providers/Microsoft.KeyVault/vaults/kv"},
                         {"name", "kv"},
                         {"type", "microsoft.keyvault/vaults"}});

        const auto apps = CorvaneTest::wait(service().getWebAppsAsync(QStringLiteral("tenant-a")));

        // Ordered by name: app-api first, then the site app-web, then its staging slot.
        QCOMPARE(apps.size(), size_t(3));
        QCOMPARE(apps[0], api);
        QCOMPARE(apps[1].displayName(), QStringLiteral("app-web"));
        QCOMPARE(apps[2].name, QStringLiteral("app-web"));
        QCOMPARE(apps[2].slotName, std::optional<QString>(QStringLiteral("staging")));
        QCOMPARE(apps[2].displayName(), QStringLiteral("app-web/staging"));
        QCOMPARE(apps[2].resourceId, FakeWebApps::resourceId(group, QStringLiteral("app-web"), QStringLiteral("staging")));
        QCOMPARE(apps[2].subscriptionName, FakeWebApps::subscriptionName);
        QCOMPARE(apps[2].kind, QStringLiteral("app,linux"));
        QCOMPARE(apps[2].state, QStringLiteral("Running"));
        QCOMPARE(apps[2].location, QStringLiteral("westeurope"));
        QCOMPARE(apps[2].resourceGroup, group);

        // The exact query text, lines joined with newlines; any change in wording or spacing fails
        // the comparison with the journaled body.
        const QString query = QStringList{
            QStringLiteral("resources"),
            QStringLiteral(R"(| where type =~ "microsoft.web/sites" or type =~ "microsoft.web/sites/slots")"),
            QStringLiteral(R"(| join kind=leftouter (resourcecontainers | where type =~ "microsoft.resources/subscriptions" | project subscriptionId, subscriptionName = name) on subscriptionId)"),
            QStringLiteral("| project id, name, type, kind, location, resourceGroup, subscriptionName, defaultHostName = tostring(properties.defaultHostName), state = tostring(properties.state)"),
            QStringLiteral("| order by name asc"),
        }.join(QLatin1Char('\n'));
        // The listing costs one graph request and one token, and that token is asked for the given
        // tenant.
        QCOMPARE(m_cloud->journal().size(), 1);
        QCOMPARE(QString::fromStdString(m_cloud->journal().first().json()["query"].get<std::string>()), query);
        QCOMPARE(m_azure->credential->requests().size(), 1);
        QCOMPARE(m_azure->credential->requests().first().tenantId, QStringLiteral("tenant-a"));
    }

    void rowsBecomeApps_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("slot");
        QTest::addColumn<QString>("host");

        const std::optional<QString> none;
        // Each row gives a raw graph row and the name, slot and host fromRow should read from it.
        QTest::newRow("site") << QByteArray(R"({"name":"web","type":"microsoft.web/sites","defaultHostName":"web.azurewebsites.net"})")
                              << "web" << none << "web.azurewebsites.net";
        QTest::newRow("slot") << QByteArray(R"({"name":"web/staging","type":"microsoft.web/sites/slots"})")
                              << "web" << std::optional<QString>("staging") << "";
        // The slot type is matched without regard to case.
        QTest::newRow("slot type in capitals")
            << QByteArray(R"({"name":"web/blue","type":"Microsoft.Web/Sites/SLOTS"})") << "web"
            << std::optional<QString>("blue") << "";
        // "web/a/b" splits at the first slash only: site "web", slot "a/b".
        QTest::newRow("slot split at the first slash")
            << QByteArray(R"({"name":"web/a/b","type":"microsoft.web/sites/slots"})") << "web"
            << std::optional<QString>("a/b") << "";
        // A slot row whose name has no slash, or starts with one, gives no slot and keeps the name
        // whole.
        QTest::newRow("slot without a slash") << QByteArray(R"({"name":"web","type":"microsoft.web/sites/slots"})")
                                              << "web" << none << "";
        QTest::newRow("slot name starting with a slash")
            << QByteArray(R"({"name":"/web","type":"microsoft.web/sites/slots"})") << "/web" << none << "";
        // Only slot rows are split; a site's name keeps its slash.
        QTest::newRow("site name with a slash") << QByteArray(R"({"name":"web/x","type":"microsoft.web/sites"})")
                                                << "web/x" << none << "";
        // A host that is null or not a string reads as empty, and a row that is not an object
        // gives an empty name.
        QTest::newRow("null host") << QByteArray(R"({"name":"web","type":"microsoft.web/sites","defaultHostName":null})")
                                   << "web" << none << "";
        QTest::newRow("host not a string")
            << QByteArray(R"({"name":"web","type":"microsoft.web/sites","defaultHostName":42})") << "web" << none << "";
        QTest::newRow("not an object") << QByteArray("[1,2]") << "" << none << "";
    }
    void rowsBecomeApps()
    {
        QFETCH(QByteArray, row);
        QFETCH(QString, name);
        QFETCH(std::optional<QString>, slot);
        QFETCH(QString, host);

        const WebAppInfo app = WebAppService::fromRow(Json::parse(row));
        QCOMPARE(app.name, name);
        QCOMPARE(app.slotName, slot);
        QCOMPARE(app.defaultHostName, host);
        // displayName is the name alone, or name, slash and slot, as in "web/staging".
        QCOMPARE(app.displayName(), slot ? name + "/" + *slot : name);
    }

    void restartThenHealthyAfterAFewPolls()
    {
        const WebAppInfo app = addApp(QStringLiteral("app-web"), QStringLiteral("staging"));
        // The fake answers polls in this order, so the third poll is the first healthy one and
        // attempts comes out as 3.
        m_apps->setHealth(app.displayName(), {FakeResponse::empty(503), FakeResponse::empty(503),
                                              FakeResponse::text(200, "Healthy")});
        CorvaneTest::LogLines log;

        const AppRestartReport report = restartAndCheck(app);

        QCOMPARE(report.app, app);
        QCOMPARE(report.healthUrl, std::optional<QUrl>(QUrl("http://" + app.defaultHostName + "/health")));
        QVERIFY(report.health);
        QVERIFY(report.health->healthy);
        QCOMPARE(report.health->statusCode, std::optional<int>(200));
        QCOMPARE(report.health->attempts, 3);
        QCOMPARE(report.health->lastError, std::nullopt);

        // Two management calls in order: the restart as an empty POST, then the configuration
        // read, made because no health path was given; both carry a bearer token.
        const QList<FakeRequest> arm = armRequests();
        QCOMPARE(arm.size(), 2);
        QCOMPARE(arm[0].method, QByteArray("POST"));
        QCOMPARE(QUrl::fromPercentEncoding(arm[0].path.toUtf8()), restartPath(app.resourceId));
        QCOMPARE(arm[0].queryItem("api-version"), std::optional<QString>("2023-12-01"));
        QVERIFY(arm[0].body.isEmpty());
        QCOMPARE(arm[1].method, QByteArray("GET"));
        QCOMPARE(QUrl::fromPercentEncoding(arm[1].path.toUtf8()), app.resourceId + "/config/web");
        for (const FakeRequest &request : arm)
            QVERIFY(request.bearerToken());

        // The app's own address gets neither a token nor a log entry.
        const QList<FakeRequest> polls = healthRequests(app);
        QCOMPARE(polls.size(), 3);
        for (const FakeRequest &poll : polls) {
            QCOMPARE(poll.path, QStringLiteral("/health"));
            QVERIFY(!poll.header("Authorization"));
            QVERIFY(!poll.header("Cookie"));
        }
        // Only the two management calls are logged for Azure, and no entry may name the health
        // path.
        const QStringList entries = log.entries(QStringLiteral("Azure"));
        QCOMPARE(entries.size(), 2);
        for (const QString &entry : entries)
            QVERIFY2(!entry.contains(QStringLiteral("/health")), qPrintable(entry));
    }

    void givenHealthPathBuildsTheUrl_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("path");

        // Leading slashes collapse to one, "/" stays as it is, and space, "?", "#" and "%" are
        // percent-encoded in the fully encoded URL.
        QTest::newRow("plain") << "healthz" << "/healthz";
        QTest::newRow("one leading slash") << "/healthz" << "/healthz";
        QTest::newRow("several leading slashes") << "///healthz" << "/healthz";
        QTest::newRow("only a slash") << "/" << "/";
        QTest::newRow("nested") << "/api/v1/health" << "/api/v1/health";
        QTest::newRow("characters escaped") << "/a b?c#d%e" << "/a%20b%3Fc%23d%25e";
    }
    void givenHealthPathBuildsTheUrl()
    {
        QFETCH(QString, given);
        QFETCH(QString, path);
        const WebAppInfo app = addApp(QStringLiteral("app-web"));

        const AppRestartReport report = restartAndCheck(app, given);

        QVERIFY(report.healthUrl);
        QCOMPARE(report.healthUrl->toString(QUrl::FullyEncoded), "http://" + app.defaultHostName + path);
        QCOMPARE(healthRequests(app).size(), 1);
        // The poll reaches the app at the encoded path it was given.
        QCOMPARE(healthRequests(app).first().path, path);
        // A given path needs no configuration read.
        QCOMPARE(armRequests().size(), 1);
    }

    void publicAppsAreCheckedOverHttps()
    {
        // Both this public-cloud service and the test service build https URLs for a normal host
        // name, and "//health" collapses to "/health".
        WebAppService publicService(m_azure->credential, &m_azure->network, AzureEndpoints::publicCloud());
        WebAppInfo app;
        app.defaultHostName = QStringLiteral("app-web.azurewebsites.net");
        QCOMPARE(publicService.healthUrl(app, QStringLiteral("//health")),
                 QUrl(QStringLiteral("https://app-web.azurewebsites.net/health")));
        QCOMPARE(service().healthUrl(app, QStringLiteral("health")),
                 QUrl(QStringLiteral("https://app-web.azurewebsites.net/health")));
        // Loopback hosts are for the test cloud only.
        app.defaultHostName = QStringLiteral("127.0.0.1:8080");
        // The public-cloud service refuses a loopback host with an Error.
        QVERIFY_THROWS_EXCEPTION(Error, publicService.healthUrl(app, QStringLiteral("/health")));
    }

    void noConfiguredHealthPathMeansNoHealthCheck_data()
    {
        QTest::addColumn<QByteArray>("config");
        // No row leaves a usable configured path: it is missing, empty, null or not a string,
        // there are no properties, or the 200 answer has no body.
        QTest::newRow("missing") << QByteArray(R"({"properties":{}})");
        QTest::newRow("empty") << QByteArray(R"({"properties":{"healthCheckPath":""}})");
        QTest::newRow("null") << QByteArray(R"({"properties":{"healthCheckPath":null}})");
        QTest::newRow("not a string") << QByteArray(R"({"properties":{"healthCheckPath":42}})");
        QTest::newRow("no properties") << QByteArray(R"({"name":"web"})");
        QTest::newRow("no body") << QByteArray();
    }
    void noConfiguredHealthPathMeansNoHealthCheck()
    {
        QFETCH(QByteArray, config);
        const WebAppInfo app = addApp(QStringLiteral("app-web"));
        // Overrides the fake's answer to this app's configuration read.
        m_cloud->script("GET", app.resourceId + "/config/web",
                        config.isEmpty() ? FakeResponse::empty(200) : FakeResponse::json(200, Json::parse(config)));

        const AppRestartReport report = restartAndCheck(app);

        // The report holds the app with neither a URL nor a health result, yet the restart was
        // still posted once and no poll was made.
        QCOMPARE(report, (AppRestartReport{app, std::nullopt, std::nullopt}));
        QCOMPARE(m_cloud->requests("POST", restartPath(app.resourceId)).size(), 1);
        QCOMPARE(healthRequests(app).size(), 0);
    }

    void skippedHealthCheckOnlyRestarts()
    {
        const WebAppInfo app = addApp(QStringLiteral("app-web"));
        // With skip set, only the restart is sent: no configuration read and no polls.
        const AppRestartReport report = restartAndCheck(app, std::nullopt, true);
        QCOMPARE(report, (AppRestartReport{app, std::nullopt, std::nullopt}));
        QCOMPARE(armRequests().size(), 1);
        QCOMPARE(healthRequests(app).size(), 0);
    }

    void attemptsThatTimeOutAreFailedAttempts()
    {
        const WebAppInfo app = addApp(QStringLiteral("app-web"));
        // The first poll gets 503, then a request that never answers; with the 200 ms per-attempt
        // limit and a 700 ms budget, the hanging attempts end as timeouts.
        m_apps->setHealth(app.displayName(), {FakeResponse::empty(503), FakeResponse::hanging()});
        const QUrl url = service().healthUrl(app, QStringLiteral("/health"));

        const HealthResult result = CorvaneTest::wait(service(200ms).waitForHealthAsync(url, 0ms, 10ms, 700ms));

        QVERIFY(!result.healthy);
        // statusCode keeps the 503 from the earlier answer while lastError holds the later
        // timeout; each attempt is one journaled poll.
        QCOMPARE(result.statusCode, std::optional<int>(503));
        QCOMPARE(result.lastError, std::optional<QString>("The request timed out."));
        QVERIFY(result.attempts >= 2);
        QCOMPARE(healthRequests(app).size(), result.attempts);
    }

    void budgetSpentOnErrorAnswers()
    {
        const WebAppInfo app = addApp(QStringLiteral("app-web"));
        // Only one 502 is scripted, yet at least two polls are expected and the last status read
        // is 502.
        m_apps->setHealth(app.displayName(), {FakeResponse::empty(502)});
        const QUrl url = service().healthUrl(app, QStringLiteral("/health"));

        const HealthResult result = CorvaneTest::wait(service().waitForHealthAsync(url, 0ms, 50ms, 300ms));

        QVERIFY(!result.healthy);
        QCOMPARE(result.statusCode, std::optional<int>(502));
        // An error status is not an error message: lastError stays empty when every poll got an
        // answer.
        QCOMPARE(result.lastError, std::nullopt);
        QVERIFY(result.attempts >= 2);
        QCOMPARE(healthRequests(app).size(), result.attempts);
        // With 50 ms between polls, the wait may end up to one interval before the 300 ms budget,
        // so 250 ms is the lower bound checked.
        QVERIFY(result.elapsed >= 300ms - 50ms);
    }

    void oneRequestEvenWhenTheInitialDelaySpendsTheBudget()
    {
        const WebAppInfo app = addApp(QStringLiteral("app-web"));
        m_apps->setHealth(app.displayName(), {FakeResponse::empty(503)});
        const QUrl url = service().healthUrl(app, QStringLiteral("/health"));

        // The 100 ms initial delay is longer than the 50 ms budget; one poll is still made, and
        // elapsed includes the delay.
        const HealthResult result = CorvaneTest::wait(service().waitForHealthAsync(url, 100ms, 10ms, 50ms));

        QCOMPARE(result.attempts, 1);
        QCOMPARE(result.statusCode, std::optional<int>(503));
        QVERIFY(result.elapsed >= 100ms);
        QCOMPARE(healthRequests(app).size(), 1);
    }

    void unreachableAppKeepsTheConnectionFailure()
    {
        // Nothing answered, so there is no status code, and the message of the failed connection
        // is kept as lastError.
        const HealthResult result = CorvaneTest::wait(service().waitForHealthAsync(unreachable(), 0ms, 10ms, 100ms));
        QVERIFY(!result.healthy);
        QCOMPARE(result.statusCode, std::nullopt);
        QVERIFY(result.lastError);
        QVERIFY2(result.lastError->contains(QStringLiteral("refused"), Qt::CaseInsensitive), qPrintable(*result.lastError));
    }

    void failedRestartPropagatesAndChecksNothing()
    {
        const WebAppInfo app = addApp(QStringLiteral("app-web"));
        // The 409 makes the restart throw with its status and a message built from code and text;
        // the restart stays the only main-origin request and no poll follows.
        m_cloud->script("POST", restartPath(app.resourceId),
                        FakeResponse::azureError(409, QStringLiteral("Conflict"), QStringLiteral("The site is busy.")));

        try {
            restartAndCheck(app);
            QFAIL("The restart did not fail.");
        } catch (const Resources::AzureRestException &error) {
            QCOMPARE(error.statusCode(), 409);
            QCOMPARE(error.message(), QStringLiteral("Azure request failed (409): Conflict: The site is busy."));
        }
        QCOMPARE(armRequests().size(), 1);
        QCOMPARE(healthRequests(app).size(), 0);
    }

    void failedConfigurationReadFailsAfterTheRestart()
    {
        const WebAppInfo app = addApp(QStringLiteral("app-web"));
        // The configuration read fails with 403 after the restart request was already sent, so the
        // error surfaces only once the restart has been posted.
        m_cloud->script("GET", app.resourceId + "/config/web",
                        FakeResponse::azureError(403, QStringLiteral("AuthorizationFailed"), QStringLiteral("No.")));
        QVERIFY_THROWS_EXCEPTION(Resources::AzureRestException, restartAndCheck(app));
        QCOMPARE(m_cloud->requests("POST", restartPath(app.resourceId)).size(), 1);
    }

    void cancelEndsTheWaitWithoutAResult_data()
    {
        QTest::addColumn<std::chrono::milliseconds>("initialDelay");
        QTest::addColumn<bool>("hang");
        // The rows stop the wait at three stages: inside a 30 s initial delay, during a poll that
        // never answers, and inside the 30 s interval after a 503.
        QTest::newRow("during the initial delay") << std::chrono::milliseconds(30s) << false;
        QTest::newRow("during a request") << std::chrono::milliseconds(0ms) << true;
        QTest::newRow("during the interval") << std::chrono::milliseconds(0ms) << false;
    }
    void cancelEndsTheWaitWithoutAResult()
    {
        QFETCH(std::chrono::milliseconds, initialDelay);
        QFETCH(bool, hang);
        const WebAppInfo app = addApp(QStringLiteral("app-web"));
        m_apps->setHealth(app.displayName(), {hang ? FakeResponse::hanging() : FakeResponse::empty(503)});
        // Stop once the wait has reached the stage the row names (not after a fixed
        // time, which a loaded machine may not have got through yet): past the
        // restart and the configuration read, or past the first health request.
        std::stop_source stop;
        // Checks the journal every 2 ms until the wait has reached the row's stage, then arms the
        // stop once.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const bool reached = initialDelay > 0ms
                                     ? !m_cloud->requests("GET", app.resourceId + "/config/web").isEmpty()
                                     : !healthRequests(app).isEmpty();
            if (reached) {
                watch.stop();
                // A hanging request can be stopped at once; otherwise 20 ms gives the wait time to
                // move past the request it made into the delay or interval the row stops it in.
                QTimer::singleShot(hang ? 0ms : 20ms, [&stop] { stop.request_stop(); });
            }
        });
        watch.start(2ms);

        QVERIFY_THROWS_EXCEPTION(OperationCanceledException,
                                 CorvaneTest::wait(service().restartAndCheckAsync(app, std::nullopt, false, initialDelay,
                                                                                  30s, 60s, std::nullopt,
                                                                                  stop.get_token())));
        // A stop during the initial delay comes before any poll; the other two rows stop after
        // exactly one.
        QCOMPARE(healthRequests(app).size(), initialDelay > 0ms ? 0 : 1);
    }

    void unsafeResourceIdsAreRefused_data()
    {
        QTest::addColumn<QString>("id");
        // Each ID is refused before anything is sent: the journal and the credential's requests
        // stay empty for the restart, the configuration read and the combined call.
        QTest::newRow("empty") << "";
        QTest::newRow("not under subscriptions") << "/providers/Microsoft.Web/sites/web";
        QTest::newRow("an address") << "https://evil.example/subscriptions/s/sites/web";
        QTest::newRow("climbs out") << "/subscriptions/s/../../providers/Microsoft.Authorization/roleAssignments/x";
        QTest::newRow("a query") << "/subscriptions/s/sites/web?api-version=1&x=";
        QTest::newRow("a fragment") << "/subscriptions/s/sites/web#";
    }
    void unsafeResourceIdsAreRefused()
    {
        QFETCH(QString, id);
        WebAppInfo app = addApp(QStringLiteral("app-web"));
        app.resourceId = id;

        QVERIFY_THROWS_EXCEPTION(Error, CorvaneTest::wait(service().restartAsync(app, std::nullopt)));
        QVERIFY_THROWS_EXCEPTION(Error, CorvaneTest::wait(service().getHealthCheckPathAsync(app, std::nullopt)));
        QVERIFY_THROWS_EXCEPTION(Error, restartAndCheck(app));
        QVERIFY(m_cloud->journal().isEmpty());
        QVERIFY(m_azure->credential->requests().isEmpty());
    }

    void unsafeHostNamesAreRefused_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("empty") << "";
        // Each host has something beyond a plain dotted name: a path, a user, a port, an empty
        // label, an edge hyphen or a space; loopback hosts with a path or a user are refused as
        // well.
        QTest::newRow("a path") << "web.azurewebsites.net/x";
        QTest::newRow("a user") << "user@web.azurewebsites.net";
        QTest::newRow("a port") << "web.azurewebsites.net:8443";
        QTest::newRow("an empty label") << "web..net";
        QTest::newRow("a hyphen at the edge") << "-web.azurewebsites.net";
        QTest::newRow("a space") << "web azurewebsites.net";
        QTest::newRow("loopback with a path") << "127.0.0.1:8080/x";
        QTest::newRow("loopback with a user") << "user@127.0.0.1:8080";
    }
    void unsafeHostNamesAreRefused()
    {
        QFETCH(QString, host);
        WebAppInfo app = addApp(QStringLiteral("app-web"));
        app.defaultHostName = host;

        QVERIFY_THROWS_EXCEPTION(Error, service().healthUrl(app, QStringLiteral("/health")));
        // With the path given, nothing is restarted for an app that cannot be checked.
        QVERIFY_THROWS_EXCEPTION(Error, restartAndCheck(app, QStringLiteral("/health")));
        // The check at this point covers only the calls made so far, before the configured-path
        // call below.
        QVERIFY(m_cloud->journal().isEmpty());
        // With the configured path, the restart has been asked for when the host is found bad.
        QVERIFY_THROWS_EXCEPTION(Error, restartAndCheck(app));
        // With the configured path, the host is only checked after the restart and the
        // configuration read, so one restart POST is journaled.
        QCOMPARE(m_cloud->requests("POST", restartPath(app.resourceId)).size(), 1);
    }

    void negativeDurationsAreRefused()
    {
        const WebAppInfo app = addApp(QStringLiteral("app-web"));
        // A poll interval of -1 ms is refused with ArgumentException before any request is sent.
        QVERIFY_THROWS_EXCEPTION(ArgumentException,
                                 CorvaneTest::wait(service().restartAndCheckAsync(app, std::nullopt, false, 0ms, -1ms,
                                                                                  1s, std::nullopt)));
        QVERIFY(m_cloud->journal().isEmpty());
    }

    void recordsPrintTheirMembers()
    {
        // The fields in order are name, slot, kind, state, location, group, subscription, host and
        // resource ID; displayName is derived from name and slot.
        WebAppInfo app{QStringLiteral("web"), QStringLiteral("blue"), QStringLiteral("app"), QStringLiteral("Running"),
                       QStringLiteral("westeurope"), QStringLiteral("rg"), QStringLiteral("Sub"),
                       QStringLiteral("web-blue.azurewebsites.net"), QStringLiteral("/subscriptions/s/x")};
        QCOMPARE(app.toString(),
                 QStringLiteral("WebAppInfo { Name = web, SlotName = blue, Kind = app, State = Running, "
                                "Location = westeurope, ResourceGroup = rg, SubscriptionName = Sub, "
                                "DefaultHostName = web-blue.azurewebsites.net, ResourceId = /subscriptions/s/x, "
                                "DisplayName = web/blue }"));
        // The fields in order are healthy, status, elapsed, attempts and lastError; 1500 ms prints
        // as 00:00:01.500 and false prints as False.
        const HealthResult health{false, 503, 1500ms, 2, QStringLiteral("The request timed out.")};
        QCOMPARE(health.toString(), QStringLiteral("HealthResult { Healthy = False, StatusCode = 503, "
                                                   "Elapsed = 00:00:01.500, Attempts = 2, "
                                                   "LastError = The request timed out. }"));
        const AppRestartReport report{app, std::nullopt, std::nullopt};
        // Empty optionals print as nothing after the equals sign, and the app is printed through
        // its own toString.
        QCOMPARE(report.toString(),
                 QStringLiteral("AppRestartReport { App = %1, HealthUrl = , Health =  }").arg(app.toString()));
    }
};

CORVANE_TEST_MAIN(WebAppServiceTest)
#include "WebAppServiceTest.moc"
