/*
 * Tests the browser sign-in end to end: SignInService and the credentials made by
 * BrowserCredentialFactory run against FakeAzure's cloud and FakeSignIn's browser, whose user,
 * behaviour and counters each test sets and reads. init() gives every test a fresh cloud, browser
 * and temporary directory, so counts such as browserOpenings() start at zero, while the token item
 * in the secret service is shared by name (CacheName) and only cleared in cleanup(). A "later run"
 * is imitated by building a new service and credential that see only the record file on disk and
 * the kept token, never the earlier objects. keptEntry() reads the kept item the way another
 * client of the secret service would, and anUnreachableSecureStoreKeepsNoRecord reruns this binary
 * as a child process that has no session bus, in which only childWithoutSecureStore does work.
 */
#include <Corvane.Core/Async/WhenAll.h>
#include <Corvane.Core/Error.h>
#include <Corvane.Core/Identity/AuthenticationFailedException.h>
#include <Corvane.Core/Identity/AuthenticationRequiredException.h>
#include <Corvane.Core/Identity/BrowserCredentialFactory.h>
#include <Corvane.Core/Identity/InteractiveBrowserCredential.h>
#include <Corvane.Core/Identity/SecureStoreUnavailableException.h>
#include <Corvane.Core/Identity/SignInRequiredException.h>
#include <Corvane.Core/Identity/SignInService.h>
#include <Corvane.Core/Identity/TenantId.h>
#include <Corvane.Core/Identity/TokenCachePersistenceException.h>
#include <fakes/FakeAzure.h>
#include <fakes/FakeSignIn.h>
#include <support/Files.h>
#include <support/TestMain.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>

// Lets FakeSignIn::Behaviour be a QTest data column, as in anAnswerOfAnotherSignInIsRefused_data;
// without it addColumn and QFETCH on the enum do not compile.
Q_DECLARE_METATYPE(Corvane::Fakes::FakeSignIn::Behaviour)

using namespace Corvane::Core;
using namespace Corvane::Core::Identity;
using namespace Corvane::Fakes;

namespace {

using CorvaneTest::contentOf;

// Each run keeps its token in an item of its own: test processes run side by side
// against one secret service.
const QString CacheName = QStringLiteral("corvane-test-") + QUuid::createUuid().toString(QUuid::Id128);

// The kept token cache item as another client of the secret service sees it.
std::optional<QJsonObject> keptEntry()
{
    // Runs secret-tool lookup with the attribute pairs Application=Corvane and
    // TokenCache=CacheName, so only this run's item can match.
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("Application"),
                                               QStringLiteral("Corvane"), QStringLiteral("TokenCache"), CacheName});
    // A non-zero exit, as when no item matches, gives no entry; tests compare against std::nullopt
    // to prove an item is gone or was never written.
    tool.waitForFinished();
    if (tool.exitCode() != 0)
        return std::nullopt;
    // Output that is not a JSON object gives an empty QJsonObject rather than nullopt, so the
    // tests that need a value also check the fields inside it.
    return QJsonDocument::fromJson(tool.readAllStandardOutput()).object();
}

// A tenant where the test user is a guest, and the object id the user has there.
const QString GuestTenant = QStringLiteral("99999999-8888-7777-6666-000000000000");
// Kept apart from the home ids of the default FakeSignIn::User, so a record carrying the guest ids
// would fail the comparison with homeRecordOf.
const QString GuestObjectId = QStringLiteral("99999999-0000-0000-0000-0000000000aa");

// The default user with one guest membership added; its home name and ids stay as they are.
FakeSignIn::User guestUser()
{
    FakeSignIn::User user;
    user.guestObjectIds[GuestTenant] = GuestObjectId;
    return user;
}

// The record of the user's home account, wherever the user signed in.
AuthenticationRecord homeRecordOf(const FakeSignIn::User &user)
{
    // The account id joins the home object id and home tenant as "objectId.tenantId", and the
    // client is always the factory's default one, whatever tenant the sign-in happened at.
    return AuthenticationRecord{user.userName, QStringLiteral("127.0.0.1"), user.objectId + u'.' + user.tenantId,
                                user.tenantId, BrowserCredentialFactory::defaultClientId()};
}

// True when something on the loopback address accepts the connection within five seconds; the
// tests use its negation to show the listener has given up its port.
bool isListening(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(5000);
}

QString queryItem(const QUrl &url, const QString &name)
{
    // FullyDecoded returns redirect_uri as a plain URL that QUrl can parse, and returns state and
    // code_challenge exactly as the listener must see them.
    return QUrlQuery(url).queryItemValue(name, QUrl::FullyDecoded);
}

// The failure of the task when it is of the type; none when the task succeeds.
template<typename Exception>
std::optional<Exception> failureOf(QCoro::Task<void> task)
{
    // Only Exception is caught; any other exception leaves this function and fails the test, and a
    // task that succeeds yields nullopt.
    try {
        CorvaneTest::wait(std::move(task));
    } catch (const Exception &error) {
        // The caught exception is returned by value, so the caller can read message() and inner()
        // after the task is gone.
        return error;
    }
    return std::nullopt;
}

// What a request to the listener got back.
struct Reply
{
    // Stays 0 when the reply carried no HTTP status, which the tests would report as a mismatch
    // with 400.
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

// Drops the SignInAccount so the sign-in fits failureOf, which takes a Task<void>; the stop token
// defaults to one that never stops.
QCoro::Task<void> signIn(SignInService service, std::stop_token cancel = {})
{
    co_await service.signInAsync(cancel);
}

// Drops the credential; signingOutForgetsTheAccountAndItsToken only needs the exception that
// asking for one throws.
QCoro::Task<void> credentialOf(SignInService service)
{
    co_await service.getCredentialAsync(false);
}

// Takes the request by value, so the coroutine owns it for as long as the token call runs.
QCoro::Task<void> token(std::shared_ptr<TokenCredential> credential, TokenRequestContext request)
{
    co_await credential->getTokenAsync(request);
}

} // namespace

// Each private slot is a test, run between init() and cleanup(); the slots ending in _data supply
// rows for the test of the same name.
class InteractiveBrowserCredentialTest : public QObject
{
    Q_OBJECT

private:
    // Holds the cloud, its HTTP client and its endpoints; m_signIn is built on m_azure->cloud, so
    // init() must create this first.
    std::unique_ptr<FakeAzure> m_azure;
    std::unique_ptr<FakeSignIn> m_signIn;
    // Deleting the QTemporaryDir removes the record file with it, so no record survives into the
    // next test.
    std::unique_ptr<QTemporaryDir> m_dir;

    // The Corvane subdirectory does not exist until a sign-in writes the record, which is why a
    // test that writes the record itself calls mkpath first.
    QString recordPath() const { return m_dir->filePath(QStringLiteral("Corvane/account.json")); }
    QString scope() const { return m_azure->endpoints().resourceManagerScope; }

    std::shared_ptr<BrowserCredentialFactory> factory() const
    {
        // Every credential this factory makes keeps its token under CacheName, which is how a
        // later service finds the token of an earlier sign-in.
        return std::make_shared<BrowserCredentialFactory>(m_azure->http(), m_azure->endpoints(), m_signIn->browser(),
                                                          CacheName);
    }
    // A new service each time, as each run of the application makes one.
    SignInService service(std::shared_ptr<BrowserCredentialFactory> browser = {}) const
    {
        // A browser factory passed in replaces the usual one; strayRequestsDoNotEndTheSignIn and
        // aUserWhoNeverComesBackTimesOut use this to change how the browser is opened or how long
        // the wait lasts.
        return SignInService(recordPath(), false, scope(), browser ? browser : factory());
    }
    std::shared_ptr<TokenCredential> credential() const
    {
        // The credential a later run would get, built only from the record file and the kept
        // token.
        return CorvaneTest::wait(service().getCredentialAsync(false));
    }
    AccessToken tokenFor(const std::shared_ptr<TokenCredential> &credential, const QString &tenant) const
    {
        // An empty tenant asks for the default one, which the tests show to be the home tenant of
        // the signed-in account.
        return CorvaneTest::wait(credential->getTokenAsync(TokenRequestContext{{scope()}, tenant}));
    }

private Q_SLOTS:
    void init()
    {
        // Fresh for each test, so the journal and counters in the cloud and browser hold only this
        // test's requests.
        m_azure = std::make_unique<FakeAzure>();
        m_signIn = std::make_unique<FakeSignIn>(m_azure->cloud, BrowserCredentialFactory::defaultClientId());
        m_dir = std::make_unique<QTemporaryDir>();
        // Without a usable temporary directory, recordPath() would point to no usable place, so
        // the test stops here.
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        // The child process runs with a dead session bus, so only the parent clears the shared
        // item; the parent clears it after the child exits.
        if (qEnvironmentVariableIsEmpty("CORVANE_TEST_CHILD"))
            PersistentTokenCache(CacheName).clear();
    }

    // The record file keeps who signed in and where, while the refresh token goes only to the
    // secret service, and the two are tied by homeAccountId.
    void signingInRemembersTheAccountAndKeepsTheRefreshToken()
    {
        const SignInAccount account = CorvaneTest::wait(service().signInAsync());
        const FakeSignIn::User user;
        QCOMPARE(account, (SignInAccount{user.userName, user.tenantId}));

        const std::optional<AuthenticationRecord> record = AuthenticationRecord::fromJson(contentOf(recordPath()));
        QVERIFY(record);
        QCOMPARE(*record, (AuthenticationRecord{user.userName, QStringLiteral("127.0.0.1"),
                                                user.objectId + u'.' + user.tenantId, user.tenantId,
                                                BrowserCredentialFactory::defaultClientId()}));
        const std::optional<QJsonObject> kept = keptEntry();
        QVERIFY(kept);
        QCOMPARE(kept->value(QStringLiteral("homeAccountId")).toString(), record->homeAccountId);
        QVERIFY(kept->value(QStringLiteral("refreshToken")).toString().startsWith(QStringLiteral("refresh-")));
        // No kept refresh token may be in the record file: every refresh token starts with
        // "refresh-", so none may appear among its bytes.
        QVERIFY(!contentOf(recordPath()).contains("refresh-"));

        // What the browser was sent to: a code with PKCE for the Resource Manager
        // scope and a refresh token, back to the loopback listener.
        const QUrl opened = m_signIn->lastOpened();
        // No tenant was named, so the request goes to the organizations authority.
        QCOMPARE(opened.path(), QStringLiteral("/organizations/oauth2/v2.0/authorize"));
        QCOMPARE(queryItem(opened, QStringLiteral("client_id")), BrowserCredentialFactory::defaultClientId());
        QCOMPARE(queryItem(opened, QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
        QCOMPARE(queryItem(opened, QStringLiteral("scope")), scope() + QStringLiteral(" offline_access openid profile"));
        // A state of at least 22 characters is required here, so that the state cannot easily be
        // guessed by another page.
        QVERIFY(queryItem(opened, QStringLiteral("state")).size() >= 22);
        const QUrl redirect(queryItem(opened, QStringLiteral("redirect_uri")));
        // RemovePort leaves the random port out, so this checks that the redirect goes over plain
        // http to the host localhost.
        QCOMPARE(redirect.adjusted(QUrl::RemovePort), QUrl(QStringLiteral("http://localhost")));
        // One redemption shows that the code came back through the listener and was used once.
        QCOMPARE(m_signIn->codeRedemptions(), 1);

        // The browser's icon request was turned away, its page says how it ended,
        // and the listener took its one answer and stopped.
        QCOMPARE(m_signIn->faviconStatus(), std::optional<int>(404));
        QTRY_VERIFY(m_signIn->page());
        QCOMPARE(m_signIn->page()->status, 200);
        QVERIFY(m_signIn->page()->html.contains(QStringLiteral("Sign-in finished")));
        // The listener closes after its one answer, so the redirect port no longer accepts
        // connections.
        QVERIFY(!isListening(quint16(redirect.port())));
    }

    // Two sign-ins in a row must differ in both state and PKCE challenge; reusing either would let
    // the answer of one sign-in pass for another.
    void eachSignInHasItsOwnStateAndVerifier()
    {
        CorvaneTest::wait(service().signInAsync());
        const QUrl first = m_signIn->lastOpened();
        CorvaneTest::wait(service().signInAsync());
        const QUrl second = m_signIn->lastOpened();
        for (const QString &name : {QStringLiteral("state"), QStringLiteral("code_challenge")})
            QVERIFY(queryItem(first, name) != queryItem(second, name));
    }

    void laterRunsGetTokensSilentlyForAnyTenant()
    {
        CorvaneTest::wait(service().signInAsync());
        const QString home = FakeSignIn::User().tenantId;
        const QString other = QStringLiteral("fabrikam.onmicrosoft.com");

        // A new run: a new service and credential, only the record and the kept token.
        const std::shared_ptr<TokenCredential> later = credential();
        std::vector<QCoro::Task<AccessToken>> requests;
        // Four requests at once: another tenant, no tenant (home), the other tenant again while
        // its first refresh is still running, and home named outright.
        for (const QString &tenant : {other, QString(), other, home})
            requests.push_back(later->getTokenAsync(TokenRequestContext{{scope()}, tenant}));
        const std::vector<AccessToken> tokens = CorvaneTest::wait(Async::whenAllAsync(std::move(requests)));

        QVERIFY(tokens[0].token.startsWith(QStringLiteral("access-") + other));
        QVERIFY(tokens[1].token.startsWith(QStringLiteral("access-") + home));
        QCOMPARE(tokens[2], tokens[0]); // asked while the first refresh ran: shared
        QCOMPARE(tokens[3], tokens[1]); // the home tenant, named or not
        // The token must still have well over 3000 seconds to run when it is handed out.
        QVERIFY(tokens[0].expiresOn > QDateTime::currentDateTimeUtc().addSecs(3000));
        QStringList refreshed = m_signIn->refreshes(); // one for each tenant, in no fixed order
        refreshed.sort();
        // Two refreshes cover four requests: the repeat shares the running refresh, and "no
        // tenant" and the home tenant are one cache entry.
        QCOMPARE(refreshed, (QStringList{home, other}));

        QCOMPARE(tokenFor(later, other), tokens[0]); // kept until shortly before it expires
        QCOMPARE(m_signIn->refreshes().size(), 2);
        // Getting tokens for either tenant in a later run never opens the browser.
        QCOMPARE(m_signIn->browserOpenings(), 1);
    }

    void aGuestSignInKeepsTheHomeAccount_data()
    {
        QTest::addColumn<QString>("tenant");
        QTest::addColumn<bool>("namesHomeAccount");
        QTest::newRow("at home") << QString() << true;
        QTest::newRow("at a tenant where the user is a guest") << GuestTenant << true;
        // This row shows that the home account is found even when the sign-in answer does not name
        // it (no client_info comes back).
        QTest::newRow("at home, on a platform that names no home account") << QString() << false;
    }

    void aGuestSignInKeepsTheHomeAccount()
    {
        QFETCH(QString, tenant);
        QFETCH(bool, namesHomeAccount);
        const FakeSignIn::User user = guestUser();
        m_signIn->setUser(user);
        m_signIn->setSendsClientInfo(namesHomeAccount);

        // The credential is taken straight from the factory with no record, so authenticateAsync
        // returns the record but writes no file; the test writes it below.
        const std::shared_ptr<BrowserCredential> signingIn = factory()->create(std::nullopt, false);
        const AuthenticationRecord record =
            CorvaneTest::wait(signingIn->authenticateAsync(TokenRequestContext{{scope()}, tenant}));
        QCOMPARE(record, homeRecordOf(user));
        // client_info=1 is sent on every row, including the one where the platform then sends none
        // back.
        QCOMPARE(queryItem(m_signIn->lastOpened(), QStringLiteral("client_info")), QStringLiteral("1"));
        const std::optional<QJsonObject> kept = keptEntry();
        QVERIFY(kept);
        QCOMPARE(kept->value(QStringLiteral("homeAccountId")).toString(), record.homeAccountId);

        // A token without a tenant is the home tenant's, now and in a later run that
        // remembers the record.
        QVERIFY(tokenFor(signingIn, {}).token.startsWith(QStringLiteral("access-") + user.tenantId));
        // Writing the record by hand turns the next credential() into a later run that remembers
        // this account.
        QVERIFY(QDir().mkpath(QFileInfo(recordPath()).path()));
        CorvaneTest::writeFile(recordPath(), record.toJson());
        const std::shared_ptr<TokenCredential> later = credential();
        QVERIFY(tokenFor(later, {}).token.startsWith(QStringLiteral("access-") + user.tenantId));
        QVERIFY(tokenFor(later, GuestTenant).token.startsWith(QStringLiteral("access-") + GuestTenant));
        // One home refresh for signingIn, a second for the new credential, which holds no token in
        // memory, then one for the guest tenant.
        QCOMPARE(m_signIn->refreshes(), (QStringList{user.tenantId, user.tenantId, GuestTenant}));
        QCOMPARE(m_signIn->browserOpenings(), 1);
    }

    void aForcedSignInAtAGuestTenantKeepsTheAccount_data()
    {
        QTest::addColumn<bool>("namesHomeAccount");
        QTest::newRow("the platform names the home account") << true;
        QTest::newRow("the platform names none: the same user name tells") << false;
    }

    void aForcedSignInAtAGuestTenantKeepsTheAccount()
    {
        QFETCH(bool, namesHomeAccount);
        const FakeSignIn::User user = guestUser();
        m_signIn->setUser(user);
        m_signIn->setSendsClientInfo(namesHomeAccount);
        CorvaneTest::wait(service().signInAsync());
        const std::optional<AuthenticationRecord> remembered = AuthenticationRecord::fromJson(contentOf(recordPath()));
        // The sign-in through the service stores the home record even for a user who also belongs
        // to a guest tenant.
        QCOMPARE(remembered, std::optional(homeRecordOf(user)));

        // The kept token has expired; a credential that may open the browser signs
        // in again where the token is asked for, and hands out the token that came
        // with the code.
        m_signIn->revokeRefreshTokens();
        // Once the platform refuses the kept refresh token, a credential made with true opens the
        // browser at the tenant the token is asked for, here the guest tenant.
        const std::shared_ptr<BrowserCredential> forced = factory()->create(remembered, true);
        QVERIFY(tokenFor(forced, GuestTenant).token.startsWith(QStringLiteral("access-") + GuestTenant));
        QCOMPARE(m_signIn->browserOpenings(), 2);
        // The authorize path names the guest tenant, not organizations, because the token was
        // asked for there.
        QCOMPARE(m_signIn->lastOpened().path(), QStringLiteral("/") + GuestTenant + QStringLiteral("/oauth2/v2.0/authorize"));
        QCOMPARE(m_signIn->codeRedemptions(), 2);
        QCOMPARE(m_signIn->refreshes(), QStringList{GuestTenant}); // only the refused one
        const std::optional<QJsonObject> kept = keptEntry();
        QVERIFY(kept);
        // The token from the new code is kept under the account already remembered, not under a
        // new one.
        QCOMPARE(kept->value(QStringLiteral("homeAccountId")).toString(), remembered->homeAccountId);
        QVERIFY(tokenFor(forced, {}).token.startsWith(QStringLiteral("access-") + user.tenantId));

        // The next run takes the kept token silently.
        const std::shared_ptr<TokenCredential> later = credential();
        QVERIFY(tokenFor(later, {}).token.startsWith(QStringLiteral("access-") + user.tenantId));
        QVERIFY(tokenFor(later, GuestTenant).token.startsWith(QStringLiteral("access-") + GuestTenant));
        QCOMPARE(m_signIn->browserOpenings(), 2);
        // The forced sign-in leaves the record file exactly as the first sign-in wrote it.
        QCOMPARE(AuthenticationRecord::fromJson(contentOf(recordPath())), remembered);
    }

    void anotherAccountInAForcedSignInIsRefused()
    {
        CorvaneTest::wait(service().signInAsync());
        const std::optional<AuthenticationRecord> remembered = AuthenticationRecord::fromJson(contentOf(recordPath()));
        QVERIFY(remembered);
        const std::optional<QJsonObject> before = keptEntry();
        m_signIn->revokeRefreshTokens();
        // A different user with a different name and ids now answers in the browser.
        m_signIn->setUser(FakeSignIn::User{QStringLiteral("bob@fabrikam.com"),
                                           QStringLiteral("22222222-3333-4444-5555-666666666666"),
                                           QStringLiteral("bbbbbbbb-cccc-dddd-eeee-ffffffffffff"),
                                           {}});

        const std::shared_ptr<BrowserCredential> forced = factory()->create(remembered, true);
        // The refusal compares the account that came back with the remembered one, so nothing is
        // kept for bob.
        const auto error = failureOf<AuthenticationFailedException>(token(forced, {{scope()}, GuestTenant}));
        QVERIFY(error);
        QCOMPARE(error->message(),
                 QStringLiteral("You signed in as bob@fabrikam.com, but Corvane is signed in as alice@contoso.com. "
                                "Sign in as alice@contoso.com, or sign out of Corvane and sign in again to change "
                                "accounts."));
        // Neither the kept token nor the record changes, and the browser's page reports the
        // failure with status 400.
        QCOMPARE(keptEntry(), before);
        QCOMPARE(AuthenticationRecord::fromJson(contentOf(recordPath())), remembered);
        QTRY_VERIFY(m_signIn->page());
        QCOMPARE(m_signIn->page()->status, 400);
    }

    void aTokenThatNeedsTheUserFailsWithoutABrowser_data()
    {
        QTest::addColumn<bool>("revoked");
        QTest::newRow("the sign-in service no longer takes the kept token") << true;
        QTest::newRow("no token kept") << false;
    }

    void aTokenThatNeedsTheUserFailsWithoutABrowser()
    {
        QFETCH(bool, revoked);
        CorvaneTest::wait(service().signInAsync());
        // Two ways the kept token can become useless: the platform refuses it, or it is no longer
        // in the secret service.
        if (revoked)
            m_signIn->revokeRefreshTokens();
        else
            PersistentTokenCache(CacheName).clear();

        // The later credential() may not open the browser, so it fails with
        // AuthenticationRequiredException instead of signing in.
        const auto error = failureOf<AuthenticationRequiredException>(token(credential(), {{scope()}, {}}));
        QVERIFY(error);
        QVERIFY(error->message().startsWith(QStringLiteral("Sign in to Corvane again")));
        // The platform's AADSTS refusal code reaches the message only when the platform refused
        // the token; a missing token has no such code to report.
        QCOMPARE(error->message().contains(QStringLiteral("AADSTS70000")), revoked);
        // The only browser opening is the sign-in at the start of the test.
        QCOMPARE(m_signIn->browserOpenings(), 1);
    }

    void aCredentialAllowedToOpenTheBrowserSignsInForAToken()
    {
        const std::shared_ptr<BrowserCredential> credential = factory()->create(std::nullopt, true);
        const QString tenant = QStringLiteral("fabrikam.onmicrosoft.com");
        QVERIFY(tokenFor(credential, tenant).token.startsWith(QStringLiteral("access-") + tenant));
        QCOMPARE(m_signIn->browserOpenings(), 1);
        QCOMPARE(m_signIn->lastOpened().path(), QStringLiteral("/fabrikam.onmicrosoft.com/oauth2/v2.0/authorize"));
        QVERIFY(keptEntry());
        QVERIFY(!QFile::exists(recordPath())); // remembering the account is the sign-in service's work
    }

    void anEditedRecordCannotSendTheTokenElsewhere_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("works");
        const FakeSignIn::User user;
        const QByteArray account = (user.objectId + u'.' + user.tenantId).toUtf8();
        // The authority and client are edited but the account and tenant are valid: the token is
        // still fetched from the configured cloud with the default client id, in one request.
        QTest::newRow("another authority and client")
            << QByteArray(R"({"username":"alice@contoso.com","authority":"evil.example","homeAccountId":")" + account
                          + R"(","tenantId":")" + user.tenantId.toUtf8() + R"(","clientId":"someone-else"})")
            << true;
        // A tenant that contains a path is refused before any request goes out, so the journal
        // stays empty.
        QTest::newRow("a tenant that is a path")
            << QByteArray(R"({"username":"a","authority":"x","homeAccountId":")" + account
                          + R"(","tenantId":"../../evil.example/x","clientId":"x"})")
            << false;
    }

    void anEditedRecordCannotSendTheTokenElsewhere()
    {
        QFETCH(QByteArray, record);
        QFETCH(bool, works);
        CorvaneTest::wait(service().signInAsync());
        QFile file(recordPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(record);
        file.close();
        // Clears the sign-in's own requests, so the journal counts only what the later credential
        // sends.
        m_azure->cloud.clearJournal();

        const std::shared_ptr<TokenCredential> later = credential();
        if (works) {
            QVERIFY(tokenFor(later, {}).token.startsWith(QStringLiteral("access-")));
            const QList<FakeRequest> sent = m_azure->cloud.journal();
            QCOMPARE(sent.size(), 1);
            QVERIFY(sent.front().body.contains(QByteArray("client_id=" + BrowserCredentialFactory::defaultClientId().toUtf8())));
        } else {
            const auto error = failureOf<AuthenticationFailedException>(token(later, {{scope()}, {}}));
            QVERIFY(error);
            QVERIFY(error->message().contains(QStringLiteral("is not valid")));
            QVERIFY(m_azure->cloud.journal().isEmpty());
        }
    }

    // Valid rows are a GUID, a domain name and the word organizations; each invalid row holds
    // something that could change the authority URL, such as a slash, a query, a percent escape or
    // an at sign, or a malformed label.
    void tenantIds_data()
    {
        QTest::addColumn<QString>("tenant");
        QTest::addColumn<bool>("valid");
        QTest::newRow("guid") << "72f988bf-86f1-41af-91ab-2d7cd011db47" << true;
        QTest::newRow("domain") << "contoso.onmicrosoft.com" << true;
        QTest::newRow("organizations") << "organizations" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("slash") << "contoso/x" << false;
        QTest::newRow("dots only") << ".." << false;
        QTest::newRow("empty label") << "contoso..com" << false;
        QTest::newRow("leading hyphen") << "-contoso" << false;
        QTest::newRow("blank") << "contoso com" << false;
        QTest::newRow("query") << "contoso?x=1" << false;
        QTest::newRow("fragment") << "contoso#" << false;
        QTest::newRow("percent") << "%2e%2e" << false;
        QTest::newRow("at") << "user@evil.example" << false;
        QTest::newRow("not ascii") << "contosö.com" << false;
    }

    void tenantIds()
    {
        QFETCH(QString, tenant);
        QFETCH(bool, valid);
        QCOMPARE(TenantId::isValid(tenant), valid);
    }

    void anAnswerOfAnotherSignInIsRefused_data()
    {
        QTest::addColumn<FakeSignIn::Behaviour>("behaviour");
        QTest::newRow("another state") << FakeSignIn::Behaviour::ChangeState;
        QTest::newRow("no state") << FakeSignIn::Behaviour::DropState;
    }

    // FakeSignIn comes back with a changed or missing state; the listener must turn that answer
    // away and keep waiting for its own.
    void anAnswerOfAnotherSignInIsRefused()
    {
        QFETCH(FakeSignIn::Behaviour, behaviour);
        m_signIn->setBehaviour(behaviour);
        // The browser is told, and the sign-in goes on waiting for its own answer
        // until the user gives up.
        std::stop_source stop;
        // Polls every 10 ms and cancels only once the browser has its page, so the 400 answer is
        // known to be sent before the sign-in is cancelled.
        QTimer giveUp;
        connect(&giveUp, &QTimer::timeout, this, [this, &stop] {
            if (m_signIn->page())
                stop.request_stop();
        });
        giveUp.start(10);
        QVERIFY(failureOf<OperationCanceledException>(signIn(service(), stop.get_token())));
        // No code was redeemed and nothing was stored, in either the record file or the secret
        // service.
        QCOMPARE(m_signIn->codeRedemptions(), 0);
        QVERIFY(!QFile::exists(recordPath()));
        QCOMPARE(keptEntry(), std::nullopt);
        QCOMPARE(m_signIn->page()->status, 400);
        QVERIFY(m_signIn->page()->html.contains(QStringLiteral("does not belong to the sign-in Corvane started")));
    }

    void strayRequestsDoNotEndTheSignIn()
    {
        // Other programs on this computer (or web pages probing local ports) reach
        // the listener before the browser comes back.
        std::vector<Reply> strays;
        QNetworkAccessManager network;
        // Requests to the listener must go straight to the loopback address and not through a
        // proxy that may be set for the system.
        network.setProxy(QNetworkProxy::NoProxy);
        const std::function<void(QUrl)> browser = m_signIn->browser();
        // Takes the place of the browser: before handing the address on, it sends five requests
        // that do not carry this sign-in's full state.
        const auto strayFirst = [&](QUrl address) {
            const QUrl redirect(queryItem(address, QStringLiteral("redirect_uri")));
            const QString state = queryItem(address, QStringLiteral("state"));
            // In order: no state, another sign-in's state, the state missing its last character,
            // the state plus one character, and an empty state.
            const QStringList queries{
                QStringLiteral("code=stray-code"),
                QStringLiteral("code=stray-code&state=state-of-another-sign-in"),
                QStringLiteral("error=access_denied&state=") + state.chopped(1),
                QStringLiteral("code=stray-code&state=") + state + u'x',
                QStringLiteral("code=stray-code&state="),
            };
            // Counts the replies still to come; the last one to finish passes the address to the
            // real browser, so the true answer arrives only after every stray has been answered.
            auto pending = std::make_shared<qsizetype>(queries.size());
            strays.resize(queries.size());
            for (qsizetype i = 0; i < queries.size(); ++i) {
                QUrl stray = redirect;
                stray.setPath(QStringLiteral("/"));
                stray.setQuery(queries[i]);
                QNetworkReply *reply = network.get(QNetworkRequest(stray));
                // The reply is the context, so the handler goes away with it; strays is captured
                // by reference, which works because failureOf waits for the sign-in within this
                // frame.
                connect(reply, &QNetworkReply::finished, reply, [&strays, i, reply, pending, browser, address] {
                    reply->deleteLater();
                    strays[i] = Reply{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                                      reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(),
                                      reply->readAll()};
                    if (--*pending == 0)
                        browser(address);
                });
            }
        };
        const auto browserFactory = std::make_shared<BrowserCredentialFactory>(m_azure->http(), m_azure->endpoints(),
                                                                               strayFirst, CacheName);
        // Any Error fails the test, with the message of the error shown.
        const auto failure = failureOf<Error>(signIn(service(browserFactory)));
        QVERIFY2(!failure, failure ? qPrintable(failure->message()) : "");

        QVERIFY(QFile::exists(recordPath()));
        QCOMPARE(m_signIn->codeRedemptions(), 1);
        QTRY_VERIFY(m_signIn->page());
        QCOMPARE(m_signIn->page()->status, 200);
        QCOMPARE(strays.size(), 5u);
        for (const Reply &stray : strays) {
            QCOMPARE(stray.status, 400);
            QVERIFY(stray.contentType.startsWith("text/plain"));
            QVERIFY(stray.body.contains("does not belong to the sign-in Corvane started"));
            // A stray's reply repeats neither its code nor its error, so a stray request cannot
            // get its own text sent back.
            QVERIFY(!stray.body.contains("stray-code") && !stray.body.contains("access_denied"));
        }
    }

    void aRefusalIsShownEscaped()
    {
        m_signIn->setBehaviour(FakeSignIn::Behaviour::Refuse);
        // A refusal that holds markup, an ampersand and a plus sign.
        m_signIn->setRefusal(QStringLiteral("AADSTS65004: <script>alert(1)</script> & no+thanks"));
        const auto error = failureOf<AuthenticationFailedException>(signIn(service()));
        QVERIFY(error);
        QCOMPARE(error->message(),
                 QStringLiteral("The sign-in did not finish: AADSTS65004: <script>alert(1)</script> & no+thanks"));
        QTRY_VERIFY(m_signIn->page());
        QVERIFY(m_signIn->page()->html.contains(
            QStringLiteral("AADSTS65004: &lt;script&gt;alert(1)&lt;/script&gt; &amp; no+thanks")));
        // No live script element may reach the browser's page.
        QVERIFY(!m_signIn->page()->html.contains(QStringLiteral("<script>")));
        QVERIFY(!QFile::exists(recordPath()));
    }

    void stoppingTheWaitForTheBrowser()
    {
        // StayAway means the browser never returns, so only the stop token can end the wait.
        m_signIn->setBehaviour(FakeSignIn::Behaviour::StayAway);
        std::stop_source stop;
        // A zero-interval single shot fires once the event loop runs, which is after the sign-in
        // has started waiting.
        QTimer::singleShot(0, [&stop] { stop.request_stop(); });
        QVERIFY(failureOf<OperationCanceledException>(signIn(service(), stop.get_token())));
        QCOMPARE(m_signIn->browserOpenings(), 1);
        // Cancelling also closes the listener's port.
        QVERIFY(!isListening(quint16(QUrl(queryItem(m_signIn->lastOpened(), QStringLiteral("redirect_uri"))).port())));
        QVERIFY(!QFile::exists(recordPath()));
    }

    void aUserWhoNeverComesBackTimesOut()
    {
        m_signIn->setBehaviour(FakeSignIn::Behaviour::StayAway);
        const auto browser = factory();
        // 50 ms lets the timeout fire quickly in the test, even though the browser never comes
        // back.
        browser->setSignInTimeout(std::chrono::milliseconds(50));
        const auto error = failureOf<TimeoutException>(signIn(service(browser)));
        QVERIFY(error);
        QVERIFY(error->message().startsWith(QStringLiteral("The sign-in in the browser did not finish within")));
        QVERIFY(!QFile::exists(recordPath()));
    }

    void signingOutForgetsTheAccountAndItsToken()
    {
        CorvaneTest::wait(service().signInAsync());
        QVERIFY(keptEntry());
        // Signing out removes the record file and the kept item, and a new service then has no
        // account to make a credential for.
        QVERIFY(service().signOut());
        QVERIFY(!QFile::exists(recordPath()));
        QCOMPARE(keptEntry(), std::nullopt);
        QVERIFY(failureOf<SignInRequiredException>(credentialOf(service())));
    }

    void anUnreachableSecureStoreKeepsNoRecord()
    {
        // The secret service connection is made once per process: sign in in a
        // process of its own whose session bus is a dead address.
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Points the session bus at a socket path in the temporary directory where nothing
        // listens, so the secret service cannot be reached.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + m_dir->filePath(QStringLiteral("no-bus")));
        // Marks the child, so childWithoutSecureStore runs there and cleanup() leaves the shared
        // item alone.
        environment.insert(QStringLiteral("CORVANE_TEST_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        // Reruns this test binary with one function name, so the child runs that test slot alone.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childWithoutSecureStore")});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAllStandardOutput();
        QVERIFY2(child.exitCode() == 0, output.constData());
        // A zero exit alone would also pass a skip; the PASS line shows the child's checks really
        // ran.
        QVERIFY2(output.contains("PASS   : InteractiveBrowserCredentialTest::childWithoutSecureStore()"),
                 output.constData());
    }

    void childWithoutSecureStore()
    {
        // In a normal run the child test has no dead bus to run against, so it is skipped.
        if (qEnvironmentVariableIsEmpty("CORVANE_TEST_CHILD"))
            QSKIP("runs in the child process of anUnreachableSecureStoreKeepsNoRecord");
        // The token cannot be kept, so the sign-in fails with SecureStoreUnavailableException,
        // wrapping the store failure as inner().
        const auto error = failureOf<SecureStoreUnavailableException>(signIn(service()));
        QVERIFY(error);
        QVERIFY(SignInService::isSecureStoreFailure(error->inner()));
        QCOMPARE(m_signIn->codeRedemptions(), 1); // the code was redeemed, then the token could not be kept
        QVERIFY(!QFile::exists(recordPath()));
        QTRY_VERIFY(m_signIn->page());
        QCOMPARE(m_signIn->page()->status, 400);
        // The browser's page tells the user that the secure store is what failed.
        QVERIFY(m_signIn->page()->html.contains(QStringLiteral("secure store")));
    }
};

CORVANE_TEST_MAIN(InteractiveBrowserCredentialTest)

#include "InteractiveBrowserCredentialTest.moc"
