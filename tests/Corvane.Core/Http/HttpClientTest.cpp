#include <Corvane.Core/Error.h>
#include <Corvane.Core/Http/HttpClient.h>
#include <Corvane.Core/Http/HttpRequestException.h>
#include <Corvane.Core/Async/WhenAll.h>
#include <fakes/FakeCloud.h>
#include <support/TestMain.h>

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTimer>

using namespace Corvane::Core;
using namespace Corvane::Core::Http;
using namespace Corvane::Fakes;
using namespace std::chrono_literals;

class HttpClientTest : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_network;

    HttpClient client(std::chrono::milliseconds timeout = HttpClient::defaultTimeout)
    {
        return HttpClient(&m_network, timeout);
    }

    static HttpRequest get(const FakeCloud &cloud, const QString &path)
    {
        QUrl url = cloud.url();
        url.setPath(path);
        return HttpRequest("GET", url);
    }

private Q_SLOTS:
    void initTestCase() { HttpClient::configure(m_network); }

    void statusLineIsReadAsSent_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("sentReason");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("shown");
        QTest::newRow("standard") << 200 << QByteArray("OK") << "OK" << "OK";
        QTest::newRow("own phrase") << 404 << QByteArray("Nothing Here") << "Nothing Here" << "Nothing Here";
        QTest::newRow("no phrase, known status") << 502 << QByteArray() << "" << "Bad Gateway";
        QTest::newRow("no phrase, unknown status") << 599 << QByteArray() << "" << "";
        QTest::newRow("server error with phrase") << 503 << QByteArray("Busy") << "Busy" << "Busy";
    }
    void statusLineIsReadAsSent()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, sentReason);
        QFETCH(QString, reason);
        QFETCH(QString, shown);
        FakeCloud cloud;
        cloud.script("GET", "/answer", FakeResponse::text(status, "<html>body</html>", "text/html").withReason(sentReason));

        const HttpResponse response = CorvaneTest::wait(client().sendAsync(get(cloud, "/answer")));
        QCOMPARE(response.statusCode, status);
        QCOMPARE(response.reasonPhrase, reason);
        QCOMPARE(response.reasonOrStandardPhrase(), shown);
        QCOMPARE(response.body, QByteArray("<html>body</html>"));
        QCOMPARE(response.headers.value("content-type"), std::optional<QByteArray>("text/html"));
    }

    // Qt raises errors of several kinds for these statuses; each is still an answer.
    void everyStatusIsAnAnswer_data()
    {
        QTest::addColumn<int>("status");
        for (int status : {201, 202, 400, 401, 403, 404, 405, 407, 409, 410, 418, 429, 500, 501, 502, 503, 504, 599})
            QTest::addRow("%d", status) << status;
    }
    void everyStatusIsAnAnswer()
    {
        QFETCH(int, status);
        FakeCloud cloud;
        cloud.script("GET", "/answer",
                     FakeResponse::azureError(status, "Code", "Text.")
                         .withHeader("WWW-Authenticate", "Bearer authorization=\"https://login.example/t\""));
        const HttpResponse response = CorvaneTest::wait(client().sendAsync(get(cloud, "/answer")));
        QCOMPARE(response.statusCode, status);
        QCOMPARE(response.body, QByteArray(R"({"error":{"code":"Code","message":"Text."}})"));
    }

    void noContentHasAnEmptyBody()
    {
        FakeCloud cloud;
        cloud.script("DELETE", "/thing", FakeResponse::empty(204));
        HttpRequest request = get(cloud, "/thing");
        request.method = "DELETE";
        const HttpResponse response = CorvaneTest::wait(client().sendAsync(request));
        QCOMPARE(response.statusCode, 204);
        QVERIFY(response.body.isEmpty());
        QVERIFY(response.isSuccess());
    }

    void requestArrivesWhole()
    {
        FakeCloud cloud;
        cloud.script("PUT", "/items/{name}", FakeResponse::empty(200));
        HttpRequest request("PUT", QUrl(cloud.url().toString() + "/items/a%20b?api-version=1&x=%3D"));
        request.setBearerToken("fake-token");
        request.setJsonBody(R"({"b":1,"a":2})");
        CorvaneTest::wait(client().sendAsync(request));

        QCOMPARE(cloud.journal().size(), 1);
        const FakeRequest &seen = cloud.journal().first();
        QCOMPARE(seen.method, QByteArray("PUT"));
        QCOMPARE(seen.path, QString("/items/a%20b"));
        QCOMPARE(seen.params.value("name"), QString("a b"));
        QCOMPARE(seen.queryItem("x"), std::optional<QString>("="));
        QCOMPARE(seen.body, QByteArray(R"({"b":1,"a":2})"));
        QCOMPARE(seen.header("Content-Type"), std::optional<QByteArray>("application/json; charset=utf-8"));
        QCOMPARE(seen.bearerToken(), std::optional<QString>("fake-token"));
        QCOMPARE(seen.port, cloud.port());
    }

    void redirectIsAnswerNotFollowed_data()
    {
        QTest::addColumn<int>("status");
        for (int status : {301, 302, 303, 307, 308})
            QTest::addRow("%d", status) << status;
    }
    void redirectIsAnswerNotFollowed()
    {
        QFETCH(int, status);
        FakeCloud cloud;
        const QUrl elsewhere = cloud.addOrigin("elsewhere");
        cloud.route("*", "/{*any}", [](const FakeRequest &) { return FakeResponse::empty(200); }, "elsewhere");
        cloud.script("GET", "/moved",
                     FakeResponse::empty(status).withHeader("Location", elsewhere.toString().toUtf8() + "/stolen"));
        HttpRequest request = get(cloud, "/moved");
        request.setBearerToken("fake-token");

        const HttpResponse response = CorvaneTest::wait(client().sendAsync(request));
        CorvaneTest::pump(50);
        QCOMPARE(response.statusCode, status);
        QCOMPARE(response.headers.value("Location"), std::optional(elsewhere.toString().toUtf8() + "/stolen"));
        QCOMPARE(cloud.journal().size(), 1);
        QVERIFY(cloud.requests("*", "/{*any}", "elsewhere").isEmpty());
    }

    void timeoutCoversTheWholeAnswer_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::newRow("no answer") << FakeResponse::hanging();
        QTest::newRow("late answer") << FakeResponse::empty(200).withLatency(5s);
        // Bytes keep coming, so a silence-based time-out would never fire.
        QTest::newRow("slow body") << FakeResponse::text(200, QByteArray(200, 'x')).withTrickle(20ms);
    }
    void timeoutCoversTheWholeAnswer()
    {
        QFETCH(FakeResponse, answer);
        FakeCloud cloud;
        cloud.script("GET", "/slow", answer);
        QVERIFY_THROWS_EXCEPTION(TimeoutException, CorvaneTest::wait(client(300ms).sendAsync(get(cloud, "/slow"))));
        QTRY_COMPARE(cloud.inFlight(), 0); // the cloud sees the closed connection a moment later
    }

    void callersCancelIsNotATimeout()
    {
        FakeCloud cloud;
        cloud.script("GET", "/slow", FakeResponse::hanging());
        std::stop_source stop;
        QTimer::singleShot(100ms, [&stop] { stop.request_stop(); });
        QVERIFY_THROWS_EXCEPTION(OperationCanceledException,
                                 CorvaneTest::wait(client(10s).sendAsync(get(cloud, "/slow"), stop.get_token())));
        QTRY_COMPARE(cloud.inFlight(), 0); // the cloud sees the closed connection a moment later
    }

    void canceledBeforeStartSendsNothing()
    {
        FakeCloud cloud;
        std::stop_source stop;
        stop.request_stop();
        QVERIFY_THROWS_EXCEPTION(OperationCanceledException,
                                 CorvaneTest::wait(client().sendAsync(get(cloud, "/x"), stop.get_token())));
        CorvaneTest::pump(50);
        QVERIFY(cloud.journal().isEmpty());
    }

    void transportFailuresAreRequestErrors()
    {
        // A port that was free a moment ago: nobody listens there now.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        HttpRequest refused("GET", QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port)));
        try {
            CorvaneTest::wait(client().sendAsync(refused));
            QFAIL("expected a failure");
        } catch (const HttpRequestException &error) {
            QCOMPARE(error.statusCode(), std::nullopt);
            QVERIFY2(error.message().startsWith("The request to 127.0.0.1 failed: "), qPrintable(error.message()));
        }

        FakeCloud cloud;
        cloud.script("GET", "/cut", FakeResponse::text(200, "half").withHeader("Content-Length", "100").closing());
        QVERIFY_THROWS_EXCEPTION(HttpRequestException, CorvaneTest::wait(client().sendAsync(get(cloud, "/cut"))));
    }

    void scriptedAnswersComeFirstThenTheRoute()
    {
        FakeCloud cloud;
        cloud.route("GET", "/n", [](const FakeRequest &) { return FakeResponse::text(200, "route"); });
        cloud.script("GET", "/n", FakeResponse::text(500, "first"));
        cloud.script("GET", "/n", FakeResponse::text(429, "second"));
        QCOMPARE(CorvaneTest::wait(client().sendAsync(get(cloud, "/n"))).statusCode, 500);
        QCOMPARE(CorvaneTest::wait(client().sendAsync(get(cloud, "/n"))).statusCode, 429);
        QCOMPARE(CorvaneTest::wait(client().sendAsync(get(cloud, "/n"))).body, QByteArray("route"));
        QCOMPARE(CorvaneTest::wait(client().sendAsync(get(cloud, "/other"))).statusCode, 404);
    }

    void concurrentRequestsAreCounted()
    {
        FakeCloud cloud;
        cloud.route("GET", "/wait", [](const FakeRequest &) { return FakeResponse::empty(200).withLatency(200ms); });
        std::vector<QCoro::Task<HttpResponse>> tasks;
        for (int i = 0; i < 3; ++i)
            tasks.push_back(client().sendAsync(get(cloud, "/wait")));
        const auto responses = CorvaneTest::wait(Async::whenAllAsync(std::move(tasks)));
        QCOMPARE(responses.size(), size_t(3));
        QCOMPARE(cloud.peakInFlight(), 3);
        QCOMPARE(cloud.inFlight(), 0);
    }
};


CORVANE_TEST_MAIN(HttpClientTest)
#include "HttpClientTest.moc"
