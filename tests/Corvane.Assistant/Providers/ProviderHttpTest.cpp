#include <Corvane.Assistant/AssistantException.h>
#include <Corvane.Assistant/Providers/ProviderHttp.h>
#include <Corvane.Assistant/Providers/SseReader.h>
#include <Corvane.Core/AzureEndpoints.h>
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/Error.h>
#include <fakes/FakeProviders.h>
#include <support/LogLines.h>
#include <support/TestMain.h>

#include <QNetworkAccessManager>
#include <QTimer>

using namespace Corvane::Assistant;
using namespace Corvane::Assistant::Providers;
using namespace Corvane::Core;
using namespace Corvane::Core::Http;
using namespace Corvane::Fakes;
using namespace std::chrono_literals;
using Vendor = FakeProviders::Vendor;
namespace Json = Corvane::Core::Json;

Q_DECLARE_METATYPE(Vendor)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(QList<AssistantRole>)
Q_DECLARE_METATYPE(QList<QList<AssistantRole>>)

namespace {

const QString Key = QStringLiteral("sk-test-Abc123_secret");

QString nameOf(Vendor vendor)
{
    return vendor == Vendor::OpenAI ? QStringLiteral("OpenAI") : QStringLiteral("Anthropic");
}

// An answer request as the vendor expects it, with the key in the vendor's header.
HttpRequest answerRequest(const FakeProviders &providers, Vendor vendor, const QString &key = Key)
{
    HttpRequest request("POST", QUrl(providers.url(vendor).toString() + FakeProviders::answerPath(vendor)));
    if (vendor == Vendor::OpenAI) {
        request.headers.set("Authorization", "Bearer " + key.toUtf8());
    } else {
        request.headers.set("x-api-key", key.toUtf8());
        request.headers.set("anthropic-version", "2026-10-21");
    }
    request.headers.set("accept", "text/event-stream");
    request.setJsonBody(ProviderHttp::json([](Json::ordered_json &body) {
        body["model"] = "m";
        body["stream"] = true;
        body["messages"] = Json::ordered_json::array({{{"role", "user"}, {"content", "Grüße"}}});
    }));
    return request;
}

HttpResponse send(HttpRequest request, Vendor vendor, std::optional<QString> key = Key, std::stop_token cancel = {})
{
    return CorvaneTest::wait(ProviderHttp::sendAsync(std::move(request), nameOf(vendor), std::move(key), cancel));
}

// The message of the AssistantException that sending fails with; empty when it does not.
QString failureOf(HttpRequest request, Vendor vendor, std::optional<QString> key = Key)
{
    try {
        send(std::move(request), vendor, std::move(key));
    } catch (const AssistantException &error) {
        return error.message();
    }
    return QString();
}

QList<SseEvent> eventsOf(const HttpResponse &response)
{
    return CorvaneTest::wait([](QByteArray body) -> QCoro::Task<QList<SseEvent>> {
        QList<SseEvent> out;
        auto events = SseReader::readAsync(std::move(body));
        QCORO_FOREACH(const SseEvent &event, events) {
            out.append(event);
        }
        co_return out;
    }(response.body));
}

AssistantMessage message(AssistantRole role)
{
    return AssistantMessage{role, QStringLiteral("t"), std::nullopt, std::nullopt, std::nullopt};
}

} // namespace

class ProviderHttpTest : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_network;
    std::unique_ptr<FakeCloud> m_cloud;
    std::unique_ptr<FakeProviders> m_providers;

    void useTimeout(std::chrono::milliseconds timeout) { ProviderHttp::setClient(HttpClient(&m_network, timeout)); }

private Q_SLOTS:
    void initTestCase()
    {
        HttpClient::configure(m_network);
        QVERIFY(Diagnostics::DiagnosticLog::turnOn());
        // Plain http to the loopback test cloud is allowed only with this switch.
        qputenv(AzureEndpoints::testCloudVariable, "http://127.0.0.1:1");
    }

    void init()
    {
        useTimeout(10s);
        m_cloud = std::make_unique<FakeCloud>();
        m_providers = std::make_unique<FakeProviders>(*m_cloud);
    }

    void cleanup()
    {
        m_providers.reset();
        m_cloud.reset();
    }

    void theDefaultClientHasTheTenMinuteDeadline()
    {
        ProviderHttp::setClient(std::nullopt);
        QCOMPARE(ProviderHttp::client().timeout(), std::chrono::milliseconds(600'000));
    }

    void aStreamedAnswerIsSentAndReadBack_data()
    {
        QTest::addColumn<Vendor>("vendor");
        QTest::newRow("Anthropic") << Vendor::Anthropic;
        QTest::newRow("OpenAI") << Vendor::OpenAI;
    }

    void aStreamedAnswerIsSentAndReadBack()
    {
        QFETCH(Vendor, vendor);
        m_providers->setKey(vendor, Key);
        CorvaneTest::LogLines log;
        const HttpRequest request = answerRequest(*m_providers, vendor);
        const HttpResponse response = send(request, vendor);
        QCOMPARE(response.statusCode, 200);

        // The request reached the vendor byte for byte.
        const QList<FakeRequest> received = m_providers->answerRequests(vendor);
        QCOMPARE(received.size(), 1);
        QCOMPARE(received[0].method, QByteArray("POST"));
        QCOMPARE(received[0].body, *request.body);
        QCOMPARE(received[0].header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(received[0].header("accept"), QByteArray("text/event-stream"));

        // The events, in the vendor's shape.
        const QList<SseEvent> events = eventsOf(response);
        QString text;
        for (const SseEvent &event : events) {
            if (event.data == QLatin1String("[DONE]"))
                continue;
            const auto data = Json::parse(event.data.toUtf8());
            if (vendor == Vendor::Anthropic) {
                QCOMPARE(event.name, QString::fromStdString(data["type"].get<std::string>()));
                if (data["type"] == "content_block_delta")
                    text += QString::fromStdString(data["delta"]["text"].get<std::string>());
            } else if (!data["choices"].empty() && data["choices"][0]["delta"].contains("content")) {
                text += QString::fromStdString(data["choices"][0]["delta"]["content"].get<std::string>());
            }
        }
        QCOMPARE(text, QStringLiteral("Hello from the test cloud."));
        if (vendor == Vendor::OpenAI)
            QCOMPARE(events.last().data, QStringLiteral("[DONE]"));
        else
            QCOMPARE(events.last().name, QStringLiteral("message_stop"));

        const QString path = FakeProviders::answerPath(vendor);
        const QStringList entries = log.entries(QStringLiteral("Azure"));
        QCOMPARE(entries.size(), 1);
        QVERIFY2(entries[0].startsWith(QStringLiteral("POST 127.0.0.1") + path + QStringLiteral(" 200 in ")),
                 qPrintable(entries[0]));
        QVERIFY(!entries[0].contains(Key));
    }

    void aFailureStatusBecomesTheSentence_data()
    {
        QTest::addColumn<Vendor>("vendor");
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("expected");

        const QString quoted = QStringLiteral("The key %1 is not valid.").arg(Key);
        QTest::newRow("401, Anthropic's shape")
            << Vendor::Anthropic << FakeProviders::anthropicError(401, QStringLiteral("authentication_error"), quoted)
            << QStringLiteral("Anthropic refused the key: The key *** is not valid. Check it, and save it again.");
        QTest::newRow("401, OpenAI's shape")
            << Vendor::OpenAI << FakeProviders::openAIError(401, quoted, QStringLiteral("invalid_api_key"))
            << QStringLiteral("OpenAI refused the key: The key *** is not valid. Check it, and save it again.");
        QTest::newRow("403")
            << Vendor::Anthropic
            << FakeProviders::anthropicError(403, QStringLiteral("permission_error"),
                                             QStringLiteral("  Not for ") + Key + QStringLiteral(" here.  "))
            << QStringLiteral("Anthropic would not allow this with the key: Not for *** here. Check the key's "
                              "permissions, and save it again if you change them.");
        QTest::newRow("429 whatever its body says")
            << Vendor::OpenAI << FakeProviders::openAIError(429, quoted, QStringLiteral("rate_limit_exceeded"))
            << QStringLiteral("OpenAI is rate limiting this key. Wait a moment and ask again.");
        QTest::newRow("429 without a body") << Vendor::Anthropic << FakeResponse::empty(429)
                                            << QStringLiteral("Anthropic is rate limiting this key. Wait a "
                                                              "moment and ask again.");
        QTest::newRow("500 with an error body")
            << Vendor::OpenAI << FakeProviders::openAIError(500, QStringLiteral("The server had an error."),
                                                            QStringLiteral("server_error"))
            << QStringLiteral("OpenAI said 500: The server had an error.");
        QTest::newRow("500 with a long plain body")
            << Vendor::Anthropic << FakeResponse::text(500, "  " + QByteArray(1000, 'x') + "\n")
            << QStringLiteral("Anthropic said 500: ") + QString(400, QLatin1Char('x')) + QStringLiteral("...");
        QTest::newRow("500 without a body") << Vendor::OpenAI << FakeResponse::empty(500)
                                            << QStringLiteral("OpenAI said 500: ");
        QTest::newRow("500 whose plain body repeats the key")
            << Vendor::OpenAI << FakeResponse::text(500, (Key + QStringLiteral(" and ") + Key).toUtf8())
            << QStringLiteral("OpenAI said 500: *** and ***");
        QTest::newRow("503 whose error is no object keeps the whole body")
            << Vendor::Anthropic << FakeResponse::json(503, {{"error", "overloaded"}})
            << QStringLiteral("Anthropic said 503: {\"error\":\"overloaded\"}");
        QTest::newRow("400 whose message is no string keeps the whole body")
            << Vendor::OpenAI << FakeResponse::json(400, {{"error", {{"message", 5}}}})
            << QStringLiteral("OpenAI said 400: {\"error\":{\"message\":5}}");
        QTest::newRow("a redirect with no address")
            << Vendor::OpenAI << FakeResponse::empty(302) << QStringLiteral("OpenAI said 302: ");
    }

    void aFailureStatusBecomesTheSentence()
    {
        QFETCH(Vendor, vendor);
        QFETCH(FakeResponse, answer);
        QFETCH(QString, expected);
        m_providers->scriptAnswer(vendor, answer);
        const QString message = failureOf(answerRequest(*m_providers, vendor), vendor);
        QCOMPARE(message, expected);
        QVERIFY(!message.contains(Key));
    }

    void theVendorsOwnRefusalIsMasked()
    {
        m_providers->setKey(Vendor::OpenAI, QStringLiteral("the-right-key"));
        QCOMPARE(failureOf(answerRequest(*m_providers, Vendor::OpenAI), Vendor::OpenAI),
                 QStringLiteral("OpenAI refused the key: Incorrect API key provided: ***. You can find your API "
                                "key in your account settings. Check it, and save it again."));
    }

    void aSuccessIsReturnedUntouched()
    {
        const FakeResponse answer = FakeProviders::openAIError(200, Key, QStringLiteral("x"));
        m_providers->scriptAnswer(Vendor::OpenAI, answer);
        const HttpResponse response = send(answerRequest(*m_providers, Vendor::OpenAI), Vendor::OpenAI);
        QCOMPARE(response.statusCode, 200);
        QCOMPARE(response.body, answer.body);
    }

    void errorMessage_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<std::optional<QString>>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("an empty key changes nothing")
            << QStringLiteral("a  b") << std::optional<QString>(QString()) << QStringLiteral("a  b");
        QTest::newRow("no key") << QStringLiteral(" x ") << std::optional<QString>() << QStringLiteral("x");
        QTest::newRow("the key is matched with its case")
            << QStringLiteral("KEY key") << std::optional<QString>(QStringLiteral("key"))
            << QStringLiteral("KEY ***");
        QTest::newRow("exactly 400 characters") << QString(400, QLatin1Char('y')) << std::optional<QString>()
                                                << QString(400, QLatin1Char('y'));
        QTest::newRow("a cut keeps characters whole")
            << QString(399, QLatin1Char('y')) + QStringLiteral("😀z") << std::optional<QString>()
            << QString(399, QLatin1Char('y')) + QStringLiteral("...");
        QTest::newRow("the message of the error object")
            << QStringLiteral("{\"type\":\"error\",\"error\":{\"type\":\"x\",\"message\":\" m \"}}")
            << std::optional<QString>() << QStringLiteral("m");
    }

    void errorMessage()
    {
        QFETCH(QString, body);
        QFETCH(std::optional<QString>, key);
        QFETCH(QString, expected);
        QCOMPARE(ProviderHttp::errorMessage(body, key), expected);
    }

    void anErrorMessageIsScrubbed()
    {
        const QString token = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJlc2lnbmF0dXJl");
        const QString message =
            ProviderHttp::errorMessage(QStringLiteral("Authorization: Bearer ") + token, std::nullopt);
        QVERIFY2(!message.contains(token), qPrintable(message));
    }

    void theDeadlineEndsAStalledStream()
    {
        useTimeout(400ms);
        const QByteArray stream = FakeProviders::anthropicEvents(FakeProviders::anthropicText({"a", "b"})).body;
        FakeResponse stalled = FakeProviders::stream(stream);
        m_providers->scriptAnswer(Vendor::Anthropic, stalled.stallingAfter(stream.size() / 2));
        CorvaneTest::LogLines log;
        QVERIFY_THROWS_EXCEPTION(TimeoutException, send(answerRequest(*m_providers, Vendor::Anthropic),
                                                        Vendor::Anthropic));
        const QStringList entries = log.entries(QStringLiteral("Azure"));
        QCOMPARE(entries.size(), 1);
        QVERIFY2(entries[0].contains(QStringLiteral(" failed: ")), qPrintable(entries[0]));
    }

    void theCallersStopIsNoTimeout()
    {
        m_providers->scriptAnswer(Vendor::OpenAI, FakeResponse::hanging());
        std::stop_source stop;
        QTimer::singleShot(100ms, [&stop] { stop.request_stop(); });
        CorvaneTest::LogLines log;
        QVERIFY_THROWS_EXCEPTION(OperationCanceledException,
                                 send(answerRequest(*m_providers, Vendor::OpenAI), Vendor::OpenAI, Key,
                                      stop.get_token()));
        QCOMPARE(log.entries(QStringLiteral("Azure")), QStringList());
    }

    void aRedirectToAnotherOriginIsNotFollowed_data()
    {
        QTest::addColumn<int>("status");
        for (int status : {301, 302, 303, 307, 308})
            QTest::addRow("%d", status) << status;
    }

    void aRedirectToAnotherOriginIsNotFollowed()
    {
        QFETCH(int, status);
        const QUrl elsewhere = m_cloud->addOrigin(QStringLiteral("elsewhere"));
        m_providers->scriptAnswer(Vendor::Anthropic,
                                  FakeProviders::redirect(QUrl(elsewhere.toString() + "/v1/messages"), status));
        const QString message = failureOf(answerRequest(*m_providers, Vendor::Anthropic), Vendor::Anthropic);
        QCOMPARE(message, QStringLiteral("Anthropic redirected the request to another address (")
                              + elsewhere.toString()
                              + QStringLiteral("). It was not followed, so the key was not sent there; check the "
                                               "endpoint in the assistant settings."));
        QCOMPARE(m_cloud->requests("*", QStringLiteral("/{*rest}"), QStringLiteral("elsewhere")).size(), 0);
    }

    void aRedirectWithinTheOriginIsFollowed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("307 repeats the request") << 307 << QByteArray("POST");
        QTest::newRow("308 repeats the request") << 308 << QByteArray("POST");
        QTest::newRow("303 turns it into a GET") << 303 << QByteArray("GET");
    }

    void aRedirectWithinTheOriginIsFollowed()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, method);
        const QString origin = FakeProviders::anthropicOrigin;
        m_cloud->route("*", QStringLiteral("/moved/v1/messages"),
                       [](const FakeRequest &) { return FakeProviders::stream("data: moved\n\n"); }, origin);
        m_providers->scriptAnswer(Vendor::Anthropic, FakeProviders::redirect(QUrl("/moved/v1/messages"), status));
        const HttpRequest request = answerRequest(*m_providers, Vendor::Anthropic);
        const HttpResponse response = send(request, Vendor::Anthropic);
        QCOMPARE(eventsOf(response), (QList<SseEvent>{SseEvent{std::nullopt, QStringLiteral("moved")}}));
        const QList<FakeRequest> moved = m_cloud->requests("*", QStringLiteral("/moved/v1/messages"), origin);
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved[0].method, method);
        QCOMPARE(moved[0].header("x-api-key"), Key.toUtf8());
        QCOMPARE(moved[0].body, method == "POST" ? *request.body : QByteArray());
    }

    void aRedirectLoopEndsWithTheStatus()
    {
        const QString origin = FakeProviders::anthropicOrigin;
        m_cloud->route("*", QStringLiteral("/loop"),
                       [](const FakeRequest &) { return FakeProviders::redirect(QUrl("/loop"), 307); }, origin);
        m_providers->scriptAnswer(Vendor::Anthropic, FakeProviders::redirect(QUrl("/loop"), 307));
        QCOMPARE(failureOf(answerRequest(*m_providers, Vendor::Anthropic), Vendor::Anthropic),
                 QStringLiteral("Anthropic said 307: "));
        QCOMPARE(m_cloud->requests("*", QStringLiteral("/loop"), origin).size(), ProviderHttp::maxRedirects);
    }

    void plainHttpNeedsTheTestCloud()
    {
        const QByteArray old = qgetenv(AzureEndpoints::testCloudVariable);
        qunsetenv(AzureEndpoints::testCloudVariable);
        const QString message = failureOf(answerRequest(*m_providers, Vendor::OpenAI), Vendor::OpenAI);
        qputenv(AzureEndpoints::testCloudVariable, old);
        QCOMPARE(message, QStringLiteral("The endpoint must start with https://, so the key and your schema never "
                                         "travel in the clear."));
        QCOMPARE(m_cloud->journal().size(), 0);
    }

    void aLineBreakInAHeaderSendsNothing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("extraHeader");
        QTest::addColumn<QString>("expected");
        const QString keyMessage = QStringLiteral("The Anthropic key holds a line break or a NUL character, so it "
                                                  "was not sent. Paste the key again, and save it.");
        const QString headerMessage = QStringLiteral("Anthropic was not asked: a header of the request holds a "
                                                     "line break or a NUL character.");
        QTest::newRow("CR LF in the key") << QStringLiteral("sk-a\r\nX-Evil: 1") << QByteArray() << keyMessage;
        QTest::newRow("LF in the key") << QStringLiteral("sk-a\nb") << QByteArray() << keyMessage;
        QTest::newRow("CR in the key") << QStringLiteral("sk-a\rb") << QByteArray() << keyMessage;
        QTest::newRow("NUL in the key") << QStringLiteral("sk-a") + QChar(u'\0') + QStringLiteral("b")
                                        << QByteArray() << keyMessage;
        QTest::newRow("LF in another header") << Key << QByteArray("a\nb") << headerMessage;
        QTest::newRow("NUL in another header") << Key << QByteArray("a\0b", 3) << headerMessage;
    }

    void aLineBreakInAHeaderSendsNothing()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, extraHeader);
        QFETCH(QString, expected);
        HttpRequest request = answerRequest(*m_providers, Vendor::Anthropic, key);
        if (!extraHeader.isNull())
            request.headers.set("anthropic-beta", extraHeader);
        QCOMPARE(failureOf(request, Vendor::Anthropic, key), expected);
        QCOMPARE(m_cloud->journal().size(), 0);
    }

    void jsonBodies()
    {
        const QByteArray body = ProviderHttp::json([](Json::ordered_json &value) {
            value["z"] = 1;
            value["a"] = ProviderHttp::parsedJson(QStringLiteral(" [1, {\"b\" : true}] "));
            value["e"] = ProviderHttp::parsedJson(QStringLiteral("  "));
            value["n"] = ProviderHttp::parsedJson(QStringLiteral("{not json"));
            value["o"] = ProviderHttp::parsedJson(std::nullopt);
            value["t"] = "é";
        });
        QCOMPARE(body, QByteArray("{\"z\":1,\"a\":[1,{\"b\":true}],\"e\":{},\"n\":{},\"o\":{},\"t\":\"\xC3\xA9\"}"));
    }

    void turns_data()
    {
        using R = AssistantRole;
        QTest::addColumn<QList<AssistantRole>>("roles");
        QTest::addColumn<QList<QList<AssistantRole>>>("expected");
        QTest::newRow("a whole exchange")
            << QList<R>{R::User, R::Assistant, R::Action, R::Action, R::Result, R::Result, R::User}
            << QList<QList<R>>{{R::User}, {R::Assistant}, {R::Action, R::Action}, {R::Result, R::Result}, {R::User}};
        QTest::newRow("action after result") << QList<R>{R::Action, R::Result, R::Action}
                                             << QList<QList<R>>{{R::Action}, {R::Result}, {R::Action}};
        QTest::newRow("users stand alone") << QList<R>{R::User, R::User}
                                           << QList<QList<R>>{{R::User}, {R::User}};
        QTest::newRow("nothing") << QList<R>{} << QList<QList<R>>{};
    }

    void turns()
    {
        QFETCH(QList<AssistantRole>, roles);
        QFETCH(QList<QList<AssistantRole>>, expected);
        QList<AssistantMessage> messages;
        for (AssistantRole role : roles)
            messages.append(message(role));
        QList<QList<AssistantRole>> actual;
        for (const auto &turn : ProviderHttp::turns(messages)) {
            QList<AssistantRole> turnRoles;
            for (const AssistantMessage &one : turn)
                turnRoles.append(one.role);
            actual.append(turnRoles);
        }
        QCOMPARE(actual, expected);
    }
};

CORVANE_TEST_MAIN(ProviderHttpTest)
#include "ProviderHttpTest.moc"
