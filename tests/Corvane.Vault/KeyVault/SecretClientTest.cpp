/*
 * Exercises SecretClient end to end against an in-process fake cloud and vault, and tests its
 * challenge parser and attribute reader directly. Before each test, init builds a fresh FakeAzure
 * and a FakeKeyVault named kv-one on its cloud; cleanup drops the vault before the cloud. client()
 * joins them with a delay that only yields and a 1 ms poll interval, so retries and polling run
 * without real waits. Tests check what the client returns and also what the fakes recorded:
 * requests in the cloud journal, tokens asked of the credential, and stored secret versions. Two
 * tests instead push a per-retry policy that answers every request itself and never calls Next,
 * which lets the client talk to a public vault address without a network.
 */
#include <Corvane.Core/ArgumentException.h>
#include <Corvane.Core/Async/Cancellation.h>
#include <Corvane.Core/Error.h>
#include <Corvane.Core/Http/HttpRequestException.h>
#include <Corvane.Vault/KeyVault/BearerChallenge.h>
#include <Corvane.Vault/KeyVault/KeyVaultRequestException.h>
#include <Corvane.Vault/KeyVault/SecretClient.h>
#include <fakes/FakeAzure.h>
#include <fakes/FakeKeyVault.h>
#include <support/TestMain.h>

#include <QUrlQuery>

using namespace Corvane::Core;
using namespace Corvane::Vault::KeyVault;
using namespace Corvane::Fakes;
using namespace std::chrono_literals;

namespace {

// Used as SecretClientOptions::delay: it ignores the requested wait and delays 0 ms, still passing
// cancel on, so retry backoff costs no time.
QCoro::Task<void> noDelay(std::chrono::milliseconds, std::stop_token cancel)
{
    co_await Async::delayAsync(0ms, cancel);
}

// A vault on its public address, answered in the pipeline without a network:
// its next-page links name the default port, as the service writes them.
QCoro::Task<Http::HttpResponse> publicVaultWithPortInNextLinks(Http::HttpRequest request, SecretClientOptions::Next,
                                                               std::stop_token)
{
    Http::HttpResponse answer;
    answer.statusCode = 200;
    // An unsigned request gets a 401 whose challenge names tenant t1 and the vault's own resource;
    // the client needs this before it will attach a token.
    if (!request.headers.contains("Authorization")) {
        answer.statusCode = 401;
        answer.headers.set("WWW-Authenticate",
                           "Bearer authorization=\"https://login.microsoftonline.com/t1\", "
                           "resource=\"https://vault.azure.net\"");
    } else if (QUrlQuery(request.url).hasQueryItem(QStringLiteral("$skiptoken"))) {
        // Second page, reached through the $skiptoken in the first page's nextLink: it holds
        // secret b and has no further link, which ends the listing.
        answer.body = R"({"value": [{"id": "https://kv-public.vault.azure.net/secrets/b"}]})";
    } else {
        // First page: secret a plus a nextLink that spells out port 443. The test expects both a
        // and b, so the client must follow this link as the same vault host.
        answer.body = R"({"value": [{"id": "https://kv-public.vault.azure.net/secrets/a"}],)"
                      R"( "nextLink": "https://kv-public.vault.azure.net:443/secrets?api-version=7.5&$skiptoken=p2"})";
    }
    co_return answer;
}

// A vault on its public address whose challenge names a resource on another
// domain: from its first answer, or only once it has taken a token.
struct ForeignChallenge
{
    // True: every answer, signed or not, is a 401 naming the foreign resource. False: unsigned
    // requests get the vault's own challenge, and only the second and later signed requests see
    // the foreign one.
    bool fromTheStart = true;
    // Counts requests carrying Authorization. Shared through shared_ptr with the policy lambda, so
    // the test can read it after the client is done.
    int signedRequests = 0;
};

QCoro::Task<Http::HttpResponse> vaultAskingForAnotherDomain(std::shared_ptr<ForeignChallenge> vault,
                                                            Http::HttpRequest request)
{
    Http::HttpResponse answer;
    const bool signed_ = request.headers.contains("Authorization");
    if (signed_)
        ++vault->signedRequests;
    // With fromTheStart false, the first signed request raises signedRequests to 1 and succeeds;
    // the second raises it to 2 and turns foreign.
    const bool foreign = vault->fromTheStart || (signed_ && vault->signedRequests > 1);
    if (signed_ && !foreign) {
        answer.statusCode = 200;
        // Secret a with value 1, the value the test reads back before the foreign challenge
        // appears.
        answer.body = R"({"value": "1", "id": "https://kv-public.vault.azure.net/secrets/a/0123456789abcdef"})";
        co_return answer;
    }
    answer.statusCode = 401;
    answer.headers.set("WWW-Authenticate", foreign ? QByteArray("Bearer authorization=\"https://login.microsoftonline.com/t1\", "
                                                                "resource=\"https://vault.evil.example\"")
                                                   : QByteArray("Bearer authorization=\"https://login.microsoftonline.com/t1\", "
                                                                "resource=\"https://vault.azure.net\""));
    co_return answer;
}

} // namespace

class SecretClientTest : public QObject
{
    Q_OBJECT

    std::optional<FakeAzure> m_azure;
    std::optional<FakeKeyVault> m_vault;

    // Builds a new client on each call, so each one learns the challenge on its own; tests that
    // need a cached token across calls keep a single instance.
    SecretClient client()
    {
        SecretClientOptions options;
        options.delay = &noDelay;
        options.pollInterval = 1ms;
        return SecretClient(m_vault->vaultUri(), m_azure->credential, m_azure->http(), m_azure->endpoints(), options);
    }

private Q_SLOTS:
    void init()
    {
        m_azure.emplace();
        // The vault is created on the current FakeAzure's cloud, so m_azure must be emplaced
        // first.
        m_vault.emplace(m_azure->cloud, QStringLiteral("kv-one"));
    }
    void cleanup()
    {
        m_vault.reset();
        m_azure.reset();
    }

    void firstRequestGoesWithoutTokenAndBody()
    {
        // Expected exchange: a PUT with no token and no body draws the challenge, then the same
        // PUT is sent again with a token and the JSON body.
        const auto written = CorvaneTest::wait(client().setSecretAsync("db-password", "s3cr3t", QStringLiteral("text/plain")));
        QCOMPARE(written.value, std::optional<QString>("s3cr3t"));
        QCOMPARE(written.properties.version, m_vault->versions("db-password").last());
        QCOMPARE(m_vault->latestValue("db-password"), std::optional<QString>("s3cr3t"));

        const auto puts = m_azure->cloud.requests("PUT", "/secrets/{name}", m_vault->name());
        // Exactly two PUTs, the unsigned probe and the signed write; a third would mean an extra
        // retry or a second challenge round.
        QCOMPARE(puts.size(), 2);
        QVERIFY(!puts[0].bearerToken());
        QVERIFY(puts[0].body.isEmpty());
        QVERIFY(puts[1].bearerToken());
        QCOMPARE(QString::fromUtf8(puts[1].body), QStringLiteral("{\"value\":\"s3cr3t\",\"contentType\":\"text/plain\"}"));
        const auto &issued = m_azure->credential->requests();
        QCOMPARE(issued.size(), 1);
        // The scope is the challenge's resource with /.default appended, and the tenant is the one
        // the fake vault announces.
        QCOMPARE(issued[0].scopes, QStringList{"https://vault.azure.net/.default"});
        QCOMPARE(issued[0].tenantId, FakeKeyVault::tenantId);
    }

    void oneTokenServesTheClientWhileGood()
    {
        m_vault->setSecret("a", "1");
        const SecretClient shared = client();
        CorvaneTest::wait(shared.getSecretAsync("a"));
        CorvaneTest::wait(shared.getPropertiesOfSecretsAsync());
        // One token request covers both a get and a full listing, because the token from the first
        // call is kept on the client and reused.
        QCOMPARE(m_azure->credential->requests().size(), 1);
        // Only the very first request went out without a token.
        int unsigned_ = 0;
        for (const auto &request : m_azure->cloud.journal())
            unsigned_ += request.bearerToken() ? 0 : 1;
        QCOMPARE(unsigned_, 1);
    }

    void challengeWithScopeIsHonoured()
    {
        // The fake challenge now carries scope instead of resource; that scope must reach the
        // credential unchanged.
        m_vault->setChallengeScope(QStringLiteral("https://vault.azure.net/.default"));
        m_vault->setSecret("a", "1");
        CorvaneTest::wait(client().getSecretAsync("a"));
        QCOMPARE(m_azure->credential->requests()[0].scopes, QStringList{"https://vault.azure.net/.default"});
    }

    void challengeParsing_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("tenant");
        QTest::addColumn<QString>("scope");
        QTest::newRow("resource") << QByteArray("Bearer authorization=\"https://login.microsoftonline.com/72f988bf-86f1-41af-91ab-2d7cd011db47\", resource=\"https://vault.azure.net\"")
                                  << "72f988bf-86f1-41af-91ab-2d7cd011db47" << "https://vault.azure.net/.default";
        QTest::newRow("scope") << QByteArray("Bearer authorization=\"https://login.microsoftonline.com/contoso.onmicrosoft.com\", scope=\"https://vault.azure.net/.default\"")
                               << "contoso.onmicrosoft.com" << "https://vault.azure.net/.default";
        // authorization_uri is accepted as the URL key, and trailing slashes are dropped from both
        // the tenant and the resource before /.default is added.
        QTest::newRow("authorization_uri") << QByteArray("Bearer authorization_uri=\"https://login.microsoftonline.com/t1/\", resource=\"https://vault.azure.net/\"")
                                           << "t1" << "https://vault.azure.net/.default";
        // Rows with an empty tenant and scope expect parse to return nullopt, since
        // challengeParsing compares has_value with a non-empty tenant. Here the refused case is a
        // tenant segment holding an encoded ../.
        QTest::newRow("tenant with a path trick") << QByteArray("Bearer authorization=\"https://login.microsoftonline.com/..%2Fx\", resource=\"https://vault.azure.net\"")
                                                  << "" << "";
        QTest::newRow("not bearer") << QByteArray("Basic realm=\"x\"") << "" << "";
        QTest::newRow("no resource") << QByteArray("Bearer authorization=\"https://login.microsoftonline.com/t1\"") << "" << "";
    }
    void challengeParsing()
    {
        QFETCH(QByteArray, header);
        QFETCH(QString, tenant);
        QFETCH(QString, scope);
        const auto challenge = BearerChallenge::parse(header);
        QCOMPARE(challenge.has_value(), !tenant.isEmpty());
        if (challenge) {
            QCOMPARE(challenge->tenantId, tenant);
            QCOMPARE(challenge->scope, scope);
            // Coverage is by domain suffix on a label boundary: a subdomain of vault.azure.net
            // passes, vault.azure.net.evil.example only begins with it, and evilvault.azure.net
            // ends with the text but not after a dot.
            QVERIFY(challenge->coversHost("myvault.vault.azure.net"));
            QVERIFY(!challenge->coversHost("vault.azure.net.evil.example"));
            QVERIFY(!challenge->coversHost("evilvault.azure.net"));
        }
    }

    void aChallengeForAnotherDomainGetsNoToken_data()
    {
        QTest::addColumn<bool>("fromTheStart");
        QTest::newRow("in the first answer") << true;
        QTest::newRow("after a token was taken") << false;
    }
    void aChallengeForAnotherDomainGetsNoToken()
    {
        QFETCH(bool, fromTheStart);
        auto vault = std::make_shared<ForeignChallenge>();
        vault->fromTheStart = fromTheStart;
        SecretClientOptions options;
        options.delay = &noDelay;
        // The policy answers every try itself, so no request reaches the fake cloud; the shared
        // state counts the signed requests.
        options.perRetryPolicies.push_back([vault](Http::HttpRequest request, SecretClientOptions::Next, std::stop_token) {
            return vaultAskingForAnotherDomain(vault, std::move(request));
        });
        const SecretClient client(QUrl(QStringLiteral("https://kv-public.vault.azure.net/")), m_azure->credential,
                                  m_azure->http(), m_azure->endpoints(), options);
        // When the foreign challenge comes later, this first call must succeed with a token; the
        // call below is then signed with the cached token and gets the foreign 401.
        if (!fromTheStart)
            QCOMPARE(CorvaneTest::wait(client.getSecretAsync("a")).value, std::optional<QString>("1"));
        try {
            CorvaneTest::wait(client.getSecretAsync("a"));
            QFAIL("a challenge for another domain was followed");
        } catch (const KeyVaultRequestException &) {
            QFAIL("the refusal must not look like the vault's answer");
        } catch (const Error &error) {
            QVERIFY2(error.message().contains(QStringLiteral("vault.evil.example, which is not its own domain")),
                     qPrintable(error.message()));
        }
        // The only token ever asked for is the vault's own.
        for (const auto &issued : m_azure->credential->requests())
            QCOMPARE(issued.scopes, QStringList{"https://vault.azure.net/.default"});
        // From the start: the client sees only the foreign challenge, asks for no token and signs
        // nothing. Later: one token and two signed requests, the second being refused, with no
        // token asked for the foreign resource.
        QCOMPARE(m_azure->credential->requests().size(), fromTheStart ? 0 : 1);
        QCOMPARE(vault->signedRequests, fromTheStart ? 0 : 2);
    }

    void addressesThatMayNotCarryATokenAreRefused()
    {
        // Plain http to a vault name is refused in the constructor, before any request is made.
        QVERIFY_THROWS_EXCEPTION(Error, SecretClient(QUrl("http://kv.vault.azure.net/"), m_azure->credential,
                                                     m_azure->http(), m_azure->endpoints()));
        // Loopback http only while the test cloud is on.
        QVERIFY_THROWS_EXCEPTION(Error, SecretClient(m_vault->vaultUri(), m_azure->credential, m_azure->http(),
                                                     AzureEndpoints::publicCloud()));
    }

    void secretTimesAreReadWhenTheyFit_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<QDateTime>("created");
        // The row with a fraction also expects this whole second, so .75 must be dropped rather
        // than rounded up.
        const QDateTime when = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        QTest::newRow("whole seconds") << QByteArray(R"({"created":1700000000})") << when;
        QTest::newRow("with a fraction") << QByteArray(R"({"created":1700000000.75})") << when;
        // Out-of-range numbers and text give no createdOn, which value_or turns into a null
        // QDateTime for the comparison.
        QTest::newRow("too large to be a time") << QByteArray(R"({"created":1e300})") << QDateTime();
        QTest::newRow("too small to be a time") << QByteArray(R"({"created":-1e300})") << QDateTime();
        QTest::newRow("text") << QByteArray(R"({"created":"1700000000"})") << QDateTime();
    }

    void secretTimesAreReadWhenTheyFit()
    {
        QFETCH(QByteArray, attributes);
        QFETCH(QDateTime, created);
        nlohmann::json item = {{"id", "https://kv.vault.azure.net/secrets/a/1"}};
        item["attributes"] = nlohmann::json::parse(attributes.toStdString());
        QCOMPARE(SecretClient::readProperties(item).createdOn.value_or(QDateTime()), created);
    }

    void namesAndVersionsArePathSegments()
    {
        m_vault->setSecret("a", "1");
        try {
            // The version is sent as one encoded path segment, so its dots and slashes stay inside
            // /secrets/a and the vault answers 404.
            CorvaneTest::wait(client().getSecretAsync("a", "../../deletedsecrets/a"));
            QFAIL("no such version");
        } catch (const KeyVaultRequestException &error) {
            QCOMPARE(error.status(), 404);
        }
        const auto sent = m_azure->cloud.journal().last();
        QCOMPARE(sent.path, QStringLiteral("/secrets/a/..%2F..%2Fdeletedsecrets%2Fa"));
        // A name of .. is refused on the client with ArgumentException; unlike the version above,
        // it is not just encoded and sent.
        QVERIFY_THROWS_EXCEPTION(ArgumentException, CorvaneTest::wait(client().getSecretAsync("..")));
    }

    void deleteAndRecoverCompleteAfterPolls()
    {
        m_vault->setSecret("a", "1");
        m_vault->setSecret("b", "2");
        m_vault->setCompletionPolls(3);
        const SecretClient vault = client();
        const DeletedSecret deleted = CorvaneTest::wait(vault.startDeleteSecretAsync("a"));
        QCOMPARE(deleted.properties.name, QStringLiteral("a"));
        QVERIFY(deleted.scheduledPurgeDate.has_value());
        CorvaneTest::wait(vault.waitForDeleteAsync("a"));
        // With three completion polls set, waiting for the delete makes four GETs on the deleted
        // secret, one more than the polls set.
        QCOMPARE(m_azure->cloud.requests("GET", "/deletedsecrets/{name}", m_vault->name()).size(), 4);

        const auto listed = CorvaneTest::wait(vault.getDeletedSecretsAsync());
        // Only a is listed as deleted; b stays live.
        QCOMPARE(listed.size(), size_t(1));
        QCOMPARE(listed[0].properties.name, QStringLiteral("a"));

        CorvaneTest::wait(vault.startRecoverDeletedSecretAsync("a"));
        CorvaneTest::wait(vault.waitForRecoverAsync("a"));
        QCOMPARE(CorvaneTest::wait(vault.getSecretAsync("a")).value, std::optional<QString>("1"));

        try {
            // Recovering b, which was never deleted, surfaces the vault's 404 as a
            // KeyVaultRequestException.
            CorvaneTest::wait(vault.startRecoverDeletedSecretAsync("b"));
            QFAIL("b is not deleted");
        } catch (const KeyVaultRequestException &error) {
            QCOMPARE(error.status(), 404);
        }
    }

    void versionsAreListedOverPages()
    {
        // A page size of 2 splits five versions into pages of 2, 2 and 1, so the listing must
        // follow two nextLinks.
        m_vault->setPageSize(2);
        QStringList ids;
        for (int i = 0; i < 5; ++i)
            ids.append(m_vault->setSecret("s", QString::number(i)));
        const auto versions = CorvaneTest::wait(client().getPropertiesOfSecretVersionsAsync("s"));
        QStringList listed;
        for (const auto &version : versions)
            listed.append(version.version);
        // Versions come back in creation order and match the ids that setSecret returned.
        QCOMPARE(listed, ids);
    }

    void nextLinksNamingTheDefaultPortStayOnTheVault()
    {
        SecretClientOptions options;
        options.delay = &noDelay;
        options.perRetryPolicies.push_back(&publicVaultWithPortInNextLinks);
        const SecretClient vault(QUrl(QStringLiteral("https://kv-public.vault.azure.net/")), m_azure->credential,
                                 m_azure->http(), m_azure->endpoints(), options);
        const auto listed = CorvaneTest::wait(vault.getPropertiesOfSecretsAsync());
        QStringList names;
        for (const auto &secret : listed)
            names.append(secret.name);
        QCOMPARE(names, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    }

    void unansweredRequestsAreRepeatedOnlyWhenSafe()
    {
        m_vault->setSecret("a", "1");
        const SecretClient vault = client();
        CorvaneTest::wait(vault.getSecretAsync("a")); // learns the challenge

        // A 200 whose body stops after a few bytes although it announces 100, followed by a closed
        // connection: the answer is lost in transit.
        FakeResponse cut = FakeResponse::text(200, "{\"val").withHeader("Content-Length", "100").closing();
        m_azure->cloud.script("GET", "/secrets/{name}", cut, m_vault->name());
        // A GET may be repeated, so the call still returns the stored value after the cut answer.
        QCOMPARE(CorvaneTest::wait(vault.getSecretAsync("a")).value, std::optional<QString>("1"));

        m_azure->cloud.script("DELETE", "/secrets/{name}", cut, m_vault->name());
        // A DELETE is not repeated: the cut answer becomes an HttpRequestException, exactly one
        // DELETE is logged, and the secret stays live.
        QVERIFY_THROWS_EXCEPTION(Http::HttpRequestException, CorvaneTest::wait(vault.startDeleteSecretAsync("a")));
        QCOMPARE(m_azure->cloud.requests("DELETE", "/secrets/{name}", m_vault->name()).size(), 1);
        QVERIFY(!m_vault->isDeleted("a"));
    }
};

CORVANE_TEST_MAIN(SecretClientTest)
#include "SecretClientTest.moc"
