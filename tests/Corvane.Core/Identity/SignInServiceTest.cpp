/*
 * Tests for SignInService, which keeps the signed-in account as a JSON record file and builds a
 * credential either for az login or through a factory for browser sign-ins. The fakes stand in for
 * the browser: FakeBrowser records each create call's record and allowBrowser flag, and hands back
 * one shared FakeBrowserCredential. That credential answers a fixed record, or rethrows a set
 * failure, and logs every request it is given. The diagnostic log is turned on once for the whole
 * test object. newSignInEntries reads only the lines added since its last call, so each test sees
 * just its own "SignIn" entries. init gives every slot a new temporary folder and a new fake, so
 * record files and counts never carry over from one slot to the next.
 */
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/Error.h>
#include <Corvane.Core/Identity/AuthenticationFailedException.h>
#include <Corvane.Core/Identity/AzureCliCredential.h>
#include <Corvane.Core/Identity/SecureStoreUnavailableException.h>
#include <Corvane.Core/Identity/SignInRequiredException.h>
#include <Corvane.Core/Identity/SignInService.h>
#include <Corvane.Core/Identity/TokenCachePersistenceException.h>
#include <support/Files.h>
#include <support/TestMain.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Corvane::Core;
using namespace Corvane::Core::Diagnostics;
using namespace Corvane::Core::Identity;

namespace {

using CorvaneTest::contentOf;
using CorvaneTest::writeFile;

// The one scope every browser sign-in must request; signingInRemembersTheAccount checks that the
// request carries only it.
const QString Scope = QStringLiteral("https://management.azure.com/.default");

// Record fields in constructor order: user name, authority, home account id, tenant id and client
// id.
const AuthenticationRecord Alice{QStringLiteral("alice@contoso.com"), QStringLiteral("login.microsoftonline.com"),
                                 QStringLiteral("oid-1.tenant-1"), QStringLiteral("tenant-1"),
                                 QStringLiteral("client-1")};

// The exact bytes the service must write: compact JSON, members in this order, with the version
// member added at the end.
const QByteArray AliceJson = R"({"username":"alice@contoso.com","authority":"login.microsoftonline.com",)"
                             R"("homeAccountId":"oid-1.tenant-1","tenantId":"tenant-1","clientId":"client-1",)"
                             R"("version":"1.0"})";

// Plays the browser sign-in: answers a fixed record or failure, and never opens anything.
class FakeBrowserCredential final : public BrowserCredential
{
public:
    // Tests change this answer's tenantId to see how the sign-in log entry and the account follow
    // it.
    AuthenticationRecord answer = Alice;
    // When set, authenticateAsync rethrows this instead of answering, which stands in for a failed
    // sign-in.
    std::exception_ptr failure;
    // Each sign-in request in order, so tests can count browser sign-ins and check their scopes
    // and tenant.
    QList<TokenRequestContext> asked;

    // The failure is thrown inside the coroutine, so callers see it only when they await the task.
    QCoro::Task<AuthenticationRecord> authenticateAsync(TokenRequestContext request, std::stop_token) override
    {
        asked.append(request);
        if (failure)
            std::rethrow_exception(failure);
        co_return AuthenticationRecord(answer);
    }

    // Throwing here makes any slot that asks for a token fail, which shows that the service itself
    // never asks for one.
    QCoro::Task<AccessToken> getTokenAsync(TokenRequestContext, std::stop_token) override
    {
        throw AuthenticationFailedException(QStringLiteral("Not asked for in these tests."));
        co_return AccessToken();
    }
};

class FakeBrowser final : public IBrowserCredentialFactory
{
public:
    // Every create call returns this same instance, so tests can compare the service's inner
    // credential with it by identity.
    std::shared_ptr<FakeBrowserCredential> credential = std::make_shared<FakeBrowserCredential>();
    // The record passed to each create call; nullopt means no record was remembered yet.
    QList<std::optional<AuthenticationRecord>> records;
    QList<bool> allowed;
    // Counted so that signingOutTwice can check that signing out clears the token cache.
    int cacheClears = 0;

    void clearTokenCache() override { ++cacheClears; }

    std::shared_ptr<BrowserCredential> create(std::optional<AuthenticationRecord> record, bool allowBrowser) override
    {
        records.append(record);
        allowed.append(allowBrowser);
        return credential;
    }
};

// Hidden files are included, so a leftover temporary file from a save is found even if its name
// starts with a dot.
QStringList temporaryFilesIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
}

} // namespace

class SignInServiceTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_logDir;
    QString m_log;
    // Byte offset in the log that has already been read; each call moves it to the end of the
    // file.
    qint64 m_seen = 0;
    // Held by pointer so init can replace it; the replaced directory is removed with its object.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<FakeBrowser> m_browser;

    QString folder() const { return m_dir->filePath(QStringLiteral("Corvane")); }
    QString recordPath() const { return m_dir->filePath(QStringLiteral("Corvane/account.json")); }

    SignInService service(bool allowBrowser = false) const
    {
        // Each call builds a new service, so slots share state between calls only through the
        // record file and the fake.
        return SignInService(recordPath(), allowBrowser, Scope, m_browser);
    }

    // The "SignIn" entries written since the last call, without their time stamps.
    QStringList newSignInEntries()
    {
        QFile file(m_log);
        // If the log cannot be opened there are no entries, not a failure.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray all = file.readAll();
        QStringList entries;
        const QString marker = QStringLiteral(" [SignIn] ");
        // Only bytes after the saved offset are split into lines; each line is kept from just
        // after the marker, which drops the time stamp and anything else before it.
        for (const QString &line : QString::fromUtf8(all.mid(m_seen)).split(u'\n'))
            if (const qsizetype at = line.indexOf(marker); at >= 0)
                entries.append(line.mid(at + marker.size()));
        m_seen = all.size();
        return entries;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const std::optional<QString> path = DiagnosticLog::turnOn(m_logDir.path());
        QVERIFY(path);
        m_log = *path;
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_browser = std::make_shared<FakeBrowser>();
        // Reading once here drops entries from earlier slots, so each slot starts with an empty
        // view of the log.
        newSignInEntries();
    }

    void theCliWayNeedsNoRecord()
    {
        // True picks the az login way: the factory is never called and no record file is written.
        auto credential = CorvaneTest::wait(service().getCredentialAsync(true));
        QCOMPARE(credential->label(), QStringLiteral("az login"));
        const auto cli = std::dynamic_pointer_cast<AzureCliCredential>(credential->inner());
        QVERIFY(cli);
        // The command-line credential is built with a process timeout of sixty seconds.
        QCOMPARE(cli->processTimeout(), std::chrono::milliseconds(std::chrono::seconds(60)));
        QVERIFY(m_browser->records.isEmpty());
        QVERIFY(!QFile::exists(recordPath()));
    }

    void theBrowserWayWithoutRecordNeedsASignIn()
    {
        try {
            CorvaneTest::wait(service().getCredentialAsync(false));
            QFAIL("no failure");
        } catch (const SignInRequiredException &error) {
            QCOMPARE(error.message(), QStringLiteral("Sign in to Corvane first."));
        }
        QVERIFY(m_browser->records.isEmpty());
        // Exactly one log entry explains why a sign-in is needed.
        QCOMPARE(newSignInEntries(), QStringList{"No remembered browser sign-in, so sign in is needed."});
    }

    void theBrowserWayUsesTheRememberedAccount()
    {
        QVERIFY(QDir().mkpath(folder()));
        writeFile(recordPath(), AliceJson);
        // With a record on disk, the credential is built from that record with the browser not
        // allowed.
        auto credential = CorvaneTest::wait(service().getCredentialAsync(false));
        QCOMPARE(credential->label(), QStringLiteral("the browser sign-in"));
        QCOMPARE(credential->inner(), m_browser->credential);
        QCOMPARE(m_browser->records, (QList<std::optional<AuthenticationRecord>>{Alice}));
        QCOMPARE(m_browser->allowed, QList<bool>{false});
        // No request was made, so building a credential does not sign in by itself.
        QVERIFY(m_browser->credential->asked.isEmpty());
    }

    void aBrowserAllowedToOpenSignsInForACredential()
    {
        // Without a record, a service that may open the browser signs in once and then saves the
        // record.
        auto credential = CorvaneTest::wait(service(true).getCredentialAsync(false));
        QCOMPARE(credential->label(), QStringLiteral("the browser sign-in"));
        QCOMPARE(m_browser->credential->asked.size(), 1);
        QCOMPARE(contentOf(recordPath()), AliceJson);
    }

    void withoutABrowserSignInTheBrowserWayFailsClearly()
    {
        QVERIFY(QDir().mkpath(folder()));
        writeFile(recordPath(), AliceJson);
        // Built without a browser factory, the service fails the browser way and sign-in with an
        // error rather than a sign-in request.
        SignInService withoutBrowser(recordPath(), false, Scope);
        try {
            CorvaneTest::wait(withoutBrowser.getCredentialAsync(false));
            QFAIL("no failure");
        } catch (const Error &error) {
            QVERIFY2(error.message().startsWith(QStringLiteral("Signing in with the browser is not available")),
                     qPrintable(error.message()));
        }
        QVERIFY_THROWS_EXCEPTION(Error, CorvaneTest::wait(withoutBrowser.signInAsync()));
        // Both failures leave the remembered record as it was.
        QCOMPARE(contentOf(recordPath()), AliceJson);
    }

    void signingInRemembersTheAccount_data()
    {
        QTest::addColumn<QString>("tenant");
        QTest::addColumn<QString>("entry");
        QTest::newRow("a tenant") << QStringLiteral("tenant-1") << QStringLiteral("Signed in, in tenant tenant-1.");
        // A tenant of only a space is logged as the home tenant, but the account still keeps the
        // tenant exactly as it was given.
        QTest::newRow("a blank tenant") << QStringLiteral(" ") << QStringLiteral("Signed in, in the home tenant.");
    }

    void signingInRemembersTheAccount()
    {
        QFETCH(QString, tenant);
        QFETCH(QString, entry);
        m_browser->credential->answer.tenantId = tenant;
        const SignInAccount account = CorvaneTest::wait(service().signInAsync());

        QCOMPARE(account, (SignInAccount{QStringLiteral("alice@contoso.com"), tenant}));
        // Sign-in builds its credential with no record and makes one request for the single scope,
        // with no tenant pinned.
        QCOMPARE(m_browser->records, (QList<std::optional<AuthenticationRecord>>{std::nullopt}));
        QCOMPARE(m_browser->credential->asked.size(), 1);
        QCOMPARE(m_browser->credential->asked.front().scopes, QStringList{Scope});
        QCOMPARE(m_browser->credential->asked.front().tenantId, QString());
        QCOMPARE(AuthenticationRecord::fromJson(contentOf(recordPath())), m_browser->credential->answer);
        QCOMPARE(newSignInEntries(), (QStringList{"Opening the browser to sign in.", entry}));
        // A new service reads the saved record back as the same account.
        QCOMPARE(CorvaneTest::wait(service().getAccountAsync()), account);
        QVERIFY(temporaryFilesIn(folder()).isEmpty());
    }

    void writesTheRecordCompactInItsOrder()
    {
        CorvaneTest::wait(service().signInAsync());
        QCOMPARE(contentOf(recordPath()), AliceJson);
    }

    void signingInAgainReplacesTheRecord()
    {
        QVERIFY(QDir().mkpath(folder()));
        writeFile(recordPath(), R"({"username":"bob@contoso.com","tenantId":"tenant-2"})");
        CorvaneTest::wait(service().signInAsync());
        // The earlier record of another user is replaced as a whole, and no member of it is kept.
        QCOMPARE(contentOf(recordPath()), AliceJson);
        QVERIFY(temporaryFilesIn(folder()).isEmpty());
    }

    void aSaveThatFailsLeavesNoTemporaryFile()
    {
        // A folder in the record's place cannot be replaced by a file.
        QVERIFY(QDir().mkpath(recordPath() + QStringLiteral("/kept")));
        QVERIFY_THROWS_EXCEPTION(Error, CorvaneTest::wait(service().signInAsync()));
        // Even when the final replace fails, the temporary file written for the save is removed,
        // and the folder in the way keeps its contents.
        QVERIFY(temporaryFilesIn(folder()).isEmpty());
        QVERIFY(QFileInfo(recordPath() + QStringLiteral("/kept")).isDir());
    }

    void anUnreachableTokenCacheMeansTheSecureStore_data()
    {
        QTest::addColumn<int>("depth");
        QTest::newRow("the cache failure inside the sign-in failure") << 1;
        QTest::newRow("two failures deeper") << 3;
    }

    void anUnreachableTokenCacheMeansTheSecureStore()
    {
        QFETCH(int, depth);
        // The cache failure is placed depth levels below the sign-in failure. For example, with
        // depth 3 the loop runs for i = 1 and 2, so two Error layers wrap it before the sign-in
        // failure wraps them all.
        std::exception_ptr failure = std::make_exception_ptr(
            TokenCachePersistenceException(QStringLiteral("The keyring is locked.")));
        for (int i = 1; i < depth; ++i)
            failure = std::make_exception_ptr(Error(QStringLiteral("Wrapped."), failure));
        m_browser->credential->failure = std::make_exception_ptr(
            AuthenticationFailedException(QStringLiteral("Sign-in failed."), failure));
        try {
            CorvaneTest::wait(service().signInAsync());
            QFAIL("no failure");
        } catch (const SecureStoreUnavailableException &error) {
            // The secure store error carries the whole sign-in failure as its inner exception, the
            // same exception object, not only the cache failure found inside it.
            QVERIFY(error.inner() == m_browser->credential->failure);
        }
        QVERIFY(!QFile::exists(recordPath()));
    }

    void otherSignInFailuresPassUnchanged_data()
    {
        QTest::addColumn<bool>("authenticationFailure");
        QTest::newRow("a sign-in failure without a cache failure") << true;
        QTest::newRow("a cache failure not wrapped by the sign-in") << false;
    }

    void otherSignInFailuresPassUnchanged()
    {
        QFETCH(bool, authenticationFailure);
        // Neither failure is a cache failure inside a sign-in failure, so neither one is turned
        // into a secure store error.
        m_browser->credential->failure =
            authenticationFailure
                ? std::make_exception_ptr(AuthenticationFailedException(QStringLiteral("The user closed the browser.")))
                : std::make_exception_ptr(TokenCachePersistenceException(QStringLiteral("The keyring is locked.")));
        std::exception_ptr caught;
        try {
            CorvaneTest::wait(service().signInAsync());
        } catch (...) {
            caught = std::current_exception();
        }
        // Equal exception pointers mean the very same exception object reached the caller.
        QVERIFY(caught == m_browser->credential->failure);
        QVERIFY(!QFile::exists(recordPath()));
    }

    void readsTheRecordFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<std::optional<SignInAccount>>("expected");
        const std::optional<SignInAccount> alice = SignInAccount{"alice@contoso.com", "tenant-1"};
        QTest::newRow("as written") << AliceJson << alice;
        QTest::newRow("any order, other members, no version")
            << QByteArray(R"({"extra":[1],"tenantId":"tenant-1","username":"alice@contoso.com"})") << alice;
        QTest::newRow("a lone brace") << QByteArray("{") << std::optional<SignInAccount>();
        QTest::newRow("empty") << QByteArray() << std::optional<SignInAccount>();
        QTest::newRow("not an object") << QByteArray(R"(["alice"])") << std::optional<SignInAccount>();
        QTest::newRow("a member of another kind") << QByteArray(R"({"username":1})") << std::optional<SignInAccount>();
        // Each row from here on is damaged in its own way, and each one reads as no account rather
        // than as an error.
        QTest::newRow("a number too large to hold") << QByteArray(R"({"a":1e999})") << std::optional<SignInAccount>();
        QTest::newRow("a negative number too large to hold")
            << QByteArray(R"({"username":"alice@contoso.com","n":-1e400})") << std::optional<SignInAccount>();
        QTest::newRow("invalid UTF-8") << QByteArray("{\"username\":\"\xff\"}") << std::optional<SignInAccount>();
        QTest::newRow("cut off inside an escape") << QByteArray("{\"username\":\"\\u00") << std::optional<SignInAccount>();
        QTest::newRow("a lone surrogate escape")
            << QByteArray("{\"username\":\"\\ud800\"}") << std::optional<SignInAccount>();
    }

    void readsTheRecordFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(std::optional<SignInAccount>, expected);
        QVERIFY(QDir().mkpath(folder()));
        writeFile(recordPath(), content);
        QCOMPARE(CorvaneTest::wait(service().getAccountAsync()), expected);
        // A damaged record is left as it is.
        QCOMPARE(contentOf(recordPath()), content);
    }

    void refusesARecordOfAnotherVersion()
    {
        QVERIFY(QDir().mkpath(folder()));
        writeFile(recordPath(), R"({"username":"alice@contoso.com","version":"2.0"})");
        try {
            CorvaneTest::wait(service().getAccountAsync());
            QFAIL("no failure");
        } catch (const Error &error) {
            // The error names the version that was found, in quotes.
            QVERIFY2(error.message().contains(QStringLiteral("\"2.0\"")), qPrintable(error.message()));
        }
        // The browser way reads the record too, so it fails the same way.
        QVERIFY_THROWS_EXCEPTION(Error, CorvaneTest::wait(service().getCredentialAsync(false)));
    }

    void anUnreadableRecordFails()
    {
        // A folder at the record's path cannot be read, and that gives an error rather than no
        // account, unlike damaged content.
        QVERIFY(QDir().mkpath(recordPath()));
        QVERIFY_THROWS_EXCEPTION(Error, CorvaneTest::wait(service().getAccountAsync()));
    }

    void noRecordMeansNoAccount()
    {
        QCOMPARE(CorvaneTest::wait(service().getAccountAsync()), std::nullopt);
    }

    void signingOutTwice()
    {
        CorvaneTest::wait(service().signInAsync());
        // The first sign-out removes the record, reports true and clears the token cache once; the
        // second one finds no record and reports false.
        QVERIFY(service().signOut());
        QCOMPARE(m_browser->cacheClears, 1);
        QVERIFY(!service().signOut());
        QCOMPARE(CorvaneTest::wait(service().getAccountAsync()), std::nullopt);
    }

    void accountText()
    {
        QCOMPARE((SignInAccount{"alice@contoso.com", "tenant-1"}).toString(),
                 QStringLiteral("SignInAccount { UserName = alice@contoso.com, TenantId = tenant-1 }"));
        // Empty fields still print their labels, with nothing after each equals sign.
        QCOMPARE(SignInAccount().toString(), QStringLiteral("SignInAccount { UserName = , TenantId =  }"));
    }
};

CORVANE_TEST_MAIN(SignInServiceTest)
#include "SignInServiceTest.moc"
