/*
 * Tests the HTTP logging layer against a local fake server. where() reduces an address to its
 * lower-cased host and its path, dropping scheme, port, user information and query. milliseconds()
 * rounds a duration half away from zero. sendAsync and Policy::processAsync write one Azure line
 * per attempt, giving the method, the place and either the status with the time taken or the time
 * and the described error. A cancellation by the caller is passed on but never logged, while a
 * client time-out is logged like any other failure.
 */
#include <Corvane.Core/Diagnostics/DiagnosticHttp.h>
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/Error.h>
#include <Corvane.Core/Http/HttpRequestException.h>
#include <fakes/FakeCloud.h>
#include <support/LogLines.h>
#include <support/TestMain.h>

#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTimer>

using namespace Corvane::Core;
using namespace Corvane::Core::Diagnostics;
using namespace Corvane::Core::Http;
using namespace Corvane::Fakes;
using namespace std::chrono_literals;

// Lets std::exception_ptr be used as a column type in the data-driven rows.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// A client that retries an answer of 503 up to twice, each attempt through the policy.
QCoro::Task<HttpResponse> sendWithRetriesAsync(HttpClient http, HttpRequest request)
{
    // attempt counts from 1, and a 503 is retried until the third attempt, whose answer is
    // returned whatever it is. For example, answers of 503, 503 and 200 return the 200 after three
    // passes through the policy.
    for (int attempt = 1;; ++attempt) {
        // A fresh next step is built on each pass because it is moved into processAsync; it holds
        // its own copy of the client.
        DiagnosticHttp::Policy::Next next = [http](HttpRequest message, std::stop_token cancel) {
            return http.sendAsync(std::move(message), cancel);
        };
        HttpResponse response = co_await DiagnosticHttp::Policy::processAsync(request, std::move(next));
        if (response.statusCode != 503 || attempt == 3)
            co_return response;
    }
}

// The co_return makes this a coroutine, so the rethrown error is carried by the returned task and
// comes out when the task is awaited.
QCoro::Task<HttpResponse> failWith(std::exception_ptr error)
{
    std::rethrow_exception(error);
    co_return HttpResponse{};
}

} // namespace

class DiagnosticHttpTest : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_network;

    // Every client shares one network manager, each with its own time-out: 200 ms or 10 s in some
    // tests, otherwise the default.
    HttpClient client(std::chrono::milliseconds timeout = HttpClient::defaultTimeout)
    {
        return HttpClient(&m_network, timeout);
    }

    static HttpRequest get(const FakeCloud &cloud, const QString &pathAndQuery)
    {
        // The address is joined as text, so pathAndQuery keeps escapes such as %20.
        return HttpRequest("GET", QUrl(cloud.url().toString() + pathAndQuery));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The manager is configured before any client uses it, and the log must be on or there
        // would be nothing to read.
        HttpClient::configure(m_network);
        QVERIFY(DiagnosticLog::turnOn());
    }

    void whereKeepsHostAndPathOnly_data()
    {
        QTest::addColumn<QUrl>("address");
        QTest::addColumn<QString>("where");
        QTest::newRow("query") << QUrl("https://management.azure.com/subscriptions/s1/resourceGroups?api-version=2022-09-01&$filter=x")
                               << "management.azure.com/subscriptions/s1/resourceGroups";
        QTest::newRow("port") << QUrl("http://127.0.0.1:8443/a/b") << "127.0.0.1/a/b";
        QTest::newRow("user information") << QUrl("https://user:pw@host.example/p") << "host.example/p";
        // An address without a path gives a single slash after the host.
        QTest::newRow("no path") << QUrl("https://host.example") << "host.example/";
        // Escapes in the path stay encoded, so %2F is not read as a separator.
        QTest::newRow("escaped path") << QUrl("https://host.example/a%20b/c%2Fd") << "host.example/a%20b/c%2Fd";
        // Only the host is lower-cased; the path keeps its case.
        QTest::newRow("host case") << QUrl("https://Vault.Example/Secrets") << "vault.example/Secrets";
        QTest::newRow("ipv6") << QUrl("http://[::1]:9000/x?y=1") << "[::1]/x";
        // A relative address has no host, so only its path is kept, with or without a leading
        // slash.
        QTest::newRow("relative") << QUrl("subscriptions/s1?api-version=1") << "subscriptions/s1";
        QTest::newRow("relative without query") << QUrl("/providers/x") << "/providers/x";
    }
    void whereKeepsHostAndPathOnly()
    {
        QFETCH(QUrl, address);
        QFETCH(QString, where);
        QCOMPARE(DiagnosticHttp::where(address), where);
    }

    void millisecondsRoundHalfAwayFromZero_data()
    {
        QTest::addColumn<qint64>("nanoseconds");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zero") << qint64(0) << "0";
        // 499,999 ns is 0.499999 ms, which rounds down to 0.
        QTest::newRow("just under a half") << qint64(499'999) << "0";
        QTest::newRow("a half") << qint64(500'000) << "1";
        QTest::newRow("one and a half") << qint64(1'500'000) << "2";
        // 2.5 ms rounds away from zero to 3, where rounding half to even would give 2.
        QTest::newRow("two and a half") << qint64(2'500'000) << "3";
        // 123,456,789,012 ns is 123,456.789012 ms, shown as 123457.
        QTest::newRow("long") << qint64(123'456'789'012) << "123457";
    }
    void millisecondsRoundHalfAwayFromZero()
    {
        QFETCH(qint64, nanoseconds);
        QFETCH(QString, shown);
        QCOMPARE(DiagnosticHttp::milliseconds(std::chrono::nanoseconds(nanoseconds)), shown);
    }

    void everyAnswerIsLoggedAndReturned_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("200") << 200;
        QTest::newRow("204") << 204;
        QTest::newRow("302") << 302;
        QTest::newRow("404") << 404;
        QTest::newRow("503") << 503;
    }
    void everyAnswerIsLoggedAndReturned()
    {
        QFETCH(int, status);
        FakeCloud cloud;
        // A 204 carries no body and the other statuses carry one; the anchored pattern below
        // leaves no room for body text in the line.
        cloud.script("GET", "/items/{name}", FakeResponse::text(status, status == 204 ? "" : "secret-looking body"));
        CorvaneTest::LogLines log;

        const HttpResponse response = CorvaneTest::wait(
            DiagnosticHttp::sendAsync(client(), get(cloud, "/items/a%20b?api-version=2022&sig=hush"), {}));
        QCOMPARE(response.statusCode, status);

        const QStringList entries = log.entries("Azure");
        // One line per request whatever the status; a 404 or a 503 is an answer, not a failure.
        QCOMPARE(entries.size(), 1);
        static const QRegularExpression shape(QStringLiteral("^GET 127\\.0\\.0\\.1/items/a%20b (\\d+) in \\d+ ms$"));
        const auto found = shape.match(entries.first());
        QVERIFY2(found.hasMatch(), qPrintable(entries.first()));
        QCOMPARE(found.captured(1).toInt(), status);
    }

    void clientTimeoutIsLoggedAsAFailure()
    {
        FakeCloud cloud;
        cloud.script("GET", "/slow", FakeResponse::hanging());
        CorvaneTest::LogLines log;

        QVERIFY_THROWS_EXCEPTION(TimeoutException,
                                 CorvaneTest::wait(DiagnosticHttp::sendAsync(client(200ms), get(cloud, "/slow?x=1"), {})));
        const QStringList entries = log.entries("Azure");
        QCOMPARE(entries.size(), 1);
        static const QRegularExpression shape(
            QStringLiteral("^GET 127\\.0\\.0\\.1/slow after \\d+ ms failed: Corvane::Core::TimeoutException: "));
        QVERIFY2(shape.match(entries.first()).hasMatch(), qPrintable(entries.first()));
    }

    void transportFailureIsLogged()
    {
        // Binding a free local port and then closing it leaves an address where nothing listens,
        // so the connection fails.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const QUrl nobody(QStringLiteral("http://127.0.0.1:%1/gone?api-version=1").arg(probe.serverPort()));
        probe.close();
        CorvaneTest::LogLines log;

        QVERIFY_THROWS_EXCEPTION(HttpRequestException,
                                 CorvaneTest::wait(DiagnosticHttp::sendAsync(client(), HttpRequest("GET", nobody), {})));
        const QStringList entries = log.entries("Azure");
        QCOMPARE(entries.size(), 1);
        QVERIFY2(entries.first().startsWith("GET 127.0.0.1/gone after "), qPrintable(entries.first()));
        QVERIFY2(entries.first().contains(" ms failed: Corvane::Core::Http::HttpRequestException: "),
                 qPrintable(entries.first()));
    }

    void callersCancelIsNotLogged_data()
    {
        QTest::addColumn<bool>("beforeStart");
        QTest::newRow("while waiting") << false;
        QTest::newRow("before the start") << true;
    }
    void callersCancelIsNotLogged()
    {
        QFETCH(bool, beforeStart);
        FakeCloud cloud;
        cloud.script("GET", "/slow", FakeResponse::hanging());
        CorvaneTest::LogLines log;
        std::stop_source stop;
        if (beforeStart)
            stop.request_stop();
        else
            QTimer::singleShot(100ms, [&stop] { stop.request_stop(); });

        // Even with a time-out shorter than the wait: the caller has cancelled.
        QVERIFY_THROWS_EXCEPTION(
            OperationCanceledException,
            CorvaneTest::wait(DiagnosticHttp::sendAsync(client(10s), get(cloud, "/slow"), stop.get_token())));
        // A cancel writes neither a success line nor a failure line.
        QVERIFY(log.entries("Azure").isEmpty());
    }

    void policyLogsEveryAttempt()
    {
        FakeCloud cloud;
        cloud.script("GET", "/secrets", FakeResponse::empty(503));
        cloud.script("GET", "/secrets", FakeResponse::empty(503));
        // The expected order below is 503, 503, 200: the two scripted answers come first, then the
        // route answers.
        cloud.route("GET", "/secrets", [](const FakeRequest &) { return FakeResponse::json(200, {{"value", 1}}); });
        CorvaneTest::LogLines log;

        const HttpResponse response =
            CorvaneTest::wait(sendWithRetriesAsync(client(), get(cloud, "/secrets?api-version=7.4&maxresults=25")));
        QCOMPARE(response.statusCode, 200);

        const QStringList entries = log.entries("Azure");
        // Three lines, one per attempt, because the policy sits inside the retry loop and not
        // around it.
        QCOMPARE(entries.size(), 3);
        static const QRegularExpression shape(QStringLiteral("^GET 127\\.0\\.0\\.1/secrets (\\d+) in \\d+ ms$"));
        const QList<int> expected{503, 503, 200};
        for (int i = 0; i < 3; ++i) {
            const auto found = shape.match(entries[i]);
            QVERIFY2(found.hasMatch(), qPrintable(entries[i]));
            QCOMPARE(found.captured(1).toInt(), expected[i]);
        }
    }

    void policyLogsEveryFailureButACancel_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("logged");
        QTest::newRow("any error") << std::make_exception_ptr(Error("The vault said no."))
                                   << "Corvane::Core::Error: The vault said no.";
        QTest::newRow("time-out") << std::make_exception_ptr(TimeoutException())
                                  << "Corvane::Core::TimeoutException: The request timed out.";
        QTest::newRow("cancel") << std::make_exception_ptr(OperationCanceledException()) << QString();
    }
    void policyLogsEveryFailureButACancel()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, logged);
        CorvaneTest::LogLines log;
        // Port 443 is dropped from the place like any other port, and so is the query.
        const HttpRequest request("DELETE", QUrl("https://kv-one.vault.azure.net:443/secrets/a?api-version=7.4"));

        // The next step fails without touching the network, so only the policy's own handling of a
        // failure is tested.
        DiagnosticHttp::Policy::Next next = [error](HttpRequest, std::stop_token) { return failWith(error); };
        try {
            CorvaneTest::wait(DiagnosticHttp::Policy::processAsync(request, std::move(next)));
            QFAIL("expected the failure to propagate");
        } catch (...) {
            // The very exception object must come out, not a wrapped or rebuilt one.
            QCOMPARE(std::current_exception() == error, true);
        }
        const QStringList entries = log.entries("Azure");
        // An empty expected text marks the cancel row, which must log nothing.
        if (logged.isEmpty()) {
            QVERIFY(entries.isEmpty());
            return;
        }
        QCOMPARE(entries.size(), 1);
        static const QRegularExpression shape(QStringLiteral("^DELETE kv-one\\.vault\\.azure\\.net/secrets/a after \\d+ ms failed: (.*)$"));
        const auto found = shape.match(entries.first());
        QVERIFY2(found.hasMatch(), qPrintable(entries.first()));
        QCOMPARE(found.captured(1), logged);
    }
};

CORVANE_TEST_MAIN(DiagnosticHttpTest)
#include "DiagnosticHttpTest.moc"
