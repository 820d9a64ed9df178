/*
 * Checks AzureRestClient::sendAsync against a fake cloud and a fake credential. Each call asks the
 * credential for a token for the resource manager scope and the given tenant. The token goes out
 * as a bearer header, and only to management addresses. The answer becomes a JSON document,
 * nothing for an empty body, or an AzureRestException whose message comes from the error body or
 * the status phrase. Before each test, init makes a fresh FakeAzure; m_cloud and m_credential
 * point into it until cleanup, and checks read its request journal and token requests.
 */
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/Error.h>
#include <Corvane.Core/Resources/AzureRestClient.h>
#include <Corvane.Core/Resources/AzureRestException.h>
#include <fakes/FakeAzure.h>
#include <fakes/FakeResourceManager.h>
#include <support/LogLines.h>
#include <support/TestMain.h>

#include <QRegularExpression>

using namespace Corvane::Core;
using namespace Corvane::Core::Resources;
using namespace Corvane::Fakes;

namespace {

// A resource id under the fake's resource manager; every path below it matches the scripted route
// /subscriptions/{*rest}.
const QString vaultId = QStringLiteral("/subscriptions/00000000-0000-0000-0000-000000000001/resourceGroups/rg/"
                                       "providers/Microsoft.KeyVault/vaults/kv-one");

} // namespace

class AzureRestClientTest : public QObject
{
    Q_OBJECT

    std::optional<FakeAzure> m_azure;
    // Points into m_azure; set again by init after each reset.
    FakeCloud *m_cloud = nullptr;
    FakeCredential *m_credential = nullptr;

    // Built anew on each call from the fake's credential, HTTP access and endpoints.
    AzureRestClient client()
    {
        return AzureRestClient(m_azure->credential, m_azure->http(), m_azure->endpoints());
    }
    // Joins the origin's base URL to path as text, so a query written in path is kept as given.
    QUrl address(const QString &path, const QString &origin = FakeCloud::mainOrigin)
    {
        return QUrl(m_cloud->url(origin).toString() + path);
    }
    // The scope that each token is requested for.
    QString armScope() const { return AzureEndpoints::publicCloud().resourceManagerScope; }

    // Waits for sendAsync to finish and returns its document, or nothing for an empty answer; a
    // failure comes out of this call as an exception.
    std::optional<nlohmann::json> send(const QByteArray &method, const QString &path,
                                       std::optional<QString> body = std::nullopt,
                                       std::optional<QString> tenant = std::nullopt)
    {
        return CorvaneTest::wait(client().sendAsync(method, address(path), armScope(), body, tenant));
    }

private Q_SLOTS:
    // Logging is turned on once for the whole class so LogLines can read the Azure entries.
    void initTestCase() { QVERIFY(Diagnostics::DiagnosticLog::turnOn()); }
    void init()
    {
        m_azure.emplace();
        m_cloud = &m_azure->cloud;
        m_credential = m_azure->credential.get();
    }
    // Destroys the fake; m_cloud and m_credential dangle until the next init.
    void cleanup() { m_azure.reset(); }

    void getAnswersTheDocumentWithOneTokenForTheScope()
    {
        FakeResourceManager manager(*m_cloud);
        manager.put(vaultId, {{"name", "kv-one"}, {"properties", {{"enableRbacAuthorization", true}}}});

        const auto document = send("GET", vaultId + "?api-version=2022-07-01", std::nullopt, "tenant-a");
        QVERIFY(document);
        QVERIFY((*document)["name"] == "kv-one");
        QVERIFY((*document)["properties"]["enableRbacAuthorization"] == true);

        // One call makes exactly one token request, with the ARM scope and the tenant passed to
        // send.
        QCOMPARE(m_credential->requests().size(), 1);
        QCOMPARE(m_credential->requests().first().scopes, QStringList{armScope()});
        QCOMPARE(m_credential->requests().first().tenantId, QString("tenant-a"));
        const FakeRequest &seen = m_cloud->journal().first();
        // The credential's token goes in the Authorization header; a GET without a body carries no
        // Content-Type.
        QCOMPARE(seen.header("Authorization"), std::optional<QByteArray>("Bearer fake-token-1"));
        QVERIFY(!seen.header("Content-Type"));
        QVERIFY(seen.body.isEmpty());
    }

    void bodyIsSentAsUtf8Json()
    {
        m_cloud->script("PUT", "/subscriptions/{*rest}", FakeResponse::json(200, {{"ok", true}}));
        const QString body = QStringLiteral(R"({"properties":{"note":"grüße"}})");
        send("PUT", vaultId + "/config?api-version=1", body);
        const FakeRequest &seen = m_cloud->journal().first();
        // The body goes out as UTF-8 with the charset named, so ü and ß arrive as their UTF-8
        // bytes.
        QCOMPARE(seen.header("Content-Type"), std::optional<QByteArray>("application/json; charset=utf-8"));
        QCOMPARE(seen.body, body.toUtf8());
        // With no tenant given, the token request carries an empty tenant id.
        QCOMPARE(m_credential->requests().first().tenantId, QString());
    }

    void emptyAnswersAreNone_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::newRow("204") << FakeResponse::empty(204);
        QTest::newRow("200 without a body") << FakeResponse::empty(200);
        // A body of blanks only counts as empty too.
        QTest::newRow("202 with blanks") << FakeResponse::text(202, " \r\n\t ");
    }
    void emptyAnswersAreNone()
    {
        QFETCH(FakeResponse, answer);
        m_cloud->script("POST", "/subscriptions/{*rest}", answer);
        // Each of these answers gives no document rather than an error.
        QVERIFY(!send("POST", vaultId + "/restart?api-version=1"));
    }

    void errorAnswersBecomeAzureRestException_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // error.code and error.message are joined as "code: message".
        QTest::newRow("error object") << FakeResponse::azureError(403, "AuthorizationFailed", "No access to kv-one.")
                                      << 403 << "Azure request failed (403): AuthorizationFailed: No access to kv-one.";
        // With no error object and no phrase from the server, the standard phrase for the status
        // is used.
        QTest::newRow("html without a phrase")
            << FakeResponse::text(502, "<html><body>upstream</body></html>", "text/html").withReason("") << 502
            << "Azure request failed (502): Bad Gateway";
        // 599 has no standard phrase, so the message falls back to "Unknown error".
        QTest::newRow("unknown status without a phrase") << FakeResponse::text(599, "oops").withReason("") << 599
                                                         << "Azure request failed (599): Unknown error";
        // An error that is a string rather than an object is passed over, and the phrase is used.
        QTest::newRow("error is a string") << FakeResponse::json(400, {{"error", "bad thing"}}) << 400
                                           << "Azure request failed (400): Bad Request";
        // The server's own reason phrase is used ahead of the standard one.
        QTest::newRow("server's own phrase") << FakeResponse::text(404, "not json").withReason("Gone Fishing") << 404
                                             << "Azure request failed (404): Gone Fishing";
        // With no code, the part before ": " is left empty.
        QTest::newRow("message only") << FakeResponse::json(409, {{"error", {{"message", "Busy."}}}}) << 409
                                      << "Azure request failed (409): : Busy.";
        // A code that is not a string counts as missing.
        QTest::newRow("code of another kind") << FakeResponse::json(409, {{"error", {{"code", 7}, {"message", "M"}}}})
                                              << 409 << "Azure request failed (409): : M";
        QTest::newRow("bare string") << FakeResponse::text(500, "\"sorry\"", "application/json") << 500
                                     << "Azure request failed (500): Internal Server Error";
        QTest::newRow("array") << FakeResponse::json(500, {1, 2}) << 500
                               << "Azure request failed (500): Internal Server Error";
        // A 429 is not retried, even with Retry-After; the journal check below sees one request.
        QTest::newRow("throttled, not retried")
            << FakeResponse::azureError(429, "TooManyRequests", "Slow down.").withHeader("Retry-After", "1") << 429
            << "Azure request failed (429): TooManyRequests: Slow down.";
        // A redirect is reported as a failure and not followed.
        QTest::newRow("redirect, not followed")
            << FakeResponse::empty(302).withHeader("Location", "http://127.0.0.1:1/elsewhere") << 302
            << "Azure request failed (302): Found";
    }
    void errorAnswersBecomeAzureRestException()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(int, status);
        QFETCH(QString, message);
        m_cloud->script("GET", "/subscriptions/{*rest}", answer);
        // Collects the log entries written while it lives.
        CorvaneTest::LogLines log;
        try {
            send("GET", vaultId + "?api-version=1");
            QFAIL("expected a failure");
        } catch (const AzureRestException &error) {
            QCOMPARE(error.statusCode(), status);
            QCOMPARE(error.message(), message);
        }
        // Exactly one request went out, so nothing was retried or followed.
        QCOMPARE(m_cloud->journal().size(), 1);
        // The answer's entry names its status; the failure is not logged again.
        const QStringList entries = log.entries("Azure");
        QCOMPARE(entries.size(), 1);
        // Method, host and path without the query, then status and time taken; the api-version
        // query is left out of the log.
        static const QRegularExpression shape(QStringLiteral("^GET 127\\.0\\.0\\.1/subscriptions/[^ ?]+/kv-one (\\d+) in \\d+ ms$"));
        const auto found = shape.match(entries.first());
        QVERIFY2(found.hasMatch(), qPrintable(entries.first()));
        QCOMPARE(found.captured(1).toInt(), status);
    }

    void redirectTargetNeverSeesTheToken()
    {
        const QUrl elsewhere = m_cloud->addOrigin("elsewhere");
        m_cloud->route("*", "/{*any}", [](const FakeRequest &) { return FakeResponse::empty(200); }, "elsewhere");
        m_cloud->script("GET", "/subscriptions/{*rest}",
                        FakeResponse::empty(307).withHeader("Location", elsewhere.toString().toUtf8() + "/steal"));
        QVERIFY_THROWS_EXCEPTION(AzureRestException, send("GET", vaultId + "?api-version=1"));
        // Gives any stray follow-up request 50 ms to arrive before checking that none did.
        CorvaneTest::pump(50);
        QVERIFY(m_cloud->requests("*", "/{*any}", "elsewhere").isEmpty());
    }

    void successThatIsNotJsonFailsWithTheParsersError()
    {
        m_cloud->script("GET", "/subscriptions/{*rest}", FakeResponse::text(200, "<html>sign in</html>", "text/html"));
        // A 200 answer that is not JSON surfaces the JSON parser's own exception, not an
        // AzureRestException.
        QVERIFY_THROWS_EXCEPTION(nlohmann::json::parse_error, send("GET", vaultId + "?api-version=1"));
    }

    void tokenGoesOnlyToManagementAddresses()
    {
        m_cloud->addOrigin("elsewhere");
        try {
            CorvaneTest::wait(client().sendAsync("GET", address("/subscriptions?api-version=1", "elsewhere"),
                                                 armScope(), std::nullopt, std::nullopt));
            QFAIL("expected a refusal");
        } catch (const AzureRestException &) {
            QFAIL("the request must not be sent");
        } catch (const Error &error) {
            QVERIFY2(error.message().contains("was not sent"), qPrintable(error.message()));
        }
        // The request is refused before any token is asked for and before anything is sent.
        QVERIFY(m_credential->requests().isEmpty());
        QVERIFY(m_cloud->journal().isEmpty());
    }

    void tokenFailurePropagatesUnchanged()
    {
        // The next token request fails with this Error.
        m_credential->failNext(std::make_exception_ptr(Error("Run az login first.")));
        try {
            send("GET", vaultId + "?api-version=1");
            QFAIL("expected a failure");
        } catch (const Error &error) {
            QCOMPARE(error.message(), QString("Run az login first."));
            // The same type and message come out unwrapped.
            QCOMPARE(error.typeName(), QString("Corvane::Core::Error"));
        }
        QVERIFY(m_cloud->journal().isEmpty());
    }

    void readErrorWithoutAnyPhrase()
    {
        // An unreadable body with no phrase gives "Unknown error".
        QCOMPARE(AzureRestClient::readError("{not json", QString()), QString("Unknown error"));
        QCOMPARE(AzureRestClient::readError(R"({"error":{"code":"C","message":"M"}})", QString()), QString("C: M"));
        // An error object, even an empty one, is used ahead of the given phrase and gives ": ".
        QCOMPARE(AzureRestClient::readError(R"({"error":{}})", "Bad Request"), QString(": "));
    }
};

CORVANE_TEST_MAIN(AzureRestClientTest)
#include "AzureRestClientTest.moc"
