#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/Error.h>
#include <Corvane.Core/Http/HttpRequestException.h>
#include <Corvane.Core/Resources/ResourceGraphJsonContext.h>
#include <Corvane.Core/Resources/ResourceGraphService.h>
#include <fakes/FakeAzure.h>
#include <fakes/FakeResourceGraph.h>
#include <support/LogLines.h>
#include <support/TestMain.h>

#include <QRegularExpression>
#include <QTimer>

using namespace Corvane::Core;
using namespace Corvane::Core::Resources;
using namespace Corvane::Fakes;
using namespace std::chrono_literals;

namespace {

const QString graphPath = QStringLiteral("/providers/Microsoft.ResourceGraph/resources");
const QString vaultQuery = QStringLiteral("resources | where type =~ 'microsoft.keyvault/vaults' | project id, name");

nlohmann::ordered_json row(const QString &name, const QString &type = QStringLiteral("microsoft.keyvault/vaults"))
{
    return {{"id", "/subscriptions/s/resourceGroups/rg/providers/" + type.toStdString() + "/" + name.toStdString()},
            {"name", name},
            {"type", type}};
}

FakeResponse page(std::vector<QString> names, std::optional<QString> skipToken)
{
    nlohmann::ordered_json data = nlohmann::ordered_json::array();
    for (const auto &name : names)
        data.push_back(row(name));
    nlohmann::ordered_json body{{"totalRecords", 99}, {"count", data.size()}, {"data", data}};
    if (skipToken)
        body["$skipToken"] = *skipToken;
    return FakeResponse::json(200, body);
}

QStringList namesOf(const std::vector<nlohmann::json> &rows)
{
    QStringList names;
    for (const auto &each : rows)
        names.append(QString::fromStdString(each.at("name").get<std::string>()));
    return names;
}

} // namespace

class ResourceGraphServiceTest : public QObject
{
    Q_OBJECT

    std::optional<FakeAzure> m_azure;
    FakeCloud *m_cloud = nullptr;
    FakeCredential *m_credential = nullptr;

    ResourceGraphService service()
    {
        return ResourceGraphService(m_azure->credential, m_azure->http(), m_azure->endpoints());
    }
    std::vector<nlohmann::json> query(std::optional<QString> tenant = std::nullopt)
    {
        return CorvaneTest::wait(service().queryAsync(vaultQuery, tenant));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(Diagnostics::DiagnosticLog::turnOn()); }
    void init()
    {
        m_azure.emplace();
        m_cloud = &m_azure->cloud;
        m_credential = m_azure->credential.get();
    }
    void cleanup() { m_azure.reset(); }

    void requestBodyKeepsItsMemberOrder()
    {
        ResourceGraphRequest first;
        first.query = QStringLiteral("resources");
        QCOMPARE(ResourceGraphJsonContext::serialize(first),
                 QByteArray(R"({"query":"resources","options":{"$top":1000,"resultFormat":"objectArray"}})"));

        ResourceGraphRequest next = first;
        next.options.skipToken = QStringLiteral("t2");
        QCOMPARE(ResourceGraphJsonContext::serialize(next),
                 QByteArray(R"({"query":"resources","options":{"$skipToken":"t2","$top":1000,"resultFormat":"objectArray"}})"));

        ResourceGraphRequest missing;
        missing.query.reset();
        missing.options.resultFormat.reset();
        QCOMPARE(ResourceGraphJsonContext::serialize(missing),
                 QByteArray(R"({"query":null,"options":{"$top":1000,"resultFormat":null}})"));
    }

    void pagesAreJoinedInOrderWithOneToken()
    {
        FakeResourceGraph graph(*m_cloud);
        graph.setPageSize(2);
        graph.setRows({row("kv-a"), row("app-x", "microsoft.web/sites"), row("kv-b"), row("kv-c"), row("kv-d"),
                       row("kv-e")});
        CorvaneTest::LogLines log;

        const auto rows = query("tenant-b");
        QCOMPARE(namesOf(rows), (QStringList{"kv-a", "kv-b", "kv-c", "kv-d", "kv-e"}));

        QCOMPARE(m_credential->requests().size(), 1);
        QCOMPARE(m_credential->requests().first().scopes, QStringList{"https://management.azure.com/.default"});
        QCOMPARE(m_credential->requests().first().tenantId, QString("tenant-b"));

        const QList<FakeRequest> sent = m_cloud->requests("POST", graphPath);
        QCOMPARE(sent.size(), 3);
        for (const auto &request : sent) {
            QCOMPARE(request.queryItem("api-version"), std::optional<QString>("2022-10-01"));
            QCOMPARE(request.bearerToken(), std::optional<QString>("fake-token-1"));
            QCOMPARE(request.header("Content-Type"), std::optional<QByteArray>("application/json; charset=utf-8"));
            QCOMPARE(QString::fromStdString(request.json()["query"].get<std::string>()), vaultQuery);
        }
        QVERIFY(!sent[0].json()["options"].contains("$skipToken"));
        QCOMPARE(sent[1].json()["options"].begin().key(), std::string("$skipToken"));

        const QStringList entries = log.entries("Azure");
        QCOMPARE(entries.size(), 3);
        static const QRegularExpression shape(
            QStringLiteral("^POST 127\\.0\\.0\\.1/providers/Microsoft\\.ResourceGraph/resources 200 in \\d+ ms$"));
        for (const auto &entry : entries)
            QVERIFY2(shape.match(entry).hasMatch(), qPrintable(entry));
    }

    void anEmptySkipTokenEndsTheQuery()
    {
        m_cloud->script("POST", graphPath, page({"kv-a", "kv-b"}, QStringLiteral("next")));
        m_cloud->script("POST", graphPath, page({"kv-c"}, QString()));

        QCOMPARE(namesOf(query()), (QStringList{"kv-a", "kv-b", "kv-c"}));
        const QList<FakeRequest> sent = m_cloud->requests("POST", graphPath);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[1].body,
                 Json::dump(nlohmann::ordered_json{
                     {"query", vaultQuery},
                     {"options", {{"$skipToken", "next"}, {"$top", 1000}, {"resultFormat", "objectArray"}}}}));
        QCOMPARE(m_credential->requests().first().tenantId, QString());
    }

    void aRepeatedSkipTokenStopsTheQuery_data()
    {
        QTest::addColumn<QStringList>("tokens");
        QTest::addColumn<int>("requests");
        QTest::newRow("the same token again") << QStringList{"t1", "t1"} << 2;
        QTest::newRow("back to an earlier token") << QStringList{"t1", "t2", "t1"} << 3;
    }
    void aRepeatedSkipTokenStopsTheQuery()
    {
        QFETCH(QStringList, tokens);
        QFETCH(int, requests);
        for (const auto &token : tokens)
            m_cloud->script("POST", graphPath, page({"kv-" + token}, token));
        // Were the query to go on, it would get this forever.
        m_cloud->route("POST", graphPath, [](const FakeRequest &) { return page({"kv-loop"}, QStringLiteral("t1")); });
        try {
            query();
            QFAIL("expected the query to stop");
        } catch (const Error &error) {
            QCOMPARE(error.message(), QString("Resource Graph returned the same page token twice; the query was stopped."));
        }
        QCOMPARE(m_cloud->requests("POST", graphPath).size(), requests);
    }

    void errorStatusesFailWithTheirText_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("error object") << FakeResponse::azureError(400, "BadRequest", "Query is invalid.") << 400
                                      << "Resource Graph query failed (400): BadRequest: Query is invalid.";
        QTest::newRow("error is a string") << FakeResponse::json(400, {{"error", "nope"}}) << 400
                                           << "Resource Graph query failed (400): Bad Request";
        QTest::newRow("html without a phrase") << FakeResponse::text(502, "<html/>", "text/html").withReason("") << 502
                                               << "Resource Graph query failed (502): Bad Gateway";
        QTest::newRow("unknown status") << FakeResponse::text(599, "").withReason("") << 599
                                        << "Resource Graph query failed (599): Unknown error";
        QTest::newRow("throttled") << FakeResponse::azureError(429, "RateLimiting", "Too many queries.") << 429
                                   << "Resource Graph query failed (429): RateLimiting: Too many queries.";
    }
    void errorStatusesFailWithTheirText()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(int, status);
        QFETCH(QString, message);
        m_cloud->script("POST", graphPath, answer);
        try {
            query();
            QFAIL("expected a failure");
        } catch (const Http::HttpRequestException &error) {
            QCOMPARE(error.message(), message);
            QCOMPARE(error.statusCode(), std::optional<int>(status));
        }
        QCOMPARE(m_cloud->journal().size(), 1);
    }

    void aNullAnswerIsAnEmptyResponse()
    {
        m_cloud->script("POST", graphPath, FakeResponse::text(200, "null", "application/json"));
        try {
            query();
            QFAIL("expected a failure");
        } catch (const InvalidOperationException &error) {
            QCOMPARE(error.message(), QString("Resource Graph returned an empty response."));
        }
    }

    void anAnswerThatIsNotJsonFailsWithTheParsersError()
    {
        m_cloud->script("POST", graphPath, FakeResponse::text(200, "<html/>", "text/html"));
        QVERIFY_THROWS_EXCEPTION(nlohmann::json::parse_error, query());
    }

    void cancelAfterAPageAnswersNothing()
    {
        m_cloud->script("POST", graphPath, page({"kv-a"}, QStringLiteral("next")));
        m_cloud->script("POST", graphPath, page({"kv-b"}, std::nullopt).withLatency(10s));
        std::stop_source stop;
        connect(m_cloud, &FakeCloud::requestReceived, this, [&stop, this] {
            if (m_cloud->journal().size() == 2)
                stop.request_stop();
        });
        QVERIFY_THROWS_EXCEPTION(OperationCanceledException,
                                 CorvaneTest::wait(service().queryAsync(vaultQuery, std::nullopt, stop.get_token())));
    }
};

CORVANE_TEST_MAIN(ResourceGraphServiceTest)
#include "ResourceGraphServiceTest.moc"
