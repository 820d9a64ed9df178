/*
 * Drives VaultService against in-process fakes of the cloud, Resource Graph and a key vault. It
 * checks what the service lists and reads, and which requests it sends. init gives each test a
 * fresh cloud and vault. service() builds a client whose delay hook records each requested wait
 * instead of sleeping, and whose clock is fixed, so expiry-based attention does not drift.
 * signedRequests keeps only requests that carried a bearer token, so the unsigned sign-in round
 * trip is not counted. The tests cover vault listing, secret paging and filtering, value states,
 * the concurrency limit, retries and token scopes.
 */
#include <Corvane.Core/Async/Cancellation.h>
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/Error.h>
#include <Corvane.Vault/KeyVault/KeyVaultRequestException.h>
#include <Corvane.Vault/VaultService.h>
#include <fakes/FakeAzure.h>
#include <fakes/FakeKeyVault.h>
#include <fakes/FakeResourceGraph.h>
#include <support/LogLines.h>
#include <support/TestMain.h>

using namespace Corvane::Core;
using namespace Corvane::Vault;
using namespace Corvane::Fakes;
using namespace std::chrono_literals;

namespace {

// recordDelay appends to this vector and the retry test reads it. It lives at namespace scope
// because the hook is handed over by address and has no object to keep state in.
std::vector<std::chrono::milliseconds> g_delays;

// Records the waits the client asks for, and waits no time at all.
QCoro::Task<void> recordDelay(std::chrono::milliseconds wait, std::stop_token cancel)
{
    g_delays.push_back(wait);
    co_await Async::delayAsync(0ms, cancel);
}

// Collects the name member of every item, in order, from any range whose items have one. Tests can
// then compare a listing with a single QStringList.
QStringList namesOf(const auto &items)
{
    QStringList names;
    for (const auto &item : items)
        names.append(item.name);
    return names;
}

} // namespace

class VaultServiceTest : public QObject
{
    Q_OBJECT

    std::optional<FakeAzure> m_azure;
    std::optional<FakeKeyVault> m_vault;

    // Each call builds a new service on the current fakes' credential, HTTP stack and endpoints.
    // The last argument is a clock that always returns the same UTC instant, and expiry dates are
    // judged against it.
    VaultService service()
    {
        KeyVault::SecretClientOptions options;
        options.delay = &recordDelay;
        return VaultService(m_azure->credential, m_azure->http(), m_azure->endpoints(), {}, options, {},
                            [] { return QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC); });
    }
    QUrl vaultUri() const { return m_vault->vaultUri(); }
    // The requests that reached the vault with a token.
    QList<FakeRequest> signedRequests(const QByteArray &method, const QString &pattern) const
    {
        QList<FakeRequest> out;
        for (const auto &request : m_azure->cloud.requests(method, pattern, m_vault->name()))
            if (request.bearerToken())
                out.append(request);
        return out;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(Diagnostics::DiagnosticLog::turnOn()); }
    // Fresh fakes for every test. The vault kv-one is registered on this test's cloud, and the
    // recorded delays are cleared so each test sees only its own waits.
    void init()
    {
        m_azure.emplace();
        m_vault.emplace(m_azure->cloud, QStringLiteral("kv-one"));
        g_delays.clear();
    }
    // Tears down in reverse order of creation: the vault first, then the Azure fake whose cloud it
    // was built on.
    void cleanup()
    {
        m_vault.reset();
        m_azure.reset();
    }

    // Six rows reach the service but only kv-a and kv-b survive. Rows whose vaultUri is absent,
    // empty, relative or a number are dropped. The survivors keep the order the graph returned,
    // and subscriptionName stays empty because no row supplies one.
    void vaultListingKeepsRowsWithAbsoluteAddressesInOrder()
    {
        FakeResourceGraph graph(m_azure->cloud);
        const auto row = [](const char *name, nlohmann::ordered_json uri) {
            nlohmann::ordered_json json{{"id", std::string("/subscriptions/s/resourceGroups/rg/providers/"
                                                           "Microsoft.KeyVault/vaults/") + name},
                                        {"name", name}, {"type", "Microsoft.KeyVault/vaults"},
                                        {"location", "westeurope"}, {"resourceGroup", "rg"},
                                        {"subscriptionId", "s"}, {"tenantId", "t"}};
            if (!uri.is_null())
                json["vaultUri"] = uri;
            return json;
        };
        graph.setRows({row("kv-a", "https://kv-a.vault.azure.net/"), row("kv-missing", nullptr), row("kv-empty", ""),
                       row("kv-relative", "kv-relative.vault.azure.net"), row("kv-number", 5),
                       row("kv-b", "https://kv-b.vault.azure.net/")});

        const auto vaults = CorvaneTest::wait(service().getVaultsAsync(QStringLiteral("tenant-1")));
        QCOMPARE(namesOf(vaults), (QStringList{"kv-a", "kv-b"}));
        QCOMPARE(vaults[0].vaultUri, QUrl("https://kv-a.vault.azure.net/"));
        QCOMPARE(vaults[0].subscriptionName, QString());
        QCOMPARE(vaults[0].resourceId, QStringLiteral("/subscriptions/s/resourceGroups/rg/providers/Microsoft.KeyVault/vaults/kv-a"));

        // Exactly one query is posted, and its text equals VaultService::vaultQuery. The prefix
        // and suffix checks pin the query's shape apart from that constant: a case-insensitive
        // type filter, a join, and ordering by name.
        const auto sent = m_azure->cloud.requests("POST", FakeResourceGraph::path);
        QCOMPARE(sent.size(), 1);
        const QString query = QString::fromStdString(sent[0].json()["query"].get<std::string>());
        QCOMPARE(query, VaultService::vaultQuery);
        QVERIFY(query.startsWith(QStringLiteral("resources\n| where type =~ \"microsoft.keyvault/vaults\"\n| join")));
        QVERIFY(query.endsWith(QStringLiteral("tenantId\n| order by name asc")));
        // The token for the graph call is requested in the tenant that was passed to
        // getVaultsAsync.
        QCOMPARE(m_azure->credential->requests().last().tenantId, QStringLiteral("tenant-1"));
    }

    // With a page size of 2, the five secrets span three pages, so three signed list requests are
    // sent. Without certificates, cert-managed (flagged managed) and cert-upper (upper-case
    // PKCS#12 type) are dropped, and the rest come back sorted by name. beta expires nine days
    // after the service's fixed clock, so it is flagged ExpiresSoon; the disabled Alpha is still
    // listed.
    void secretListingPagesFiltersAndSorts()
    {
        m_vault->setPageSize(2);
        m_vault->setSecret("zeta", "1");
        m_vault->setSecret("Alpha", "1", {.enabled = false});
        m_vault->setSecret("cert-upper", "1", {.contentType = QStringLiteral("APPLICATION/X-PKCS12")});
        m_vault->setSecret("cert-managed", "1", {.managed = true});
        m_vault->setSecret("beta", "1", {.contentType = QStringLiteral("text/plain"),
                                         .expires = QDateTime(QDate(2024, 6, 10), QTime(0, 0), Qt::UTC)});

        const auto without = CorvaneTest::wait(service().getSecretsAsync(vaultUri(), false));
        QCOMPARE(namesOf(without), (QStringList{"Alpha", "beta", "zeta"}));
        QCOMPARE(without[0].enabled, false);
        QCOMPARE(without[1].enabled, true);
        QCOMPARE(without[1].attention, SecretAttention::ExpiresSoon);
        QCOMPARE(without[1].contentType, std::optional<QString>("text/plain"));
        QCOMPARE(signedRequests("GET", "/secrets").size(), 3);

        const auto with = CorvaneTest::wait(service().getSecretsAsync(vaultUri(), true));
        QCOMPARE(namesOf(with), (QStringList{"Alpha", "beta", "cert-managed", "cert-upper", "zeta"}));
    }

    void listingWithoutEnabledFlagCountsAsEnabled()
    {
        // The attributes object is empty, so the item has no enabled flag. The first scripted
        // answer is a 401 with a challenge, which makes the client sign in; the second serves the
        // bare item, which must read as enabled.
        nlohmann::ordered_json item{{"id", QString(vaultUri().toString() + "secrets/bare")}, {"attributes", nlohmann::ordered_json::object()}};
        m_azure->cloud.script("GET", "/secrets", FakeKeyVault::error(401, "Unauthorized", "no token")
            .withHeader("WWW-Authenticate", "Bearer authorization=\"http://127.0.0.1/t\", resource=\"https://vault.azure.net\""), m_vault->name());
        m_azure->cloud.script("GET", "/secrets", FakeResponse::json(200, {{"value", {item}}}), m_vault->name());
        const auto secrets = CorvaneTest::wait(service().getSecretsAsync(vaultUri(), false));
        QCOMPARE(secrets.size(), size_t(1));
        QCOMPARE(secrets[0].name, QStringLiteral("bare"));
        QVERIFY(secrets[0].enabled);
    }

    // The five names cover every state in the order they were asked. The first is present with a
    // value. The second is present but stored without a value, so it reads back as an empty
    // string. The third was never set and is missing, the fourth is disabled, and the fifth is
    // unreadable because reads are refused.
    void everyValueStateAndMultiLineMessages()
    {
        m_vault->setSecret("present", "v1");
        m_vault->setSecret("novalue", std::nullopt);
        m_vault->setSecret("disabled", "x", {.enabled = false});
        m_vault->setSecret("forbidden", "x");
        m_vault->forbid("forbidden");

        const auto values = CorvaneTest::wait(service().getSecretValuesAsync(
            vaultUri(), {"present", "novalue", "missing", "disabled", "forbidden"}));
        QCOMPARE(values.size(), size_t(5));
        QCOMPARE(values[0].state, ValueState::Present);
        QCOMPARE(values[0].value, std::optional<QString>("v1"));
        QCOMPARE(values[0].version, std::optional<QString>(m_vault->versions("present").last()));
        QVERIFY(values[0].updatedOn.has_value());
        QCOMPARE(values[1].state, ValueState::Present);
        QCOMPARE(values[1].value, std::optional<QString>(""));
        const QList<ValueState> rest{values[2].state, values[3].state, values[4].state};
        QCOMPARE(rest, (QList<ValueState>{ValueState::Missing, ValueState::Disabled, ValueState::Unreadable}));
        // A missing name yields a full record with only the name and state filled in.
        QCOMPARE(values[2], (SecretValue{"missing", ValueState::Missing, std::nullopt, std::nullopt, std::nullopt}));

        // The single read fails with the service's whole message, every line of it.
        try {
            CorvaneTest::wait(service().getSecretValueAsync(vaultUri(), "forbidden"));
            QFAIL("a refused read must fail");
        } catch (const KeyVault::KeyVaultRequestException &error) {
            // The single read throws instead of returning Unreadable. The exception carries the
            // 403 status, the inner code AccessDenied and a message that keeps its line breaks.
            QCOMPARE(error.status(), 403);
            QCOMPARE(error.innerErrorCode(), QStringLiteral("AccessDenied"));
            QVERIFY(error.message().contains(QLatin1Char('\n')));
        }
        // A firewall's refusal runs over several lines and names no disabled secret.
        m_vault->setFirewall(true);
        // With the firewall on, the batch read still returns one result for the name, marked
        // Unreadable, rather than failing.
        const auto walled = CorvaneTest::wait(service().getSecretValuesAsync(vaultUri(), {"present"}));
        QCOMPARE(walled[0].state, ValueState::Unreadable);
    }

    // b answers 400 with a two-line message once signed, and c answers 409. The call throws the
    // 400 with its whole message, so the earliest name's failure wins even though the reads run in
    // parallel. An inFlight count of 0 afterwards shows that no request is left running once the
    // call has failed.
    void otherFailureFailsTheWholeCallWithTheEarliest()
    {
        for (const char *name : {"a", "b", "c"})
            m_vault->setSecret(name, "x");
        m_azure->cloud.route("GET", "/secrets/b", [](const FakeRequest &request) {
            if (!request.bearerToken())
                return FakeKeyVault::error(401, "Unauthorized", "no token")
                    .withHeader("WWW-Authenticate", "Bearer authorization=\"http://127.0.0.1/t\", resource=\"https://vault.azure.net\"");
            return FakeKeyVault::error(400, "BadParameter", "first of two\nsecond line");
        }, m_vault->name());
        m_azure->cloud.route("GET", "/secrets/c", [](const FakeRequest &) {
            return FakeKeyVault::error(409, "Conflict", "later failure");
        }, m_vault->name());
        try {
            CorvaneTest::wait(service().getSecretValuesAsync(vaultUri(), {"a", "b", "c"}));
            QFAIL("a 400 must fail the call");
        } catch (const KeyVault::KeyVaultRequestException &error) {
            QCOMPARE(error.status(), 400);
            QCOMPARE(error.message(), QStringLiteral("first of two\nsecond line"));
        }
        QCOMPARE(m_azure->cloud.inFlight(), 0);
    }

    // A and a count as one name. Only the first spelling is read and reported, so three names
    // produce two signed reads.
    void namesDifferingOnlyInCaseAreReadOnce()
    {
        m_vault->setSecret("A", "1");
        m_vault->setSecret("B", "2");
        const auto values = CorvaneTest::wait(service().getSecretValuesAsync(vaultUri(), {"A", "a", "B"}));
        QCOMPARE(namesOf(values), (QStringList{"A", "B"}));
        QCOMPARE(signedRequests("GET", "/secrets/{name}").size(), 2);
    }

    // Ten reads, each held 40 ms by the fake. The peak number of concurrent requests must be at
    // least 2, which shows the reads overlap, and at most 4.
    void readsOverlapButNeverMoreThanFour()
    {
        QStringList names;
        for (int i = 0; i < 10; ++i) {
            names.append(QStringLiteral("s%1").arg(i));
            m_vault->setSecret(names.last(), "x");
        }
        m_vault->setLatency(40ms);
        const auto values = CorvaneTest::wait(service().getSecretValuesAsync(vaultUri(), names));
        QCOMPARE(values.size(), size_t(10));
        QVERIFY2(m_azure->cloud.peakInFlight() <= 4, qPrintable(QString::number(m_azure->cloud.peakInFlight())));
        QVERIFY2(m_azure->cloud.peakInFlight() >= 2, qPrintable(QString::number(m_azure->cloud.peakInFlight())));
        // One token for the whole call.
        QCOMPARE(m_azure->credential->requests().size(), 1);
    }

    // Four versions are asked for: the first real one, a blank one, the first in upper case, and a
    // well-formed id that does not exist. The blank one is answered Missing without a request.
    // Only three results come back, and only two signed version reads are sent, so the upper-case
    // copy is folded into the first version it repeats.
    void versionsAreReadByValueWithBlankOnesMissing()
    {
        const QString first = m_vault->setSecret("s", "old");
        m_vault->setSecret("s", "new");
        const auto values = CorvaneTest::wait(service().getSecretVersionValuesAsync(
            vaultUri(), "s", {first, "  ", first.toUpper(), "0123456789abcdef0123456789abcdef"}));
        QCOMPARE(values.size(), size_t(3));
        QCOMPARE(values[0], (SecretVersionValue{first, ValueState::Present, QStringLiteral("old")}));
        QCOMPARE(values[1], (SecretVersionValue{"  ", ValueState::Missing, std::nullopt}));
        QCOMPARE(values[2].state, ValueState::Missing);
        QCOMPARE(signedRequests("GET", "/secrets/{name}/{version}").size(), 2);
    }

    // Three answers that ask the client to wait come before the real exchange: a 429 with a wait
    // of 2 seconds, a 503 with a date long past, and a bare 502. The recorded waits are 2000 ms
    // from the header and 0 for the past date. The 502 names no wait, and it records 3200 ms.
    // After these come the 401 challenge and the 200 read, each logged once.
    void retriesAreLoggedOncePerAttempt()
    {
        m_vault->setSecret("s", "x");
        CorvaneTest::LogLines log;
        m_azure->cloud.script("GET", "/secrets/{name}", FakeKeyVault::tooManyRequests("2"), m_vault->name());
        m_azure->cloud.script("GET", "/secrets/{name}", FakeKeyVault::serviceUnavailable("Wed, 21 Oct 2015 07:28:00 GMT"), m_vault->name());
        m_azure->cloud.script("GET", "/secrets/{name}", FakeResponse::empty(502), m_vault->name());
        const auto secret = CorvaneTest::wait(service().getSecretValueAsync(vaultUri(), "s"));
        QCOMPARE(secret.value, QStringLiteral("x"));

        QStringList statuses;
        // The trailing space after the path matches this secret only, not a longer name. The third
        // space-separated field of each matching Azure log line holds the status.
        for (const QString &entry : log.entries(QStringLiteral("Azure")))
            if (entry.contains(QStringLiteral("/secrets/s ")))
                statuses.append(entry.section(QLatin1Char(' '), 2, 2));
        // Three answers asking to wait, then the challenge and the read.
        QCOMPARE(statuses, (QStringList{"429", "503", "502", "401", "200"}));
        QStringList delays;
        for (const auto wait : g_delays)
            delays.append(QString::number(wait.count()));
        QCOMPARE(delays, (QStringList{"2000", "0", "3200"}));
    }

    // Four scripted 503 answers: the first try and three retries all fail, and the last 503 is
    // thrown. Exactly four requests reach the vault, so there is no fifth attempt.
    void retriesStopAfterThree()
    {
        m_vault->setSecret("s", "x");
        for (int i = 0; i < 4; ++i)
            m_azure->cloud.script("GET", "/secrets/{name}", FakeKeyVault::serviceUnavailable("0"), m_vault->name());
        try {
            CorvaneTest::wait(service().getSecretValueAsync(vaultUri(), "s"));
            QFAIL("four 503 answers must fail");
        } catch (const KeyVault::KeyVaultRequestException &error) {
            QCOMPARE(error.status(), 503);
        }
        QCOMPARE(m_azure->cloud.requests("GET", "/secrets/{name}", m_vault->name()).size(), 4);
    }

    // The list answer's nextLink points at the main cloud origin instead of the vault. The service
    // must throw an Error naming the other address before following it, and no /secrets request
    // reaches the main origin.
    void nextLinkToAnotherOriginIsRefused()
    {
        m_vault->setSecret("s", "x");
        const QString foreign = m_azure->cloud.url().toString() + QStringLiteral("/secrets?api-version=7.5&$skiptoken=1");
        m_azure->cloud.route("GET", "/secrets", [foreign](const FakeRequest &request) {
            if (!request.bearerToken())
                return FakeKeyVault::error(401, "Unauthorized", "no token")
                    .withHeader("WWW-Authenticate", "Bearer authorization=\"http://127.0.0.1/t\", resource=\"https://vault.azure.net\"");
            return FakeResponse::json(200, {{"value", nlohmann::ordered_json::array()}, {"nextLink", foreign}});
        }, m_vault->name());
        try {
            CorvaneTest::wait(service().getSecretsAsync(vaultUri(), true));
            QFAIL("a foreign next link must be refused");
        } catch (const Error &error) {
            QVERIFY2(error.message().contains(QStringLiteral("next-page link to another address")), qPrintable(error.message()));
        }
        QCOMPARE(m_azure->cloud.requests("GET", "/secrets").size(), 0);
    }

    // Each bearer token maps back to the credential request that issued it, so every signed
    // request can be checked for its scope. Requests to the main origin must carry the
    // resource-manager scope. Requests to the vault must carry the vault scope and the vault's
    // tenant. Three signed requests are expected: the graph query, the secret list and the value
    // read.
    void tokensReachOnlyTheirOwnService()
    {
        FakeResourceGraph graph(m_azure->cloud);
        graph.addRow({{"id", "x"}, {"name", "kv-one"}, {"type", "microsoft.keyvault/vaults"}, {"vaultUri", vaultUri().toString()}});
        m_vault->setSecret("s", "x");
        auto vaultService = service();
        const auto vaults = CorvaneTest::wait(vaultService.getVaultsAsync(std::nullopt));
        QCOMPARE(vaults.size(), size_t(1));
        CorvaneTest::wait(vaultService.getSecretsAsync(vaults[0].vaultUri, true));
        CorvaneTest::wait(vaultService.getSecretValuesAsync(vaults[0].vaultUri, {"s"}));

        const auto &issued = m_azure->credential->requests();
        int checked = 0;
        for (const auto &request : m_azure->cloud.journal()) {
            const auto token = request.bearerToken();
            if (!token)
                continue;
            // Everything after the second hyphen of the token is a 1-based issue number, so
            // subtracting one gives the index into the credential's requests.
            const int index = token->section(QLatin1Char('-'), 2).toInt() - 1;
            QVERIFY(index >= 0 && index < issued.size());
            const QString scope = issued[index].scopes.join(QLatin1Char(' '));
            if (request.origin == FakeCloud::mainOrigin) {
                QCOMPARE(scope, m_azure->endpoints().resourceManagerScope);
            } else {
                QCOMPARE(scope, QStringLiteral("https://vault.azure.net/.default"));
                QCOMPARE(issued[index].tenantId, FakeKeyVault::tenantId);
            }
            ++checked;
        }
        QCOMPARE(checked, 3);
    }
};

CORVANE_TEST_MAIN(VaultServiceTest)
#include "VaultServiceTest.moc"
