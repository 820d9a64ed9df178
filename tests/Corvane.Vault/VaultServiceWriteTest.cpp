/*
 * Tests VaultService's writes across several vaults, namely set, copy, sync, rollback, delete and
 * recover, plus its listing of deleted secrets. All vaults are fakes on one shared cloud. The
 * vaults live in a deque, so references returned by addVault stay valid as more are added, and
 * cleanup clears them before the Azure fake that owns their cloud. service() swaps the delay for
 * noPause and sets the poll interval and wait limit, so long operations finish at once while poll
 * counts still mean something. puts and polls count only signed requests.
 */
#include <Corvane.Vault/VaultService.h>

#include <Corvane.Vault/KeyVault/KeyVaultRequestException.h>

#include <Corvane.Core/ArgumentException.h>
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/Http/HttpRequestException.h>
#include <fakes/FakeAzure.h>
#include <fakes/FakeKeyVault.h>
#include <support/LogLines.h>
#include <support/TestMain.h>
#include <support/Wait.h>

#include <QTimer>

#include <deque>

using namespace Corvane::Vault;
using namespace Corvane::Fakes;
using namespace std::chrono_literals;
using Corvane::Vault::KeyVault::KeyVaultRequestException;
using Attributes = FakeSecretAttributes;

namespace {

// The secret name that most tests write, delete and recover.
const QString name = QStringLiteral("db-password");

// Polls follow each other at once: the tests count polls, never time.
QCoro::Task<void> noPause(std::chrono::milliseconds, std::stop_token)
{
    co_return;
}

// Turns a C string into an optional content type for data rows; nullptr means no content type was
// given.
std::optional<QString> text(const char *value)
{
    return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
}

} // namespace

class VaultServiceWriteTest : public QObject
{
    Q_OBJECT

    std::optional<FakeAzure> m_azure;
    std::deque<FakeKeyVault> m_vaults;
    // init sets this to the current Azure fake's cloud; new vaults are built on it and requests
    // are counted from its journal.
    FakeCloud *m_cloud = nullptr;

    FakeKeyVault &addVault(const QString &vaultName) { return m_vaults.emplace_back(*m_cloud, vaultName); }

    // Builds a reference from the fake's name and address. The same reference is passed to the
    // service and expected back in its results.
    static VaultReference ref(const FakeKeyVault &vault) { return VaultReference{vault.name(), vault.vaultUri()}; }

    // The default 60 s limit is far beyond what ordinary tests reach; only the delete-limit test
    // passes its own interval and limit.
    VaultService service(std::chrono::milliseconds pollInterval = 10ms, std::chrono::milliseconds waitLimit = 60s)
    {
        KeyVault::SecretClientOptions options;
        options.delay = &noPause;
        options.pollInterval = pollInterval;
        options.waitLimit = waitLimit;
        return VaultService(m_azure->credential, m_azure->http(), m_azure->endpoints(), {}, std::move(options));
    }

    QList<FakeRequest> requests(const QByteArray &method, const QString &pattern, const FakeKeyVault &vault) const
    {
        return m_cloud->requests(method, pattern, vault.name());
    }

    // The writes that reached the vault with a token (the first request of
    // each client goes without one and is refused with the sign-in challenge).
    QList<FakeRequest> puts(const FakeKeyVault &vault) const
    {
        QList<FakeRequest> out;
        for (const FakeRequest &request : requests("PUT", QStringLiteral("/secrets/{name}"), vault))
            if (request.bearerToken())
                out.append(request);
        return out;
    }

    // Counts the GETs on a path pattern that carried a token, which are the polls the service made
    // after signing in.
    int polls(const QString &pattern, const FakeKeyVault &vault) const
    {
        int count = 0;
        for (const FakeRequest &request : requests("GET", pattern, vault))
            count += request.bearerToken() ? 1 : 0;
        return count;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(Corvane::Core::Diagnostics::DiagnosticLog::turnOn()); }
    void init()
    {
        m_azure.emplace();
        m_cloud = &m_azure->cloud;
    }
    void cleanup()
    {
        m_vaults.clear();
        m_azure.reset();
    }

    void firstLineTakesTheTrimmedTextBeforeTheFirstLineFeed_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one line") << QStringLiteral("  Access denied.  ") << QStringLiteral("Access denied.");
        // Only the text before the first line feed is kept, and it is then trimmed, so the
        // carriage return before the line feed goes with the whitespace.
        QTest::newRow("carriage return and line feed")
            << QStringLiteral("Client address is not authorized.\r\nClient address: 127.0.0.1")
            << QStringLiteral("Client address is not authorized.");
        // A message that starts with a line feed gives an empty first line; the second line is not
        // used instead.
        QTest::newRow("empty first line") << QStringLiteral("\nsecond") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void firstLineTakesTheTrimmedTextBeforeTheFirstLineFeed()
    {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QCOMPARE(VaultService::firstLine(message), expected);
    }

    // Three vaults give three outcomes, in call order. kv-same already holds s3cret, so nothing is
    // PUT and its existing version is reported as AlreadySame. kv-fresh lacks the secret and gets
    // one PUT whose body holds only the value, because no type was given or existed. kv-walled
    // fails with only the first line of the firewall message.
    void setReportsEachVaultInOrderAndWritesNothingWhereTheValueIsAlreadyThere()
    {
        FakeKeyVault &same = addVault(QStringLiteral("kv-same"));
        FakeKeyVault &fresh = addVault(QStringLiteral("kv-fresh"));
        FakeKeyVault &walled = addVault(QStringLiteral("kv-walled"));
        const QString current = same.setSecret(name, QStringLiteral("s3cret"), Attributes{QStringLiteral("text/plain")});
        walled.setFirewall(true);
        CorvaneTest::LogLines log;

        const auto results = CorvaneTest::wait(
            service().setSecretAsync({ref(same), ref(fresh), ref(walled)}, name, QStringLiteral("s3cret"), std::nullopt));

        QCOMPARE(results.size(), size_t(3));
        QCOMPARE(results[0], (SecretWriteResult{ref(same), SecretWriteOutcome::AlreadySame, current, std::nullopt}));
        QCOMPARE(results[1].vault, ref(fresh));
        QCOMPARE(results[1].outcome, SecretWriteOutcome::Written);
        QCOMPARE(results[1].version, std::optional<QString>(fresh.versions(name).value(0)));
        QCOMPARE(results[1].error, std::optional<QString>());
        QCOMPARE(results[2], (SecretWriteResult{ref(walled), SecretWriteOutcome::Failed, std::nullopt,
                                                QStringLiteral("Client address is not authorized and caller is not a "
                                                               "trusted service.")}));

        QVERIFY(requests("PUT", QStringLiteral("/secrets/{name}"), same).isEmpty());
        QCOMPARE(same.versions(name).size(), 1);
        QCOMPARE(puts(fresh).size(), 1);
        QCOMPARE(puts(fresh).first().body, QByteArray(R"({"value":"s3cret"})"));

        // Every request is logged, the value with none of them.
        const QStringList entries = log.entries(QStringLiteral("Azure"));
        // At least six logged requests across the three vaults, and none may contain the value,
        // not even the PUT that sent it.
        QVERIFY(entries.size() >= 6);
        for (const QString &entry : entries)
            QVERIFY2(!entry.contains(QStringLiteral("s3cret")), qPrintable(entry));
    }

    // The table shows how a new version's content type is chosen. Value and type both compare
    // case-sensitively, so OLD or Text/Plain count as a change and cause a write. With no type
    // given, the write keeps the current text/plain; a missing secret gets a type only if one is
    // given. If the current value is disabled or can't be read, it can't be compared, so the write
    // goes ahead, still carrying text/plain unless another type is given.
    void setChoosesTheContentTypeOfTheNewVersion_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<bool>("forbidden");
        QTest::addColumn<QString>("value");
        QTest::addColumn<std::optional<QString>>("contentType");
        QTest::addColumn<SecretWriteOutcome>("outcome");
        QTest::addColumn<QByteArray>("body");

        // The vault holds "old" with the content type "text/plain" unless said otherwise.
        QTest::newRow("same value, no type given") << true << false << false << QStringLiteral("old") << text(nullptr)
                                                   << SecretWriteOutcome::AlreadySame << QByteArray();
        QTest::newRow("same value and type given") << true << false << false << QStringLiteral("old")
                                                   << text("text/plain") << SecretWriteOutcome::AlreadySame
                                                   << QByteArray();
        QTest::newRow("same value, type differs only in case")
            << true << false << false << QStringLiteral("old") << text("Text/Plain") << SecretWriteOutcome::Written
            << QByteArray(R"({"value":"old","contentType":"Text/Plain"})");
        QTest::newRow("same value, other type") << true << false << false << QStringLiteral("old")
                                                << text("application/json") << SecretWriteOutcome::Written
                                                << QByteArray(R"({"value":"old","contentType":"application/json"})");
        QTest::newRow("value differs only in case") << true << false << false << QStringLiteral("OLD") << text(nullptr)
                                                    << SecretWriteOutcome::Written
                                                    << QByteArray(R"({"value":"OLD","contentType":"text/plain"})");
        QTest::newRow("new value keeps the current type") << true << false << false << QStringLiteral("new")
                                                          << text(nullptr) << SecretWriteOutcome::Written
                                                          << QByteArray(R"({"value":"new","contentType":"text/plain"})");
        QTest::newRow("missing secret, no type") << false << false << false << QStringLiteral("new") << text(nullptr)
                                                 << SecretWriteOutcome::Written << QByteArray(R"({"value":"new"})");
        QTest::newRow("missing secret, type given") << false << false << false << QStringLiteral("new")
                                                    << text("text/csv") << SecretWriteOutcome::Written
                                                    << QByteArray(R"({"value":"new","contentType":"text/csv"})");
        QTest::newRow("disabled: the latest version's type") << true << true << false << QStringLiteral("old")
                                                             << text(nullptr) << SecretWriteOutcome::Written
                                                             << QByteArray(R"({"value":"old","contentType":"text/plain"})");
        QTest::newRow("read refused, write allowed") << true << false << true << QStringLiteral("old") << text(nullptr)
                                                     << SecretWriteOutcome::Written
                                                     << QByteArray(R"({"value":"old","contentType":"text/plain"})");
        QTest::newRow("read refused, type given") << true << false << true << QStringLiteral("old")
                                                  << text("application/json") << SecretWriteOutcome::Written
                                                  << QByteArray(R"({"value":"old","contentType":"application/json"})");
    }
    // Each row gets a new vault. An empty body means no PUT may be sent and the existing version
    // is reported. Otherwise exactly one signed PUT with that exact body is sent, and the newest
    // version is reported.
    void setChoosesTheContentTypeOfTheNewVersion()
    {
        QFETCH(bool, exists);
        QFETCH(bool, disabled);
        QFETCH(bool, forbidden);
        QFETCH(QString, value);
        QFETCH(std::optional<QString>, contentType);
        QFETCH(SecretWriteOutcome, outcome);
        QFETCH(QByteArray, body);
        FakeKeyVault &vault = addVault(QStringLiteral("kv-types"));
        QString current;
        if (exists) {
            Attributes attributes{QStringLiteral("text/plain")};
            attributes.enabled = !disabled;
            current = vault.setSecret(name, QStringLiteral("old"), attributes);
        }
        if (forbidden)
            vault.forbid(name);

        const auto results =
            CorvaneTest::wait(service().setSecretAsync({ref(vault)}, name, value, contentType));

        QCOMPARE(results.size(), size_t(1));
        // The error text is checked before the outcome, so a failing row prints the service's
        // message rather than only a mismatched outcome.
        QCOMPARE(results[0].error.value_or(QString()), QString());
        QCOMPARE(results[0].outcome, outcome);
        QCOMPARE(results[0].error, std::optional<QString>());
        const QList<FakeRequest> writes = puts(vault);
        if (body.isEmpty()) {
            QVERIFY(requests("PUT", QStringLiteral("/secrets/{name}"), vault).isEmpty());
            QCOMPARE(results[0].version, std::optional<QString>(current));
        } else {
            QCOMPARE(writes.size(), 1);
            QCOMPARE(writes.first().body, body);
            QCOMPARE(results[0].version, std::optional<QString>(vault.versions(name).last()));
        }
    }

    // A copy forces the source's text/plain onto each target. kv-other-type (application/json) and
    // kv-untyped are rewritten even though their value already matches. kv-same matches in both
    // value and type and is left untouched.
    void copyForcesTheSourcesContentType()
    {
        FakeKeyVault &source = addVault(QStringLiteral("kv-source"));
        FakeKeyVault &otherType = addVault(QStringLiteral("kv-other-type"));
        FakeKeyVault &same = addVault(QStringLiteral("kv-same"));
        FakeKeyVault &untyped = addVault(QStringLiteral("kv-untyped"));
        source.setSecret(name, QStringLiteral("v1"), Attributes{QStringLiteral("text/plain")});
        otherType.setSecret(name, QStringLiteral("v1"), Attributes{QStringLiteral("application/json")});
        const QString sameVersion = same.setSecret(name, QStringLiteral("v1"), Attributes{QStringLiteral("text/plain")});
        untyped.setSecret(name, QStringLiteral("v1"));

        const auto results = CorvaneTest::wait(
            service().copySecretAsync(ref(source), {ref(otherType), ref(same), ref(untyped)}, name));

        QCOMPARE(results.size(), size_t(3));
        QCOMPARE(results[0].outcome, SecretWriteOutcome::Written);
        QCOMPARE(results[1], (SecretWriteResult{ref(same), SecretWriteOutcome::AlreadySame, sameVersion, std::nullopt}));
        QCOMPARE(results[2].outcome, SecretWriteOutcome::Written);
        const QByteArray expected = R"({"value":"v1","contentType":"text/plain"})";
        QCOMPARE(puts(otherType).first().body, expected);
        QCOMPARE(puts(untyped).first().body, expected);
        QVERIFY(requests("PUT", QStringLiteral("/secrets/{name}"), same).isEmpty());
    }

    void copyFailsAsAWholeWhenTheSourceCannotBeRead_data()
    {
        QTest::addColumn<bool>("forbidden");
        QTest::addColumn<int>("status");
        QTest::newRow("missing") << false << 404;
        QTest::newRow("refused") << true << 403;
    }
    // A missing source (404) or a refused read (403) throws for the whole copy. The target vault
    // sees no request of any method, since the wildcard pattern matches every path.
    void copyFailsAsAWholeWhenTheSourceCannotBeRead()
    {
        QFETCH(bool, forbidden);
        QFETCH(int, status);
        FakeKeyVault &source = addVault(QStringLiteral("kv-source"));
        FakeKeyVault &target = addVault(QStringLiteral("kv-target"));
        if (forbidden) {
            source.setSecret(name, QStringLiteral("v1"));
            source.forbid(name);
        }

        try {
            CorvaneTest::wait(service().copySecretAsync(ref(source), {ref(target)}, name));
            QFAIL("the copy did not fail");
        } catch (const KeyVaultRequestException &error) {
            QCOMPARE(error.status(), status);
        }
        QVERIFY(requests("*", QStringLiteral("/{*path}"), target).isEmpty());
    }

    // Four names give three results. API-KEY repeats Api-Key when case is ignored and is dropped,
    // and the first spelling is kept. gone is missing from the source, so each target gets Failed
    // with a not-found message naming the source vault. walled can't be read, so each target gets
    // the service's refusal text.
    void syncCopiesEachNameOnceAndFailsOnlyTheNamesTheSourceLacks()
    {
        FakeKeyVault &source = addVault(QStringLiteral("kv-source"));
        FakeKeyVault &first = addVault(QStringLiteral("kv-first"));
        FakeKeyVault &second = addVault(QStringLiteral("kv-second"));
        source.setSecret(QStringLiteral("Api-Key"), QStringLiteral("k1"));
        source.setSecret(QStringLiteral("walled"), QStringLiteral("w1"));
        source.forbid(QStringLiteral("walled"));

        const auto results = CorvaneTest::wait(service().syncSecretsAsync(
            ref(source), {ref(first), ref(second)},
            {QStringLiteral("Api-Key"), QStringLiteral("gone"), QStringLiteral("API-KEY"), QStringLiteral("walled")}));

        QCOMPARE(results.size(), size_t(3));
        QCOMPARE(results[0].secretName, QStringLiteral("Api-Key"));
        QCOMPARE(results[0].results.size(), 2);
        QCOMPARE(results[0].results[0].outcome, SecretWriteOutcome::Written);
        QCOMPARE(results[0].results[1].vault, ref(second));
        QCOMPARE(results[0].results[1].outcome, SecretWriteOutcome::Written);
        const QString notFound = QStringLiteral("gone was not found in kv-source.");
        QCOMPARE(results[1], (SecretSyncResult{QStringLiteral("gone"),
                                               {SecretWriteResult{ref(first), SecretWriteOutcome::Failed,
                                                                  std::nullopt, notFound},
                                                SecretWriteResult{ref(second), SecretWriteOutcome::Failed,
                                                                  std::nullopt, notFound}}}));
        const QString refused = QStringLiteral("The user, group or application 'appid=fake' does not have secrets get "
                                               "permission on key vault 'kv-source'.");
        QCOMPARE(results[2].results.size(), 2);
        QCOMPARE(results[2].results[0].error, std::optional<QString>(refused));
        QCOMPARE(results[2].results[1].error, std::optional<QString>(refused));
        // Only one PUT reaches kv-first, because the dropped upper-case spelling sent nothing.
        QCOMPARE(puts(first).size(), 1);
        QCOMPARE(first.latestValue(QStringLiteral("api-key")), std::optional<QString>(QStringLiteral("k1")));
    }

    // Ten secrets, with 20 ms latency on both source and target. All are written, and the peak
    // number of concurrent requests stays within maxParallelSyncs.
    void syncCopiesAtMostFourSecretsAtATime()
    {
        FakeKeyVault &source = addVault(QStringLiteral("kv-source"));
        FakeKeyVault &target = addVault(QStringLiteral("kv-target"));
        source.setLatency(20ms);
        target.setLatency(20ms);
        QStringList names;
        for (int i = 0; i < 10; ++i) {
            names.append(QStringLiteral("secret-%1").arg(i));
            source.setSecret(names.last(), QStringLiteral("v"));
        }

        const auto results = CorvaneTest::wait(service().syncSecretsAsync(ref(source), {ref(target)}, names));

        QCOMPARE(results.size(), size_t(10));
        for (const auto &result : results)
            QCOMPARE(result.results.value(0).outcome, SecretWriteOutcome::Written);
        QVERIFY(m_cloud->peakInFlight() <= VaultService::maxParallelSyncs);
    }

    // Empty lists of targets or names return empty results without sending any request, not even
    // the unsigned first one.
    void emptyListsGiveEmptyResults()
    {
        FakeKeyVault &source = addVault(QStringLiteral("kv-source"));
        VaultService vaults = service();
        QVERIFY(CorvaneTest::wait(vaults.setSecretAsync({}, name, QStringLiteral("v"), std::nullopt)).empty());
        QVERIFY(CorvaneTest::wait(vaults.syncSecretsAsync(ref(source), {}, {})).empty());
        QVERIFY(CorvaneTest::wait(vaults.deleteSecretAsync({}, name)).empty());
        QVERIFY(CorvaneTest::wait(vaults.recoverSecretAsync({}, name)).empty());
        QVERIFY(m_cloud->journal().isEmpty());
    }

    // Rolling back to the current version reports AlreadySame and writes nothing. Rolling back to
    // the old version PUTs its value and type as a third version. An unknown version id comes back
    // as a Failed result with a not-found message, without throwing.
    void rollbackWritesTheOldValueAgainAsANewVersion()
    {
        FakeKeyVault &vault = addVault(QStringLiteral("kv-roll"));
        const QString old = vault.setSecret(name, QStringLiteral("v1"), Attributes{QStringLiteral("text/plain")});
        const QString current = vault.setSecret(name, QStringLiteral("v2"));
        VaultService vaults = service();

        const SecretWriteResult same = CorvaneTest::wait(vaults.rollbackSecretAsync(ref(vault), name, current));
        QCOMPARE(same, (SecretWriteResult{ref(vault), SecretWriteOutcome::AlreadySame, current, std::nullopt}));

        const SecretWriteResult back = CorvaneTest::wait(vaults.rollbackSecretAsync(ref(vault), name, old));
        QCOMPARE(back.outcome, SecretWriteOutcome::Written);
        QCOMPARE(vault.versions(name).size(), 3);
        QCOMPARE(back.version, std::optional<QString>(vault.versions(name).last()));
        QCOMPARE(puts(vault).size(), 1);
        QCOMPARE(puts(vault).first().body, QByteArray(R"({"value":"v1","contentType":"text/plain"})"));

        const SecretWriteResult missing =
            CorvaneTest::wait(vaults.rollbackSecretAsync(ref(vault), name, QStringLiteral("0123abcd")));
        QCOMPARE(missing, (SecretWriteResult{ref(vault), SecretWriteOutcome::Failed, std::nullopt,
                                             QStringLiteral("Version 0123abcd of db-password was not found.")}));
    }

    // A version of only spaces fails argument validation, naming Version, before any request is
    // sent.
    void rollbackToABlankVersionFailsBeforeAnyRequest()
    {
        FakeKeyVault &vault = addVault(QStringLiteral("kv-roll"));
        try {
            CorvaneTest::wait(service().rollbackSecretAsync(ref(vault), name, QStringLiteral("  ")));
            QFAIL("a blank version was accepted");
        } catch (const Corvane::Core::ArgumentException &error) {
            QCOMPARE(error.paramName(), QStringLiteral("Version"));
        }
        QVERIFY(m_cloud->journal().isEmpty());
    }

    // kv-holder finishes its soft delete only after three polls, so four signed GETs on the
    // deleted secret are sent, and its purge date is more than 89 days away. kv-lacking reports
    // NotFound with no error. kv-walled fails with the first line of the firewall text.
    void deleteWaitsForTheSoftDeleteAndReportsEachVault()
    {
        FakeKeyVault &holder = addVault(QStringLiteral("kv-holder"));
        FakeKeyVault &lacking = addVault(QStringLiteral("kv-lacking"));
        FakeKeyVault &walled = addVault(QStringLiteral("kv-walled"));
        holder.setSecret(name, QStringLiteral("v"));
        holder.setCompletionPolls(3);
        walled.setFirewall(true);

        const auto results =
            CorvaneTest::wait(service().deleteSecretAsync({ref(holder), ref(lacking), ref(walled)}, name));

        QCOMPARE(results.size(), size_t(3));
        QCOMPARE(results[0].vault, ref(holder));
        QCOMPARE(results[0].outcome, SecretDeleteOutcome::Deleted);
        QVERIFY(results[0].scheduledPurgeDate.has_value());
        QVERIFY(*results[0].scheduledPurgeDate > QDateTime::currentDateTimeUtc().addDays(89));
        QCOMPARE(results[1], (SecretDeleteResult{ref(lacking), SecretDeleteOutcome::NotFound, std::nullopt, std::nullopt}));
        QCOMPARE(results[2], (SecretDeleteResult{ref(walled), SecretDeleteOutcome::Failed, std::nullopt,
                                                 QStringLiteral("Client address is not authorized and caller is not "
                                                                "a trusted service.")}));
        // Three polls saw the delete still running; the fourth found it done.
        QCOMPARE(polls(QStringLiteral("/deletedsecrets/{name}"), holder), 4);
        QVERIFY(holder.isDeleted(name));
    }

    // The first poll of the deleted secret is refused with 403. Polling stops after that one
    // request, and the result is still Deleted with no error.
    void deleteIsReportedWhenReadingDeletedSecretsIsRefusedDuringTheWait()
    {
        FakeKeyVault &vault = addVault(QStringLiteral("kv-nolist"));
        vault.setSecret(name, QStringLiteral("v"));
        vault.setCompletionPolls(3);
        m_cloud->script("GET", QStringLiteral("/deletedsecrets/{name}"),
                        FakeKeyVault::error(403, QStringLiteral("Forbidden"),
                                            QStringLiteral("The user does not have secrets get permission on deleted "
                                                           "secrets.\nFor help see the documentation.")),
                        vault.name());

        const auto results = CorvaneTest::wait(service().deleteSecretAsync({ref(vault)}, name));

        QCOMPARE(results.size(), size_t(1));
        QCOMPARE(results[0].outcome, SecretDeleteOutcome::Deleted);
        QCOMPARE(results[0].error, std::optional<QString>());
        QCOMPARE(requests("GET", QStringLiteral("/deletedsecrets/{name}"), vault).size(), 1);
    }

    void deleteWaitEndsAtItsLimitAndStillReportsDeleted()
    {
        FakeKeyVault &vault = addVault(QStringLiteral("kv-slow"));
        vault.setSecret(name, QStringLiteral("v"));
        vault.setCompletionPolls(1000);

        // A poll every 10 s against a limit of 50 s: six polls, then the wait gives up.
        const auto results = CorvaneTest::wait(service(10s, 50s).deleteSecretAsync({ref(vault)}, name));

        QCOMPARE(results.size(), size_t(1));
        // Reaching the wait's own limit is no failure: the outcome is still Deleted.
        QCOMPARE(results[0].outcome, SecretDeleteOutcome::Deleted);
        QCOMPARE(polls(QStringLiteral("/deletedsecrets/{name}"), vault), 6);
    }

    // The fake never completes, each request takes 20 ms, and a timer asks to stop after 200 ms.
    // The call must throw OperationCanceledException, and at least one poll must have gone out
    // before the stop.
    void deleteWaitStoppedByTheCallerIsACancelNotADelete()
    {
        FakeKeyVault &vault = addVault(QStringLiteral("kv-stopped"));
        vault.setSecret(name, QStringLiteral("v"));
        vault.setCompletionPolls(1000);
        vault.setLatency(20ms);
        std::stop_source stop;
        QTimer::singleShot(200ms, [&stop] { stop.request_stop(); });

        // Unlike the wait's own limit, the caller's stop is no outcome to report.
        QVERIFY_THROWS_EXCEPTION(Corvane::Core::OperationCanceledException,
                                 CorvaneTest::wait(service().deleteSecretAsync({ref(vault)}, name, stop.get_token())));
        QVERIFY(polls(QStringLiteral("/deletedsecrets/{name}"), vault) >= 1);
    }

    void changesWithoutAnAnswerAreNotSentAgain_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("delete") << QByteArray("DELETE") << QStringLiteral("/secrets/{name}");
        QTest::newRow("recover") << QByteArray("POST") << QStringLiteral("/deletedsecrets/{name}/recover");
    }
    void changesWithoutAnAnswerAreNotSentAgain()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, pattern);
        FakeKeyVault &vault = addVault(QStringLiteral("kv-cut"));
        vault.setSecret(name, QStringLiteral("v"));
        // The sign-in challenge, then an answer cut off half-way: the vault may
        // have acted, so sending it again could report a change that happened as
        // "not found".
        m_cloud->script(method, pattern,
                        FakeKeyVault::error(401, QStringLiteral("Unauthorized"), QStringLiteral("Sign in."))
                            .withHeader("WWW-Authenticate",
                                        QStringLiteral("Bearer authorization=\"%1/%2\", resource=\"%3\"")
                                            .arg(m_cloud->url().toString(), FakeKeyVault::tenantId,
                                                 FakeKeyVault::resource)
                                            .toUtf8()),
                        vault.name());
        // The body announces 100 bytes, sends only a few, and the connection then closes. The
        // client sees an answer cut off half-way and throws an HttpRequestException.
        m_cloud->script(method, pattern,
                        FakeResponse::text(200, "{\"recov").withHeader("Content-Length", "100").closing(),
                        vault.name());
        VaultService vaults = service();

        if (method == "DELETE")
            QVERIFY_THROWS_EXCEPTION(Corvane::Core::Http::HttpRequestException,
                                     CorvaneTest::wait(vaults.deleteSecretAsync({ref(vault)}, name)));
        else
            QVERIFY_THROWS_EXCEPTION(Corvane::Core::Http::HttpRequestException,
                                     CorvaneTest::wait(vaults.recoverSecretAsync({ref(vault)}, name)));
        // The challenge, then the one attempt with a token.
        QCOMPARE(requests(method, pattern, vault).size(), 2);
    }

    // kv-deleted is first deleted with immediate completion, then set to finish its recovery after
    // two polls. The journal is cleared so only the recover call is counted: three signed reads of
    // the live secret, the third finding it back. kv-live was never deleted and reports NotDeleted
    // with no error.
    void recoverReportsNotDeletedAndWaitsForTheRecovery()
    {
        FakeKeyVault &deleted = addVault(QStringLiteral("kv-deleted"));
        FakeKeyVault &live = addVault(QStringLiteral("kv-live"));
        deleted.setSecret(name, QStringLiteral("v"));
        deleted.setCompletionPolls(0);
        live.setSecret(name, QStringLiteral("v"));
        VaultService vaults = service();
        CorvaneTest::wait(vaults.deleteSecretAsync({ref(deleted)}, name));
        deleted.setCompletionPolls(2);
        m_cloud->clearJournal();

        const auto results = CorvaneTest::wait(vaults.recoverSecretAsync({ref(deleted), ref(live)}, name));

        QCOMPARE(results.size(), size_t(2));
        QCOMPARE(results[0], (SecretRecoverResult{ref(deleted), SecretRecoverOutcome::Recovered, std::nullopt}));
        QCOMPARE(results[1], (SecretRecoverResult{ref(live), SecretRecoverOutcome::NotDeleted, std::nullopt}));
        QCOMPARE(polls(QStringLiteral("/secrets/{name}"), deleted), 3);
        QVERIFY(!deleted.isDeleted(name));
        QCOMPARE(deleted.latestValue(name), std::optional<QString>(QStringLiteral("v")));
    }

    // A page size of 1 makes the deleted list arrive one item per page. Secrets are deleted in the
    // order gamma, beta, Alpha but come back as Alpha, beta, gamma, and kept is absent. Each purge
    // date is exactly 90 days after its deletion date.
    void deletedSecretsAreListedByNameIgnoringCase()
    {
        FakeKeyVault &vault = addVault(QStringLiteral("kv-bin"));
        vault.setPageSize(1);
        vault.setCompletionPolls(0);
        for (const char *secret : {"beta", "Alpha", "gamma", "kept"})
            vault.setSecret(QString::fromLatin1(secret), QStringLiteral("v"));
        VaultService vaults = service();
        CorvaneTest::wait(vaults.deleteSecretAsync({ref(vault)}, QStringLiteral("gamma")));
        CorvaneTest::wait(vaults.deleteSecretAsync({ref(vault)}, QStringLiteral("beta")));
        CorvaneTest::wait(vaults.deleteSecretAsync({ref(vault)}, QStringLiteral("Alpha")));

        const auto deleted = CorvaneTest::wait(vaults.getDeletedSecretsAsync(vault.vaultUri()));

        QCOMPARE(deleted.size(), size_t(3));
        QCOMPARE(deleted[0].name, QStringLiteral("Alpha"));
        QCOMPARE(deleted[1].name, QStringLiteral("beta"));
        QCOMPARE(deleted[2].name, QStringLiteral("gamma"));
        for (const auto &secret : deleted) {
            QVERIFY(secret.deletedOn.has_value());
            QCOMPARE(secret.scheduledPurgeDate, std::optional<QDateTime>(secret.deletedOn->addDays(90)));
        }
    }
};

CORVANE_TEST_MAIN(VaultServiceWriteTest)
#include "VaultServiceWriteTest.moc"
