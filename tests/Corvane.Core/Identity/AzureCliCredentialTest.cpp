#include <Corvane.Core/Error.h>
#include <Corvane.Core/Identity/AuthenticationFailedException.h>
#include <Corvane.Core/Identity/AzureCliCredential.h>
#include <Corvane.Core/Diagnostics/SecretScrubber.h>
#include <support/TestMain.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <ctime>

using namespace Corvane::Core;
using namespace Corvane::Core::Identity;
using namespace std::chrono_literals;

namespace {

const QString ArmScope = QStringLiteral("https://management.azure.com/.default");

TokenRequestContext requestFor(QString scope, QString tenant = {})
{
    TokenRequestContext request;
    request.scopes = QStringList{std::move(scope)};
    request.tenantId = std::move(tenant);
    return request;
}

// Each run of the fake CLI: its arguments.
QList<QStringList> runsIn(const QString &argsFile)
{
    QFile file(argsFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> runs{{}};
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line == "--end")
            runs.append(QStringList());
        else if (!line.isEmpty())
            runs.last().append(QString::fromUtf8(line));
    }
    runs.removeLast();
    return runs;
}

// Gone, or a zombie nobody reaped: either way no longer running.
bool isRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.mid(close + 2, 1) != "Z";
}

} // namespace

class AzureCliCredentialTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_argsFile;
    QByteArray m_path;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A fixed offset, so that a local expiry read as UTC would show.
        qputenv("TZ", "IST-5:30");
        tzset();
        m_path = qgetenv("PATH");
        qputenv("PATH", QByteArray(CORVANE_TEST_SOURCE_DIR "/fakes/az:") + m_path);
        m_argsFile = m_dir.filePath(QStringLiteral("args.txt"));
    }

    void init()
    {
        QFile::remove(m_argsFile);
        qputenv("FAKE_AZ_ARGS_FILE", m_argsFile.toUtf8());
        qputenv("FAKE_AZ_MODE", "epoch");
        qputenv("FAKE_AZ_TOKEN", "fake-token-1");
        qunsetenv("FAKE_AZ_EXPIRES_ON");
        qunsetenv("FAKE_AZ_EXPIRES_LOCAL");
    }

    void runsTheCliWithTheResourceOfTheScope()
    {
        AzureCliCredential credential;
        const AccessToken token = CorvaneTest::wait(credential.getTokenAsync(requestFor(ArmScope)));
        QCOMPARE(token.token, QStringLiteral("fake-token-1"));
        const QList<QStringList> runs = runsIn(m_argsFile);
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.front(), (QStringList{"account", "get-access-token", "--output", "json", "--resource",
                                            "https://management.azure.com"}));
    }

    void passesTheTenantOn()
    {
        AzureCliCredential credential;
        CorvaneTest::wait(credential.getTokenAsync(requestFor(ArmScope, QStringLiteral("contoso.onmicrosoft.com"))));
        const QList<QStringList> runs = runsIn(m_argsFile);
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.front().mid(6), (QStringList{"--tenant", "contoso.onmicrosoft.com"}));
    }

    void readsTheExpiry_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QByteArray>("epoch");
        QTest::addColumn<QByteArray>("local");
        QTest::addColumn<QDateTime>("expected");
        // "expires_on" wins over "expiresOn" when both are there.
        QTest::newRow("seconds since the epoch")
            << QByteArray("epoch") << QByteArray("2000000000") << QByteArray("2001-01-01 00:00:00.000000")
            << QDateTime::fromSecsSinceEpoch(2000000000, Qt::UTC);
        QTest::newRow("local time of older CLIs")
            << QByteArray("local") << QByteArray() << QByteArray("2033-05-18 03:33:20.123456")
            << QDateTime(QDate(2033, 5, 17), QTime(22, 3, 20, 123), Qt::UTC);
    }

    void readsTheExpiry()
    {
        QFETCH(QByteArray, mode);
        QFETCH(QByteArray, epoch);
        QFETCH(QByteArray, local);
        QFETCH(QDateTime, expected);
        qputenv("FAKE_AZ_MODE", mode);
        qputenv("FAKE_AZ_EXPIRES_ON", epoch);
        qputenv("FAKE_AZ_EXPIRES_LOCAL", local);
        AzureCliCredential credential;
        const AccessToken token = CorvaneTest::wait(credential.getTokenAsync(requestFor(ArmScope)));
        QCOMPARE(token.expiresOn.toUTC(), expected);
    }

    void failsWithASentence_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("said");
        QTest::newRow("not logged in") << QByteArray("notloggedin")
                                       << QStringLiteral("The Azure CLI is not logged in. Run az login, then try again. It said: ")
                                       << QStringLiteral("ERROR: Please run 'az login' to setup account.");
        QTest::newRow("other failure") << QByteArray("failure")
                                       << QStringLiteral("The Azure CLI could not get a token. It said: ")
                                       << QStringLiteral("ERROR: The subscription could not be found.");
        QTest::newRow("failure that quotes a token")
            << QByteArray("leak") << QStringLiteral("The Azure CLI could not get a token. It said: ")
            << QStringLiteral("ERROR: The request with Authorization: Bearer "
                              "eyJ0eXAiOiJKV1Qi.eyJhdWQiOiJ2YXVsdCJ9.c2lnbmF0dXJl was refused.");
        QTest::newRow("output that is not a token") << QByteArray("garbage")
                                                    << QStringLiteral("The Azure CLI answered with something that is not a token.")
                                                    << QString();
    }

    void failsWithASentence()
    {
        QFETCH(QByteArray, mode);
        QFETCH(QString, start);
        QFETCH(QString, said);
        qputenv("FAKE_AZ_MODE", mode);
        AzureCliCredential credential;
        try {
            CorvaneTest::wait(credential.getTokenAsync(requestFor(ArmScope)));
            QFAIL("no failure");
        } catch (const AuthenticationFailedException &error) {
            QVERIFY2(error.message().startsWith(start), qPrintable(error.message()));
            if (!said.isEmpty())
                QVERIFY(error.message().endsWith(Diagnostics::SecretScrubber::scrub(said)));
        }
    }

    void failsWhenTheCliIsMissing()
    {
        qputenv("PATH", m_dir.path().toUtf8());
        AzureCliCredential credential;
        try {
            CorvaneTest::wait(credential.getTokenAsync(requestFor(ArmScope)));
            QFAIL("no failure");
        } catch (const AuthenticationFailedException &error) {
            QVERIFY2(error.message().startsWith(QStringLiteral("The Azure CLI (az) was not found.")),
                     qPrintable(error.message()));
        }
        qputenv("PATH", QByteArray(CORVANE_TEST_SOURCE_DIR "/fakes/az:") + m_path);
    }

    void killsARunPastItsTimeOut()
    {
        qputenv("FAKE_AZ_MODE", "hang");
        const QString pidFile = m_dir.filePath(QStringLiteral("pid.txt"));
        qputenv("FAKE_AZ_PID_FILE", pidFile.toUtf8());
        AzureCliCredential credential(300ms);
        QVERIFY_THROWS_EXCEPTION(TimeoutException,
                                 CorvaneTest::wait(credential.getTokenAsync(requestFor(ArmScope))));
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 child = file.readAll().trimmed().toLongLong();
        QVERIFY(child > 0);
        // The CLI's own children go with it.
        QTRY_VERIFY_WITH_TIMEOUT(!isRunning(child), 10000);
    }

    void killsARunItsCallerCancels()
    {
        qputenv("FAKE_AZ_MODE", "hang");
        const QString pidFile = m_dir.filePath(QStringLiteral("pid-cancel.txt"));
        qputenv("FAKE_AZ_PID_FILE", pidFile.toUtf8());
        AzureCliCredential credential;
        std::stop_source stop;
        QTimer::singleShot(300, [&stop] { stop.request_stop(); });
        QVERIFY_THROWS_EXCEPTION(OperationCanceledException,
                                 CorvaneTest::wait(credential.getTokenAsync(requestFor(ArmScope), stop.get_token())));
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 child = file.readAll().trimmed().toLongLong();
        QTRY_VERIFY_WITH_TIMEOUT(!isRunning(child), 10000);
    }

    void refusesTextThatCouldChangeTheCommand_data()
    {
        QTest::addColumn<QStringList>("scopes");
        QTest::addColumn<QString>("tenant");
        QTest::newRow("option as tenant") << QStringList{ArmScope} << QStringLiteral("--debug");
        QTest::newRow("blank inside tenant") << QStringList{ArmScope} << QStringLiteral("a b");
        QTest::newRow("shell text in tenant") << QStringList{ArmScope} << QStringLiteral("x;rm");
        QTest::newRow("option as scope") << QStringList{QStringLiteral("--query=accessToken")} << QString();
        QTest::newRow("query in scope") << QStringList{QStringLiteral("https://x/?a=b")} << QString();
        QTest::newRow("two scopes") << QStringList{ArmScope, ArmScope} << QString();
        QTest::newRow("no scope") << QStringList{} << QString();
    }

    void refusesTextThatCouldChangeTheCommand()
    {
        QFETCH(QStringList, scopes);
        QFETCH(QString, tenant);
        AzureCliCredential credential;
        TokenRequestContext request;
        request.scopes = scopes;
        request.tenantId = tenant;
        QVERIFY_THROWS_EXCEPTION(AuthenticationFailedException, CorvaneTest::wait(credential.getTokenAsync(request)));
        QVERIFY(runsIn(m_argsFile).isEmpty());
    }

    void keepsATokenUntilFiveMinutesBeforeItExpires_data()
    {
        QTest::addColumn<qint64>("secondsLeft");
        QTest::addColumn<int>("runs");
        QTest::newRow("an hour left") << qint64(3600) << 1;
        QTest::newRow("four minutes left") << qint64(240) << 2;
    }

    void keepsATokenUntilFiveMinutesBeforeItExpires()
    {
        QFETCH(qint64, secondsLeft);
        QFETCH(int, runs);
        qputenv("FAKE_AZ_EXPIRES_ON",
                QByteArray::number(QDateTime::currentSecsSinceEpoch() + secondsLeft));
        AzureCliCredential credential;
        for (int i = 0; i < 3; ++i)
            QCOMPARE(CorvaneTest::wait(credential.getTokenAsync(requestFor(ArmScope))).token, "fake-token-1");
        QCOMPARE(runsIn(m_argsFile).size(), runs == 1 ? 1 : 3);
    }

    void keepsTokensApartByScopeAndTenant()
    {
        AzureCliCredential credential;
        qputenv("FAKE_AZ_TOKEN", "token-home");
        QCOMPARE(CorvaneTest::wait(credential.getTokenAsync(requestFor(ArmScope))).token, "token-home");
        qputenv("FAKE_AZ_TOKEN", "token-tenant");
        QCOMPARE(CorvaneTest::wait(credential.getTokenAsync(requestFor(ArmScope, "t1"))).token, "token-tenant");
        qputenv("FAKE_AZ_TOKEN", "token-other-scope");
        QCOMPARE(CorvaneTest::wait(credential.getTokenAsync(requestFor("https://vault.azure.net/.default"))).token,
                 "token-other-scope");
        QCOMPARE(CorvaneTest::wait(credential.getTokenAsync(requestFor(ArmScope))).token, "token-home");
        QCOMPARE(runsIn(m_argsFile).size(), 3);
    }

    void concurrentRequestsShareOneRun()
    {
        AzureCliCredential credential;
        auto first = credential.getTokenAsync(requestFor(ArmScope));
        auto second = credential.getTokenAsync(requestFor(ArmScope));
        QCOMPARE(CorvaneTest::wait(std::move(first)).token, "fake-token-1");
        QCOMPARE(CorvaneTest::wait(std::move(second)).token, "fake-token-1");
        QCOMPARE(runsIn(m_argsFile).size(), 1);
    }

    void concurrentRequestsShareOneFailure()
    {
        qputenv("FAKE_AZ_MODE", "notloggedin");
        AzureCliCredential credential;
        auto first = credential.getTokenAsync(requestFor(ArmScope));
        auto second = credential.getTokenAsync(requestFor(ArmScope));
        QVERIFY_THROWS_EXCEPTION(AuthenticationFailedException, CorvaneTest::wait(std::move(first)));
        QVERIFY_THROWS_EXCEPTION(AuthenticationFailedException, CorvaneTest::wait(std::move(second)));
        QCOMPARE(runsIn(m_argsFile).size(), 1);
    }

    void aWaitingRequestRunsItselfWhenTheRunningOneIsCanceled()
    {
        AzureCliCredential credential;
        std::stop_source stop;
        auto first = credential.getTokenAsync(requestFor(ArmScope), stop.get_token());
        auto second = credential.getTokenAsync(requestFor(ArmScope));
        stop.request_stop();
        QVERIFY_THROWS_EXCEPTION(OperationCanceledException, CorvaneTest::wait(std::move(first)));
        QCOMPARE(CorvaneTest::wait(std::move(second)).token, "fake-token-1");
    }
};

CORVANE_TEST_MAIN(AzureCliCredentialTest)
#include "AzureCliCredentialTest.moc"
