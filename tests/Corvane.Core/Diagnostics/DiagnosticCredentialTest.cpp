/*
 * Tests the credential wrapper that logs each token request. A stub inner credential answers a set
 * token, throws a set failure, or waits until its stop token fires. The wrapper must hand the
 * result or the very same error on unchanged, and write one line to the diagnostic log. The log is
 * turned on once into a temporary folder, and newEntries returns only the text added since its
 * previous call, so init makes each test start at the current end of the file. A cancellation,
 * whether from the caller or thrown by the inner credential as a subclass, must leave the log
 * untouched.
 */
#include <Corvane.Core/Async/Cancellation.h>
#include <Corvane.Core/Diagnostics/DiagnosticCredential.h>
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/Error.h>
#include <Corvane.Core/Identity/AuthenticationFailedException.h>
#include <support/TestMain.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

using namespace Corvane::Core;
using namespace Corvane::Core::Diagnostics;
using namespace Corvane::Core::Identity;
using namespace std::chrono_literals;

namespace {

// Answers a fixed token or failure, or waits until its caller stops it.
class StubCredential final : public TokenCredential
{
public:
    AccessToken token;
    std::exception_ptr failure;
    bool waitForStop = false;
    // Keeps the last request so a test can check that the wrapper passed it on as given.
    std::optional<TokenRequestContext> seen;

    QCoro::Task<AccessToken> getTokenAsync(TokenRequestContext request, std::stop_token cancel) override
    {
        seen = request;
        if (waitForStop)
            co_await Async::delayAsync(1h, cancel);
        if (failure)
            std::rethrow_exception(failure);
        co_return AccessToken(token); // a copy: QCoro moves from an lvalue
    }
};

// Derives from the cancellation exception, to show that the wrapper recognises a cancellation by
// its kind and not only by its exact type.
class SubclassOfCanceled : public OperationCanceledException
{
};

TokenRequestContext requestFor(QStringList scopes, QString tenant = {})
{
    TokenRequestContext request;
    request.scopes = std::move(scopes);
    request.tenantId = std::move(tenant);
    return request;
}

} // namespace

class DiagnosticCredentialTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_log;
    qint64 m_seen = 0;

    // The log's text written since the last call.
    QString newEntries()
    {
        QFile file(m_log);
        // A log that cannot be opened reads as no new text.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray all = file.readAll();
        // m_seen counts bytes, so the slice is cut from the raw bytes before they are decoded.
        const QByteArray fresh = all.mid(m_seen);
        m_seen = all.size();
        return QString::fromUtf8(fresh);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // turnOn gives the path of the file it opened, or nothing when it could not open one.
        const std::optional<QString> path = DiagnosticLog::turnOn(m_dir.path());
        QVERIFY(path);
        m_log = *path;
    }

    // Skips whatever earlier tests wrote, so each test sees only its own entries.
    void init() { newEntries(); }

    void describesScopesAndTenant_data()
    {
        QTest::addColumn<QStringList>("scopes");
        QTest::addColumn<QString>("tenant");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two scopes and a tenant")
            << QStringList{"https://management.azure.com/.default", "offline_access"} << QStringLiteral("t-1")
            << QStringLiteral("https://management.azure.com/.default offline_access in tenant t-1");
        QTest::newRow("no tenant") << QStringList{"s"} << QString() << QStringLiteral("s in the home tenant");
        // A tenant that is only white space counts as no tenant.
        QTest::newRow("blank tenant") << QStringList{"s"} << QStringLiteral(" \t") << QStringLiteral("s in the home tenant");
    }

    void describesScopesAndTenant()
    {
        QFETCH(QStringList, scopes);
        QFETCH(QString, tenant);
        QFETCH(QString, expected);
        QCOMPARE(DiagnosticCredential::describe(requestFor(scopes, tenant)), expected);
    }

    void logsEachTokenAndHandsItOnUnchanged()
    {
        auto inner = std::make_shared<StubCredential>();
        // An expiry of 17:02:41 at +02:00 is 15:02:41 UTC, which is the time the log line must
        // show.
        inner->token = AccessToken{QStringLiteral("stub-token-text"),
                                   QDateTime(QDate(2030, 1, 2), QTime(17, 2, 41), QTimeZone(2 * 3600))};
        DiagnosticCredential credential(inner, QStringLiteral("az login"));
        const TokenRequestContext request = requestFor({"a", "b"}, QStringLiteral("t-1"));

        const AccessToken token = CorvaneTest::wait(credential.getTokenAsync(request));

        QCOMPARE(token, inner->token);
        QCOMPARE(inner->seen, request);
        const QString entries = newEntries();
        // Anchored at the end of the text, so the entry must be the last line written; it starts
        // at the Z that closes the UTC stamp.
        static const QRegularExpression line(QStringLiteral(
            R"(Z \[Token\] Got a token for a b in tenant t-1 with az login in \d+ ms, good until 15:02:41 UTC\n$)"));
        QVERIFY2(line.match(entries).hasMatch(), qPrintable(entries));
        // The token text itself must never reach the log.
        QVERIFY(!entries.contains(QStringLiteral("stub-token-text")));
    }

    void logsAFailureAndPassesTheSameErrorOn()
    {
        auto inner = std::make_shared<StubCredential>();
        inner->failure = std::make_exception_ptr(
            AuthenticationFailedException(QStringLiteral("The Azure CLI is not logged in.")));
        DiagnosticCredential credential(inner, QStringLiteral("az login"));

        std::exception_ptr caught;
        try {
            CorvaneTest::wait(credential.getTokenAsync(requestFor({"s"})));
        } catch (...) {
            caught = std::current_exception();
        }

        // Equal exception_ptr values refer to the same exception object, so the wrapper rethrew
        // the original error rather than a new one.
        QVERIFY(caught == inner->failure);
        const QString entries = newEntries();
        // The failure line names the exception's fully qualified type before its message.
        QVERIFY2(entries.contains(QStringLiteral(
                     "[Token] A token for s in the home tenant with az login failed: "
                     "Corvane::Core::Identity::AuthenticationFailedException: The Azure CLI is not logged in.")),
                 qPrintable(entries));
    }

    void aCancellationWritesNothing_data()
    {
        QTest::addColumn<bool>("byCaller");
        QTest::addColumn<bool>("subclass");
        QTest::newRow("stopped by the caller") << true << false;
        QTest::newRow("a kind of cancellation from the credential") << false << true;
    }

    void aCancellationWritesNothing()
    {
        QFETCH(bool, byCaller);
        QFETCH(bool, subclass);
        auto inner = std::make_shared<StubCredential>();
        inner->waitForStop = byCaller;
        if (subclass)
            inner->failure = std::make_exception_ptr(SubclassOfCanceled());
        DiagnosticCredential credential(inner, QStringLiteral("the browser sign-in"));
        std::stop_source stop;
        auto task = credential.getTokenAsync(requestFor({"s"}), stop.get_token());
        // The stop is requested before the task is awaited, so the caller row ends through
        // cancellation and not through the hour's delay.
        stop.request_stop();
        QVERIFY_THROWS_EXCEPTION(OperationCanceledException, CorvaneTest::wait(std::move(task)));
        // Nothing at all may be added, neither a success line nor a failure line.
        QCOMPARE(newEntries(), QString());
    }
};

CORVANE_TEST_MAIN(DiagnosticCredentialTest)
#include "DiagnosticCredentialTest.moc"
