/*
 * Reads, compares and changes key vault secrets across many vaults at once, and lists the vaults
 * themselves through a Resource Graph query. The constructor fills one Fields record, shared
 * read-only by pointer; each public coroutine copies that pointer before its first suspension, so
 * its work does not depend on the service object afterwards. Per-vault and per-secret work lives
 * in the static Steps and WriteSteps helpers, which build a SecretClient per address, run one task
 * per vault or secret and gather them with whenAllAsync in input order. AsyncLimiter instances
 * bound concurrent reads and syncs; comparisons fingerprint values under a per-call
 * FingerprintKey.
 */
#include "VaultService.h"

#include "FingerprintKey.h"
#include "SecretAge.h"
#include "FingerprintGroups.h"
#include "History/VaultAuditService.h"
#include "KeyVault/KeyVaultRequestException.h"

#include <Corvane.Core/ArgumentException.h>
#include <Corvane.Core/ArgumentOutOfRangeException.h>
#include <Corvane.Core/Async/AsyncLimiter.h>
#include <Corvane.Core/Async/WhenAll.h>
#include <Corvane.Core/Async/Yield.h>
#include <Corvane.Core/Diagnostics/DiagnosticHttp.h>
#include <Corvane.Core/OrdinalIgnoreCase.h>
#include <Corvane.Core/Resources/ResourceGraphService.h>

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

namespace Corvane::Vault {

using Corvane::Core::OrdinalIgnoreCase;
using Corvane::Core::Async::AsyncLimiter;
using KeyVault::KeyVaultRequestException;
using KeyVault::SecretClient;
using KeyVault::SecretProperties;

// Content types that mark a secret as backing a certificate; isCertificateSecret compares them
// ignoring case, so "Application/X-PKCS12" matches too.
const QStringList VaultService::certificateContentTypes{QStringLiteral("application/x-pkcs12"),
                                                        QStringLiteral("application/x-pem-file")};

// Lists every key vault resource, left-joined to its subscription so that a vault whose
// subscription is not found is still listed with an empty subscription name. The projected column
// names are the ones getVaultsAsync reads with getText, so renaming one here empties that field
// there. Rows come ordered by name, which findVaultAsync's first-match loop inherits.
const QString VaultService::vaultQuery = QStringList{
    QStringLiteral("resources"),
    QStringLiteral("| where type =~ \"microsoft.keyvault/vaults\""),
    QStringLiteral("| join kind=leftouter (resourcecontainers | where type =~ \"microsoft.resources/subscriptions\" | "
                   "project subscriptionId, subscriptionName = name) on subscriptionId"),
    QStringLiteral("| project id, name, vaultUri = tostring(properties.vaultUri), location, resourceGroup, "
                   "subscriptionId, subscriptionName, tenantId"),
    QStringLiteral("| order by name asc"),
}.join(QLatin1Char('\n'));

// Everything the operations need, set once in the constructor and then only read; Steps and
// WriteSteps take it as a shared pointer to const, so a running operation keeps it alive.
struct VaultService::Fields
{
    std::shared_ptr<Core::Identity::TokenCredential> credential;
    Core::Http::HttpClient http;
    Core::AzureEndpoints endpoints;
    std::shared_ptr<Core::Resources::IResourceGraphService> graph;
    // Carries the diagnostic per-retry policy the constructor appends, so every client made by
    // clientFor has it.
    KeyVault::SecretClientOptions options;
    // Set by the constructor when not given, so the history code dereferences it without a check.
    std::optional<Core::Resources::AzureRestClient> rest;
    // Replaced by a current-UTC-time reader when not given; getSecretsAsync classifies ages
    // against it, so a caller can pass a fixed clock.
    Clock clock;

    // A new client per call, from the shared credential, HTTP client, endpoints and options;
    // clients are not cached, so two calls for one address make two clients.
    SecretClient clientFor(const QUrl &vaultUri) const
    {
        return SecretClient(vaultUri, credential, http, endpoints, options);
    }
};

// The steps the operations share; static, so that they hold only what they are given.
struct VaultService::Steps
{
    using Limiter = std::shared_ptr<AsyncLimiter>;
    using FieldsPtr = std::shared_ptr<const Fields>;

    // Reads started between two turns of the event loop.
    static constexpr std::size_t readStartBatch = 64;

    // Lists the vault's secrets and, unless certificates are wanted, drops those
    // isCertificateSecret marks; the rest keep the listing's order. The client is a by-value
    // parameter, so it stays in the coroutine frame across the await.
    static QCoro::Task<std::vector<SecretProperties>> getSecretPropertiesAsync(SecretClient client,
                                                                              bool includeCertificates,
                                                                              std::stop_token cancel)
    {
        std::vector<SecretProperties> all = co_await client.getPropertiesOfSecretsAsync(cancel);
        std::vector<SecretProperties> kept;
        kept.reserve(all.size());
        for (auto &properties : all) {
            if (includeCertificates || !isCertificateSecret(properties))
                kept.push_back(std::move(properties));
        }
        co_return kept;
    }

    // Reads one secret's latest value for getSecretValuesAsync. A 404 or 403 becomes a SecretValue
    // with that state and the name asked for; any other service error is rethrown and fails the
    // whole call.
    static QCoro::Task<SecretValue> readOneValueAsync(SecretClient client, QString name, Limiter limiter,
                                                      std::stop_token cancel)
    {
        // The permit lives until this coroutine ends, so the limiter counts this read for its
        // whole length, whichever way it ends.
        const auto permit = co_await limiter->acquireAsync(cancel);
        try {
            const KeyVault::KeyVaultSecret secret = co_await client.getSecretAsync(name, QString(), cancel);
            // A secret with no value still counts as Present, with an empty string as its value.
            co_return SecretValue{secret.properties.name, ValueState::Present, secret.value.value_or(QString()),
                                  secret.properties.version, secret.properties.updatedOn};
        } catch (const KeyVaultRequestException &error) {
            const auto state = stateOf(error);
            // stateOf gives none for statuses other than 404 and 403, e.g. 500, and those are
            // rethrown unchanged.
            if (!state)
                throw;
            co_return SecretValue{name, *state, std::nullopt, std::nullopt, std::nullopt};
        }
    }

    // Reads one named version of a secret. A blank version is answered as Missing at once, with no
    // permit and no request: the client reads the latest version when given an empty one, as
    // readOneValueAsync relies on, so a blank would otherwise report the latest value.
    static QCoro::Task<SecretVersionValue> readOneVersionValueAsync(SecretClient client, QString name, QString version,
                                                                    Limiter limiter, std::stop_token cancel)
    {
        // Whitespace alone counts as blank too: "  " gives Missing, kept in the result with the
        // spelling given.
        if (version.trimmed().isEmpty())
            co_return SecretVersionValue{version, ValueState::Missing, std::nullopt};
        const auto permit = co_await limiter->acquireAsync(cancel);
        try {
            const KeyVault::KeyVaultSecret secret = co_await client.getSecretAsync(name, version, cancel);
            co_return SecretVersionValue{version, ValueState::Present, secret.value.value_or(QString())};
        } catch (const KeyVaultRequestException &error) {
            // The same 404 and 403 mapping as readOneValueAsync; the version asked for is kept in
            // the result either way.
            const auto state = stateOf(error);
            if (!state)
                throw;
            co_return SecretVersionValue{version, *state, std::nullopt};
        }
    }

    // One vault's fingerprints for a value comparison, with the vault's note.
    struct VaultFingerprints
    {
        // By secret name, ignoring case, one entry per listed secret.
        SecretFingerprints fingerprints;
        // A note for the report's errors column; set only when some reads were refused.
        std::optional<QString> error;
    };

    // One value held against its rule: a problem, a reason it was not checked, or neither.
    struct ValueCheck
    {
        // Set when the value was read and the rule rejected it.
        std::optional<QString> problem;
        // Set when the value could not be read; the value then counts as not checked rather than
        // as checked.
        std::optional<QString> notCheckedReason;
    };

    // One vault's part of a rules check.
    struct VaultCheck
    {
        // Missing required names and rejected values of this vault.
        QList<Rules::RuleProblem> problems;
        // Ruled secrets whose values could not be read, each with its reason.
        QList<Rules::RuleProblem> notChecked;
        // Values read and validated, whether they passed or not; values not read are not counted.
        qint32 valuesChecked = 0;
    };

    // One vault's listing for the name search; an error when the vault refused it.
    struct SearchListing
    {
        // The vault's secret names, sorted; empty when the listing failed.
        QStringList names;
        // The first line of the service's message when the listing failed.
        std::optional<QString> error;
    };

    using Key = std::shared_ptr<const FingerprintKey>;

    // Only an explicit false counts as disabled; a listing item with no enabled flag is taken as
    // enabled.
    static bool isDisabled(const SecretProperties &properties)
    {
        return properties.enabled.has_value() && !*properties.enabled;
    }

    // Lists one vault's names and sorts them ordinal ignoring case; the sort is stable, so "db"
    // and "DB" keep the listing's order between them.
    static QCoro::Task<QStringList> getSecretNamesAsync(SecretClient client, bool includeCertificates,
                                                        std::stop_token cancel)
    {
        const std::vector<SecretProperties> secrets =
            co_await getSecretPropertiesAsync(std::move(client), includeCertificates, cancel);
        QStringList names;
        names.reserve(qsizetype(secrets.size()));
        for (const auto &secret : secrets)
            names.append(secret.name);
        std::stable_sort(names.begin(), names.end(),
                         [](const QString &a, const QString &b) { return OrdinalIgnoreCase::compare(a, b) < 0; });
        co_return names;
    }

    // The steps below that take a vault's address make its client inside their
    // own task: a vault the client refuses then fails only its own task, and the
    // call still waits for every other vault before it fails.
    static QCoro::Task<QStringList> getSecretNamesAsync(FieldsPtr fields, QUrl vaultUri, bool includeCertificates,
                                                        std::stop_token cancel)
    {
        co_return co_await getSecretNamesAsync(fields->clientFor(vaultUri), includeCertificates, cancel);
    }

    // Fingerprints every listed secret of one vault. Each vault gets its own limiter, so up to
    // maxParallelReads reads run per vault, not in total. Reads are made in listing order and
    // collected in that order, so read[i] belongs to secrets[i].
    static QCoro::Task<VaultFingerprints> readFingerprintsAsync(FieldsPtr fields, QUrl vaultUri,
                                                                bool includeCertificates, Key key,
                                                                std::stop_token cancel)
    {
        const SecretClient client = fields->clientFor(vaultUri);
        const std::vector<SecretProperties> secrets =
            co_await getSecretPropertiesAsync(client, includeCertificates, cancel);
        auto limiter = std::make_shared<AsyncLimiter>(maxParallelReads);
        std::vector<QCoro::Task<SecretFingerprint>> reads;
        reads.reserve(secrets.size());
        // With 200 secrets the loop yields before reads 64, 128 and 192 (zero-based), three turns
        // in all; 64 secrets or fewer never yield.
        for (std::size_t i = 0; i < secrets.size(); ++i) {
            // Starting one read is quick, starting hundreds is not: the event
            // loop gets a turn between batches.
            if (i > 0 && i % readStartBatch == 0)
                co_await Core::Async::yieldToEventLoop();
            reads.push_back(readFingerprintAsync(client, secrets[i], key, limiter, cancel));
        }
        // A read that fails with a status other than 403 fails this vault's task, and with it the
        // whole comparison.
        const std::vector<SecretFingerprint> read = co_await Core::Async::whenAllAsync(std::move(reads));

        VaultFingerprints result;
        int unreadable = 0;
        for (std::size_t i = 0; i < secrets.size(); ++i) {
            // The map compares names ignoring case: if two listed names differ only by case, the
            // key keeps the first spelling and the later read replaces the fingerprint.
            result.fingerprints[secrets[i].name] = read[i];
            // Disabled secrets are not counted; only refused reads make the note.
            if (read[i].state == ValueState::Unreadable)
                ++unreadable;
        }
        // E.g. three refused reads give "3 value(s) could not be read. Check ..."; with none, the
        // vault's error stays empty.
        if (unreadable > 0)
            result.error = QString::number(unreadable)
                + QStringLiteral(" value(s) could not be read. Check you have Get permission on secrets in this vault.");
        co_return result;
    }

    // The listed version; the latest for a secrets listing, whose items carry no version.
    static QCoro::Task<SecretFingerprint> readFingerprintAsync(SecretClient client, SecretProperties secret, Key key,
                                                               Limiter limiter, std::stop_token cancel)
    {
        // Disabled secrets are answered without a permit or a request, since their values cannot
        // be read.
        if (isDisabled(secret))
            co_return SecretFingerprint{ValueState::Disabled, std::nullopt};
        const auto permit = co_await limiter->acquireAsync(cancel);
        try {
            // The version is the listed item's: empty for a secrets listing, so the latest is
            // read, and a specific one for the history's version listing.
            const KeyVault::KeyVaultSecret read = co_await client.getSecretAsync(secret.name, secret.version, cancel);
            co_return SecretFingerprint{ValueState::Present, key->createFingerprint(read.value)};
        } catch (const KeyVaultRequestException &error) {
            // Only 403 becomes Unreadable here, whether or not the service says the secret is
            // disabled; any other status, 404 included, is rethrown.
            if (error.status() != 403)
                throw;
        }
        // Reached only when the read was refused with 403.
        co_return SecretFingerprint{ValueState::Unreadable, std::nullopt};
    }

    // None when the vault has no such secret.
    static QCoro::Task<std::optional<SecretFingerprint>> readOneFingerprintAsync(FieldsPtr fields, QUrl vaultUri,
                                                                                 QString name, Key key,
                                                                                 std::stop_token cancel)
    {
        // Reads one name's latest value in one vault for getSecretStateAsync; no limiter, as each
        // vault makes a single read.
        const SecretClient client = fields->clientFor(vaultUri);
        try {
            const KeyVault::KeyVaultSecret read = co_await client.getSecretAsync(name, QString(), cancel);
            co_return SecretFingerprint{ValueState::Present, key->createFingerprint(read.value)};
        } catch (const KeyVaultRequestException &error) {
            const auto state = stateOf(error);
            if (!state)
                throw;
            // Missing becomes none, which toFingerprintMap turns into an empty map and buildRow
            // then into a Missing cell.
            if (*state == ValueState::Missing)
                co_return std::nullopt;
            // Disabled or Unreadable, with no fingerprint.
            co_return SecretFingerprint{*state, std::nullopt};
        }
    }

    // An empty map when the vault has no such secret, else one entry under the name asked for.
    static SecretFingerprints toFingerprintMap(const QString &name, const std::optional<SecretFingerprint> &read)
    {
        SecretFingerprints map;
        if (read)
            map.emplace(name, *read);
        return map;
    }

    // Lists one vault for the search; a service error becomes the text of a problem line instead
    // of failing the search, so one refusing vault does not hide the others' matches. Other
    // exceptions still propagate.
    static QCoro::Task<SearchListing> listForSearchAsync(FieldsPtr fields, QUrl vaultUri, bool includeCertificates,
                                                         std::stop_token cancel)
    {
        const SecretClient client = fields->clientFor(vaultUri);
        try {
            QStringList names = co_await getSecretNamesAsync(client, includeCertificates, cancel);
            co_return SearchListing{std::move(names), std::nullopt};
        } catch (const KeyVaultRequestException &error) {
            co_return SearchListing{{}, firstLine(error.message())};
        }
    }

    // A service message may run over several lines; a problem line shows only the first.
    static QString firstLine(const QString &text)
    {
        // E.g. "Forbidden.\r\nCode: X" gives "Forbidden.": the text is cut at the first line feed
        // and trimmed, which also drops the carriage return. Text with no line feed is only
        // trimmed.
        const qsizetype end = text.indexOf(QLatin1Char('\n'));
        return (end < 0 ? text : text.left(end)).trimmed();
    }

    // Checks one vault against the rules: ignored names are dropped first, required names are
    // looked for among the rest, and each remaining secret that has a value rule is read and
    // validated under this vault's own limiter.
    static QCoro::Task<VaultCheck> checkVaultAsync(FieldsPtr fields, QUrl vaultUri, QString vaultName,
                                                   Rules::VaultRules rules, bool includeCertificates,
                                                   std::stop_token cancel)
    {
        const SecretClient client = fields->clientFor(vaultUri);
        std::vector<SecretProperties> listed = co_await getSecretPropertiesAsync(client, includeCertificates, cancel);
        std::vector<SecretProperties> kept;
        for (auto &secret : listed) {
            if (!rules.isIgnored(secret.name))
                kept.push_back(std::move(secret));
        }
        // A hash set ignoring case, so a required "Db" is met by a listed "DB".
        std::unordered_set<QString, OrdinalIgnoreCase::Hash, OrdinalIgnoreCase::Equal> names;
        for (const auto &secret : kept)
            names.insert(secret.name);

        VaultCheck result;
        // Names the rules ignore were dropped above, so an ignored name that is also required is
        // reported missing.
        for (const QString &required : rules.requiredNames()) {
            if (!names.contains(required))
                result.problems.append(
                    Rules::RuleProblem{vaultName, required, required + QStringLiteral(" is required but missing.")});
        }

        auto limiter = std::make_shared<AsyncLimiter>(maxParallelReads);
        std::vector<SecretProperties> governed;
        std::vector<QCoro::Task<ValueCheck>> checks;
        for (const auto &secret : kept) {
            if (!rules.hasValueRule(secret.name))
                continue;
            // governed and checks grow together, so checked[i] below belongs to governed[i].
            governed.push_back(secret);
            checks.push_back(checkValueAsync(client, secret, rules, limiter, cancel));
        }
        const std::vector<ValueCheck> checked = co_await Core::Async::whenAllAsync(std::move(checks));

        for (std::size_t i = 0; i < governed.size(); ++i) {
            const QString &name = governed[i].name;
            // A value that could not be read is listed as not checked and does not count toward
            // valuesChecked.
            if (checked[i].notCheckedReason) {
                result.notChecked.append(Rules::RuleProblem{vaultName, name, *checked[i].notCheckedReason});
                continue;
            }
            // E.g. five ruled secrets, one disabled and one rejected: notChecked gets one entry,
            // valuesChecked ends at four and problems gets one entry besides any missing required
            // names.
            ++result.valuesChecked;
            if (checked[i].problem)
                result.problems.append(Rules::RuleProblem{vaultName, name, *checked[i].problem});
        }
        co_return result;
    }

    // Validates the latest value of one ruled secret; a secret with no value is validated as an
    // empty string.
    static QCoro::Task<ValueCheck> checkValueAsync(SecretClient client, SecretProperties secret,
                                                   Rules::VaultRules rules, Limiter limiter, std::stop_token cancel)
    {
        // Disabled secrets are not read at all.
        if (isDisabled(secret))
            co_return ValueCheck{std::nullopt, QStringLiteral("disabled, so its value cannot be read.")};
        const auto permit = co_await limiter->acquireAsync(cancel);
        try {
            const KeyVault::KeyVaultSecret read = co_await client.getSecretAsync(secret.name, QString(), cancel);
            co_return ValueCheck{rules.validate(secret.name, read.value.value_or(QString())), std::nullopt};
        } catch (const KeyVaultRequestException &error) {
            // Only 403 turns into a not-checked reason; any other status, 404 included, fails this
            // vault's check and the whole call.
            if (error.status() != 403)
                throw;
        }
        co_return ValueCheck{std::nullopt, QStringLiteral("no permission to read the value.")};
    }

    // The states a read may end in instead of a value; none for a failure of the whole call.
    static std::optional<ValueState> stateOf(const KeyVaultRequestException &error)
    {
        // E.g. 404 gives Missing; 403 gives Disabled when the service's answer says so, else
        // Unreadable; 500 gives none, and the callers rethrow.
        if (error.status() == 404)
            return ValueState::Missing;
        if (error.status() == 403)
            return error.saysDisabled() ? ValueState::Disabled : ValueState::Unreadable;
        return std::nullopt;
    }

    // Each name once, ignoring case: the first spelling, in first-seen order.
    static QStringList distinct(const QStringList &names)
    {
        // E.g. ["Db", "db", "Api"] gives ["Db", "Api"]; callers make one request per result, so
        // repeated names cost no extra request.
        std::unordered_set<QString, OrdinalIgnoreCase::Hash, OrdinalIgnoreCase::Equal> seen;
        QStringList out;
        for (const QString &name : names) {
            if (seen.insert(name).second)
                out.append(name);
        }
        return out;
    }
};

// Fills the shared Fields and defaults whatever was not given. Fields is completed before it is
// stored, and afterwards only read through pointers to const.
VaultService::VaultService(std::shared_ptr<Core::Identity::TokenCredential> credential, Core::Http::HttpClient http,
                           Core::AzureEndpoints endpoints,
                           std::shared_ptr<Core::Resources::IResourceGraphService> graph,
                           std::optional<KeyVault::SecretClientOptions> options,
                           std::optional<Core::Resources::AzureRestClient> rest, Clock clock)
{
    // credential, http and endpoints are copied, not moved: the defaults below use them again.
    auto fields = std::make_shared<Fields>(Fields{credential, http, endpoints, std::move(graph),
                                                  options.value_or(KeyVault::SecretClientOptions{}), std::move(rest),
                                                  std::move(clock)});
    // Without a graph service given, vault listing uses a ResourceGraphService built from the same
    // credential, HTTP client and endpoints.
    if (!fields->graph)
        fields->graph = std::make_shared<Core::Resources::ResourceGraphService>(credential, http, endpoints);
    // Every attempt of every vault request is timed and logged, retries included.
    fields->options.perRetryPolicies.push_back(&Core::Diagnostics::DiagnosticHttp::Policy::processAsync);
    // The REST client serves the audit lookups; getVaultChangesAsync and lookupAuditAsync
    // dereference it without a check.
    if (!fields->rest)
        fields->rest.emplace(credential, http, endpoints);
    // A clock that was not given reads the current UTC time.
    if (!fields->clock)
        fields->clock = [] { return QDateTime::currentDateTimeUtc(); };
    m_fields = std::move(fields);
}

// A secret counts as a certificate's when the service marks it managed, or when its content type
// is one of certificateContentTypes ignoring case. No content type compares as an empty string and
// matches neither.
bool VaultService::isCertificateSecret(const SecretProperties &properties)
{
    if (properties.managed)
        return true;
    const QString contentType = properties.contentType.value_or(QString());
    return std::any_of(certificateContentTypes.begin(), certificateContentTypes.end(),
                       [&](const QString &type) { return OrdinalIgnoreCase::equals(type, contentType); });
}

// A row without the member gives "", which VaultInfo keeps for missing text.
QString VaultService::getText(const nlohmann::json &row, const char *name)
{
    return Core::Json::stringMember(row, name).value_or(QString());
}

// Lists the vaults Resource Graph knows, for the tenant given if any. The graph pointer is copied
// before the await, so the coroutine uses nothing of this object after it resumes.
QCoro::Task<std::vector<VaultInfo>> VaultService::getVaultsAsync(std::optional<QString> tenantId,
                                                                 std::stop_token cancel)
{
    const auto graph = m_fields->graph;
    // queryAsync takes the query by value, so a copy of the shared constant is moved in.
    QString query = vaultQuery;
    const std::vector<nlohmann::json> rows = co_await graph->queryAsync(std::move(query), tenantId, cancel);
    std::vector<VaultInfo> vaults;
    for (const auto &row : rows) {
        // Strict parsing: an empty or unparsable address fails isValid, and one like "myvault"
        // with no scheme is relative; rows with either are left out.
        const QUrl vaultUri(getText(row, "vaultUri"), QUrl::StrictMode);
        if (!vaultUri.isValid() || vaultUri.isRelative())
            continue;
        vaults.push_back(VaultInfo{getText(row, "name"), vaultUri, getText(row, "location"),
                                   getText(row, "resourceGroup"), getText(row, "subscriptionId"),
                                   getText(row, "subscriptionName"), getText(row, "tenantId"), getText(row, "id")});
    }
    co_return vaults;
}

// Reads one secret's latest value as a RevealedSecret. Unlike getSecretValuesAsync, service
// errors, 404 and 403 included, are not turned into states; they reach the caller.
QCoro::Task<RevealedSecret> VaultService::getSecretValueAsync(QUrl vaultUri, QString name, std::stop_token cancel)
{
    const SecretClient client = m_fields->clientFor(vaultUri);
    const KeyVault::KeyVaultSecret secret = co_await client.getSecretAsync(name, QString(), cancel);
    // A secret with no value is revealed as an empty string.
    co_return RevealedSecret{secret.properties.name, secret.value.value_or(QString()), secret.properties.version,
                             secret.properties.updatedOn};
}

// Lists one vault's secrets with the attention each deserves, sorted by name ignoring case; the
// sort is stable, so names equal ignoring case keep the listing's order.
QCoro::Task<std::vector<SecretSummary>> VaultService::getSecretsAsync(QUrl vaultUri, bool includeCertificates,
                                                                      std::stop_token cancel)
{
    const auto fields = m_fields;
    const std::vector<SecretProperties> secrets =
        co_await Steps::getSecretPropertiesAsync(fields->clientFor(vaultUri), includeCertificates, cancel);
    // One reading of the clock, taken after the listing, serves every secret, so all summaries of
    // one listing are classified against the same instant.
    const QDateTime now = fields->clock().toUTC();
    std::vector<SecretSummary> summaries;
    summaries.reserve(secrets.size());
    for (const auto &secret : secrets) {
        // An absent enabled flag reads as enabled, as in isDisabled.
        summaries.push_back(SecretSummary{secret.name, secret.updatedOn, secret.contentType,
                                          secret.enabled.value_or(true), secret.expiresOn,
                                          SecretAge::classify(now, secret.updatedOn, secret.expiresOn)});
    }
    std::stable_sort(summaries.begin(), summaries.end(), [](const SecretSummary &a, const SecretSummary &b) {
        return OrdinalIgnoreCase::compare(a.name, b.name) < 0;
    });
    co_return summaries;
}

// Reads the latest value of each name. Names are first made distinct ignoring case, so ["Db",
// "DB"] makes one read and one result; results follow first appearance. All reads share one
// limiter; 404 and 403 become states, any other error fails the call.
QCoro::Task<std::vector<SecretValue>> VaultService::getSecretValuesAsync(QUrl vaultUri, QStringList names,
                                                                         std::stop_token cancel)
{
    const SecretClient client = m_fields->clientFor(vaultUri);
    auto limiter = std::make_shared<AsyncLimiter>(maxParallelReads);
    std::vector<QCoro::Task<SecretValue>> reads;
    for (const QString &name : Steps::distinct(names))
        reads.push_back(Steps::readOneValueAsync(client, name, limiter, cancel));
    co_return co_await Core::Async::whenAllAsync(std::move(reads));
}

// The same for versions of one secret: versions are made distinct ignoring case too, and blank
// ones come back Missing without a request.
QCoro::Task<std::vector<SecretVersionValue>> VaultService::getSecretVersionValuesAsync(QUrl vaultUri, QString name,
                                                                                       QStringList versions,
                                                                                       std::stop_token cancel)
{
    const SecretClient client = m_fields->clientFor(vaultUri);
    auto limiter = std::make_shared<AsyncLimiter>(maxParallelReads);
    std::vector<QCoro::Task<SecretVersionValue>> reads;
    for (const QString &version : Steps::distinct(versions))
        reads.push_back(Steps::readOneVersionValueAsync(client, name, version, limiter, cancel));
    co_return co_await Core::Async::whenAllAsync(std::move(reads));
}

// Lists every vault's names at once and builds the name report from them, one list per vault in
// the order of vaults. A vault whose listing fails fails the whole call, after the others end.
QCoro::Task<NameDriftReport> VaultService::getNameDriftAsync(QList<VaultReference> vaults, bool includeCertificates,
                                                             std::stop_token cancel)
{
    const auto fields = m_fields;
    std::vector<QCoro::Task<QStringList>> listings;
    for (const VaultReference &vault : vaults)
        listings.push_back(Steps::getSecretNamesAsync(fields, vault.vaultUri, includeCertificates, cancel));
    const std::vector<QStringList> names = co_await Core::Async::whenAllAsync(std::move(listings));
    co_return NameDriftReport::build(vaults, QList<QStringList>(names.begin(), names.end()));
}

// Fingerprints every secret of every vault under one fresh key and builds the value report; each
// vault's refused reads become its error note.
QCoro::Task<ValueDriftReport> VaultService::getValueDriftAsync(QList<VaultReference> vaults, bool includeCertificates,
                                                               std::stop_token cancel)
{
    const auto fields = m_fields;
    // Every vault's reads share this key and end before it goes, so it is wiped on every path.
    const auto key = std::make_shared<const FingerprintKey>();
    std::vector<QCoro::Task<Steps::VaultFingerprints>> reads;
    for (const VaultReference &vault : vaults)
        reads.push_back(Steps::readFingerprintsAsync(fields, vault.vaultUri, includeCertificates, key, cancel));
    const std::vector<Steps::VaultFingerprints> read = co_await Core::Async::whenAllAsync(std::move(reads));
    QList<SecretFingerprints> fingerprints;
    QList<std::optional<QString>> errors;
    // read is in vault order, so fingerprints and errors line up with vaults and build's size
    // check holds.
    for (const auto &vault : read) {
        fingerprints.append(vault.fingerprints);
        errors.append(vault.error);
    }
    co_return ValueDriftReport::build(vaults, fingerprints, errors);
}

// Compares one named secret across vaults. The report has one row when any vault holds the name
// and none otherwise; e.g. three vaults with the name in two give one row with a Missing cell for
// the third.
QCoro::Task<ValueDriftReport> VaultService::getSecretStateAsync(QList<VaultReference> vaults, QString name,
                                                                std::stop_token cancel)
{
    const auto fields = m_fields;
    const auto key = std::make_shared<const FingerprintKey>();
    std::vector<QCoro::Task<std::optional<SecretFingerprint>>> reads;
    for (const VaultReference &vault : vaults)
        reads.push_back(Steps::readOneFingerprintAsync(fields, vault.vaultUri, name, key, cancel));
    const std::vector<std::optional<SecretFingerprint>> read = co_await Core::Async::whenAllAsync(std::move(reads));
    QList<SecretFingerprints> fingerprints;
    for (const auto &one : read)
        fingerprints.append(Steps::toFingerprintMap(name, one));
    // There are no per-vault notes here, so errors is vaults.size() empty entries, which build's
    // size check requires.
    co_return ValueDriftReport::build(vaults, fingerprints, QList<std::optional<QString>>(vaults.size()));
}

// Finds secrets whose names contain the search text, ignoring case, in every given vault; vaults
// come as VaultInfo because matches carry the region.
QCoro::Task<SecretSearchResult> VaultService::findSecretsAsync(std::vector<VaultInfo> vaults, QString searchText,
                                                               bool includeCertificates, std::stop_token cancel)
{
    const auto fields = m_fields;
    // A configuration key written with colons finds the secret that stores it with double dashes.
    const QString needle =
        OrdinalIgnoreCase::upper(searchText.trimmed().replace(QLatin1Char(':'), QStringLiteral("--")));
    std::vector<QCoro::Task<Steps::SearchListing>> listings;
    for (const VaultInfo &vault : vaults)
        listings.push_back(Steps::listForSearchAsync(fields, vault.vaultUri, includeCertificates, cancel));
    const std::vector<Steps::SearchListing> listed = co_await Core::Async::whenAllAsync(std::move(listings));

    SecretSearchResult result;
    // listed[i] belongs to vaults[i]; a vault's problem line is added after its matches.
    for (std::size_t i = 0; i < vaults.size(); ++i) {
        for (const QString &name : listed[i].names) {
            // E.g. a search for " ConnectionStrings:Db " becomes "CONNECTIONSTRINGS--DB" and
            // matches a secret listed as "ConnectionStrings--Db", whose name is upper-cased the
            // same way before the test.
            if (OrdinalIgnoreCase::upper(name).contains(needle))
                result.matches.append(SecretMatch{vaults[i].name, vaults[i].vaultUri, vaults[i].location, name});
        }
        // E.g. "kv-prod: Forbidden." for a vault named kv-prod whose listing was refused.
        if (listed[i].error)
            result.problems.append(vaults[i].name + QStringLiteral(": ") + *listed[i].error);
    }
    // The stable sort keeps listing order for matches equal on both names.
    std::stable_sort(result.matches.begin(), result.matches.end(), [](const SecretMatch &a, const SecretMatch &b) {
        const int byName = OrdinalIgnoreCase::compare(a.secretName, b.secretName);
        return byName != 0 ? byName < 0 : OrdinalIgnoreCase::compare(a.vaultName, b.vaultName) < 0;
    });
    co_return result;
}

// Checks every vault against one set of rules at once and merges the parts: problems and
// not-checked entries are appended in vault order and valuesChecked is summed.
QCoro::Task<Rules::RuleCheckReport> VaultService::checkRulesAsync(QList<VaultReference> vaults,
                                                                  Rules::VaultRules rules, bool includeCertificates,
                                                                  std::stop_token cancel)
{
    const auto fields = m_fields;
    std::vector<QCoro::Task<Steps::VaultCheck>> checks;
    for (const VaultReference &vault : vaults)
        checks.push_back(Steps::checkVaultAsync(fields, vault.vaultUri, vault.name, rules, includeCertificates, cancel));
    const std::vector<Steps::VaultCheck> checked = co_await Core::Async::whenAllAsync(std::move(checks));
    // Starts with the vaults checked, no entries and a zero count.
    Rules::RuleCheckReport report{vaults, {}, {}, 0};
    for (const auto &vault : checked) {
        report.problems.append(vault.problems);
        report.notChecked.append(vault.notChecked);
        report.valuesChecked += vault.valuesChecked;
    }
    co_return report;
}

// The steps of the writes; static, like Steps, so that a write may outlive the
// service object it was started on.
struct VaultService::WriteSteps
{
    using FieldsPtr = std::shared_ptr<const Fields>;

    // A Failed result carrying the reason, with no version.
    static SecretWriteResult failed(const VaultReference &vault, QString error)
    {
        return SecretWriteResult{vault, SecretWriteOutcome::Failed, std::nullopt, std::move(error)};
    }

    // The one way a value is written: the secret's current version is read first,
    // and nothing is written when it already holds the value (and the content
    // type, when one is given or forced).
    static QCoro::Task<SecretWriteResult> setOneAsync(FieldsPtr fields, VaultReference vault, QString name,
                                                      QString value, std::optional<QString> contentType,
                                                      bool forceContentType, std::stop_token cancel)
    {
        // Forcing the type with none asks for no content type at all, so a current version that
        // has one is not the same and gets a new version.
        const SecretClient client = fields->clientFor(vault.vaultUri);
        const bool typeGiven = contentType.has_value() || forceContentType;
        std::optional<QString> currentType;
        bool readRefused = false;
        std::optional<SecretWriteResult> outcome;
        try {
            const KeyVault::KeyVaultSecret current = co_await client.getSecretAsync(name, QString(), cancel);
            // E.g. forced with no type, a current version typed "text/plain" disagrees and a new
            // version is written even though the value is equal; neither given nor forced, the
            // type is not compared.
            const bool typesAgree = !typeGiven || current.properties.contentType == contentType;
            // A current version with no value compares as an empty string, so writing "" over it
            // is AlreadySame.
            if (typesAgree && current.value.value_or(QString()) == value)
                outcome = SecretWriteResult{vault, SecretWriteOutcome::AlreadySame, current.properties.version,
                                            std::nullopt};
            // Kept so that a write with no type given carries the current type over to the new
            // version.
            currentType = current.properties.contentType;
        } catch (const KeyVaultRequestException &error) {
            // 404: nothing there yet. 403: disabled, or its value may not be read;
            // writing a new version may still be allowed.
            if (error.status() == 403)
                readRefused = true;
            else if (error.status() != 404)
                outcome = failed(vault, firstLine(error.serviceMessage()));
        }
        // A value already in place or a failed read ends here; a 404 or 403 goes on to write.
        if (outcome)
            co_return *outcome;
        // When the read was refused and no type was given, the type is looked up through the
        // version listing instead; it stays none if that fails too.
        if (readRefused && !typeGiven)
            currentType = co_await tryGetLatestContentTypeAsync(client, name, cancel);

        // A given or forced type wins, even when it is none; otherwise the current type is kept.
        const std::optional<QString> writtenType = typeGiven ? contentType : currentType;
        try {
            // A refused write becomes Failed with the message's first line; the results of the
            // other vaults are not affected.
            const KeyVault::KeyVaultSecret written = co_await client.setSecretAsync(name, value, writtenType, cancel);
            outcome = SecretWriteResult{vault, SecretWriteOutcome::Written, written.properties.version, std::nullopt};
        } catch (const KeyVaultRequestException &error) {
            outcome = failed(vault, firstLine(error.serviceMessage()));
        }
        co_return *outcome;
    }

    // The content type of the most recently created version; none when there is
    // no version or the versions cannot be listed.
    static QCoro::Task<std::optional<QString>> tryGetLatestContentTypeAsync(SecretClient client, QString name,
                                                                           std::stop_token cancel)
    {
        // Picks the version with the latest creation time from the version listing. A version
        // replaces the pick only when both have a creation time and it is strictly later, so ties
        // keep the earlier one in the listing.
        std::vector<SecretProperties> versions;
        try {
            versions = co_await client.getPropertiesOfSecretVersionsAsync(name, cancel);
        } catch (const KeyVaultRequestException &) {
            // A refused listing means no type is known; it does not fail the write.
            co_return std::nullopt;
        }
        if (versions.empty())
            co_return std::nullopt;
        const SecretProperties *latest = &versions.front();
        for (const auto &version : versions) {
            if (version.createdOn && latest->createdOn && *version.createdOn > *latest->createdOn)
                latest = &version;
        }
        // The pick's content type, which may itself be none.
        co_return std::optional<QString>(latest->contentType);
    }

    // Reads the source's latest value once and writes it to every target at once through
    // setOneAsync, with the source's content type forced so the targets end up with the same type,
    // or none. A failed source read is not caught here; it reaches the caller.
    static QCoro::Task<std::vector<SecretWriteResult>> copyAsync(FieldsPtr fields, VaultReference source,
                                                                 QList<VaultReference> targets, QString name,
                                                                 std::stop_token cancel)
    {
        const SecretClient client = fields->clientFor(source.vaultUri);
        const KeyVault::KeyVaultSecret secret = co_await client.getSecretAsync(name, QString(), cancel);
        std::vector<QCoro::Task<SecretWriteResult>> writes;
        writes.reserve(targets.size());
        for (const auto &target : targets)
            writes.push_back(setOneAsync(fields, target, name, secret.value.value_or(QString()),
                                         secret.properties.contentType, true, cancel));
        co_return co_await Core::Async::whenAllAsync(std::move(writes));
    }

    // Syncs one secret under the shared limiter: the permit is held across the source read and all
    // target writes, so the limiter bounds whole secrets, not single requests.
    static QCoro::Task<SecretSyncResult> syncOneAsync(FieldsPtr fields, VaultReference source,
                                                      QList<VaultReference> targets, QString name,
                                                      std::shared_ptr<AsyncLimiter> limiter, std::stop_token cancel)
    {
        const auto permit = co_await limiter->acquireAsync(cancel);
        std::optional<QString> sourceFailure;
        try {
            const std::vector<SecretWriteResult> results = co_await copyAsync(fields, source, targets, name, cancel);
            co_return SecretSyncResult{name, QList<SecretWriteResult>(results.begin(), results.end())};
        } catch (const KeyVaultRequestException &error) {
            // Only the read of the source can fail this way: the writes report theirs.
            sourceFailure = error.status() == 404
                ? name + QStringLiteral(" was not found in ") + source.name + QStringLiteral(".")
                : firstLine(error.serviceMessage());
        }
        // Reached only from the catch above, so sourceFailure is set; every target gets the same
        // Failed result, e.g. "Db was not found in kv-dev." when the source lacks Db.
        SecretSyncResult result{name, {}};
        for (const auto &target : targets)
            result.results.append(failed(target, *sourceFailure));
        co_return result;
    }

    // Waiting only tells when the change is visible; the change itself was
    // accepted, so neither a refused poll nor a wait cut off by the client's
    // limit makes the outcome a failure.
    static QCoro::Task<void> waitQuietlyAsync(QCoro::Task<void> wait)
    {
        // Swallows refused polls and timeouts only; other exceptions still reach the caller.
        try {
            co_await std::move(wait);
        } catch (const KeyVaultRequestException &) {
        } catch (const Core::TimeoutException &) {
        }
    }

    // Starts the delete in one vault, then waits for it to finish. 404 gives NotFound and other
    // service errors Failed, neither waiting; once started, the result is Deleted whatever the
    // wait does, with the purge date the start returned.
    static QCoro::Task<SecretDeleteResult> deleteOneAsync(FieldsPtr fields, VaultReference vault, QString name,
                                                          std::stop_token cancel)
    {
        const SecretClient client = fields->clientFor(vault.vaultUri);
        std::optional<KeyVault::DeletedSecret> started;
        std::optional<SecretDeleteResult> refused;
        try {
            started = co_await client.startDeleteSecretAsync(name, cancel);
        } catch (const KeyVaultRequestException &error) {
            refused = error.status() == 404
                ? SecretDeleteResult{vault, SecretDeleteOutcome::NotFound, std::nullopt, std::nullopt}
                : SecretDeleteResult{vault, SecretDeleteOutcome::Failed, std::nullopt, firstLine(error.serviceMessage())};
        }
        if (refused)
            co_return *refused;
        co_await waitQuietlyAsync(client.waitForDeleteAsync(name, cancel));
        // started holds a value here: the only way past the try without it is a caught error,
        // which sets refused.
        co_return SecretDeleteResult{vault, SecretDeleteOutcome::Deleted, started->scheduledPurgeDate, std::nullopt};
    }

    // Works as deleteOneAsync does, for recovering a deleted secret: 404 means there is no deleted
    // secret of that name.
    static QCoro::Task<SecretRecoverResult> recoverOneAsync(FieldsPtr fields, VaultReference vault, QString name,
                                                            std::stop_token cancel)
    {
        const SecretClient client = fields->clientFor(vault.vaultUri);
        std::optional<SecretRecoverResult> refused;
        try {
            co_await client.startRecoverDeletedSecretAsync(name, cancel);
        } catch (const KeyVaultRequestException &error) {
            refused = error.status() == 404
                ? SecretRecoverResult{vault, SecretRecoverOutcome::NotDeleted, std::nullopt}
                : SecretRecoverResult{vault, SecretRecoverOutcome::Failed, firstLine(error.serviceMessage())};
        }
        if (refused)
            co_return *refused;
        co_await waitQuietlyAsync(client.waitForRecoverAsync(name, cancel));
        co_return SecretRecoverResult{vault, SecretRecoverOutcome::Recovered, std::nullopt};
    }

    // One step for every vault at once; the results in the order of the vaults.
    template<typename Result>
    static QCoro::Task<std::vector<Result>> everyVaultAsync(
        QCoro::Task<Result> (*step)(FieldsPtr, VaultReference, QString, std::stop_token), FieldsPtr fields,
        QList<VaultReference> vaults, QString name, std::stop_token cancel)
    {
        // One task per vault, in vault order, all made before any is awaited.
        std::vector<QCoro::Task<Result>> steps;
        steps.reserve(vaults.size());
        for (const auto &vault : vaults)
            steps.push_back(step(fields, vault, name, cancel));
        co_return co_await Core::Async::whenAllAsync(std::move(steps));
    }
};

// The same cut as Steps::firstLine: up to the first line feed, then trimmed.
QString VaultService::firstLine(const QString &message)
{
    const qsizetype end = message.indexOf(QLatin1Char('\n'));
    return (end < 0 ? message : message.left(end)).trimmed();
}

// Writes one value to every vault at once. forceContentType is false, so a contentType of none
// keeps each vault's current type, while a given type is written and compared.
QCoro::Task<std::vector<SecretWriteResult>> VaultService::setSecretAsync(QList<VaultReference> vaults,
                                                                         QString name, QString value,
                                                                         std::optional<QString> contentType,
                                                                         std::stop_token cancel)
{
    const auto fields = m_fields;
    std::vector<QCoro::Task<SecretWriteResult>> writes;
    writes.reserve(vaults.size());
    for (const auto &vault : vaults)
        writes.push_back(WriteSteps::setOneAsync(fields, vault, name, value, contentType, false, cancel));
    co_return co_await Core::Async::whenAllAsync(std::move(writes));
}

// Unlike a sync, a failed source read is not turned into results; it reaches the caller.
QCoro::Task<std::vector<SecretWriteResult>> VaultService::copySecretAsync(VaultReference source,
                                                                          QList<VaultReference> targets,
                                                                          QString name, std::stop_token cancel)
{
    const auto fields = m_fields;
    co_return co_await WriteSteps::copyAsync(fields, std::move(source), std::move(targets), std::move(name), cancel);
}

// Copies several secrets from the source to the targets. Names are made distinct ignoring case and
// up to maxParallelSyncs secrets run at once; a missing or refused source secret fails only its
// own entry.
QCoro::Task<std::vector<SecretSyncResult>> VaultService::syncSecretsAsync(VaultReference source,
                                                                          QList<VaultReference> targets,
                                                                          QStringList names, std::stop_token cancel)
{
    const auto fields = m_fields;
    auto limiter = std::make_shared<AsyncLimiter>(maxParallelSyncs);
    std::vector<QCoro::Task<SecretSyncResult>> syncs;
    for (const QString &name : Steps::distinct(names))
        syncs.push_back(WriteSteps::syncOneAsync(fields, source, targets, name, limiter, cancel));
    co_return co_await Core::Async::whenAllAsync(std::move(syncs));
}

// Rolls a secret back by writing an older version's value and content type as a new version. A
// blank version is refused before any request, since an empty one would read the latest.
QCoro::Task<SecretWriteResult> VaultService::rollbackSecretAsync(VaultReference vault, QString name, QString version,
                                                                 std::stop_token cancel)
{
    if (version.trimmed().isEmpty())
        throw Core::ArgumentException(QStringLiteral("A version to roll back to is required."),
                                      QStringLiteral("Version"));
    const auto fields = m_fields;
    std::optional<KeyVault::KeyVaultSecret> old;
    std::optional<QString> failure;
    try {
        const SecretClient client = fields->clientFor(vault.vaultUri);
        old = co_await client.getSecretAsync(name, version, cancel);
    } catch (const KeyVaultRequestException &error) {
        // E.g. version abc of Db not found gives Failed with "Version abc of Db was not found.";
        // other service errors give their first line.
        failure = error.status() == 404
            ? QStringLiteral("Version ") + version + QStringLiteral(" of ") + name + QStringLiteral(" was not found.")
            : firstLine(error.serviceMessage());
    }
    if (failure)
        co_return WriteSteps::failed(vault, *failure);
    // The old value goes through setOneAsync with its type forced, so if the latest version
    // already holds the same value and type, nothing is written and the result is AlreadySame with
    // the latest version.
    co_return co_await WriteSteps::setOneAsync(fields, vault, name, old->value.value_or(QString()),
                                               old->properties.contentType, true, cancel);
}

// Deletes the secret in every vault at once; results follow the vault order.
QCoro::Task<std::vector<SecretDeleteResult>> VaultService::deleteSecretAsync(QList<VaultReference> vaults,
                                                                             QString name, std::stop_token cancel)
{
    const auto fields = m_fields;
    co_return co_await WriteSteps::everyVaultAsync(&WriteSteps::deleteOneAsync, fields, std::move(vaults),
                                                   std::move(name), cancel);
}

// Lists one vault's deleted secrets with when they were deleted and are due to be purged, sorted
// by name ignoring case.
QCoro::Task<std::vector<DeletedSecretInfo>> VaultService::getDeletedSecretsAsync(QUrl vaultUri,
                                                                                 std::stop_token cancel)
{
    const SecretClient client = m_fields->clientFor(vaultUri);
    const std::vector<KeyVault::DeletedSecret> deleted = co_await client.getDeletedSecretsAsync(cancel);
    std::vector<DeletedSecretInfo> infos;
    infos.reserve(deleted.size());
    for (const auto &secret : deleted)
        infos.push_back(DeletedSecretInfo{secret.properties.name, secret.deletedOn, secret.scheduledPurgeDate});
    std::stable_sort(infos.begin(), infos.end(), [](const DeletedSecretInfo &a, const DeletedSecretInfo &b) {
        return OrdinalIgnoreCase::compare(a.name, b.name) < 0;
    });
    co_return infos;
}

// Recovers the deleted secret in every vault at once; results follow the vault order.
QCoro::Task<std::vector<SecretRecoverResult>> VaultService::recoverSecretAsync(QList<VaultReference> vaults,
                                                                               QString name, std::stop_token cancel)
{
    const auto fields = m_fields;
    co_return co_await WriteSteps::everyVaultAsync(&WriteSteps::recoverOneAsync, fields, std::move(vaults),
                                                   std::move(name), cancel);
}

// History and recent changes

const QString VaultService::vaultNotFoundNote =
    QStringLiteral("The vault was not found in Azure Resource Graph, so its audit logs cannot be located.");

// Lists a secret's versions newest first, optionally with value groups and the author of each
// version from the audit logs. Values and audit are fetched only when asked for and when there is
// at least one version.
QCoro::Task<History::SecretHistory> VaultService::getSecretHistoryAsync(VaultReference vault, QString name,
                                                                        bool withValues, bool withAudit,
                                                                        std::optional<QString> tenantId,
                                                                        std::stop_token cancel)
{
    // A copy keeps the fields alive should this object go away before the audit lookup.
    const VaultService service = *this;
    // Made before the first await; later steps reach the fields only through service.
    const SecretClient client = m_fields->clientFor(vault.vaultUri);
    std::vector<SecretProperties> versions = co_await getVersionsAsync(client, name, cancel);
    // Newest first; versions without a creation time last; equal times keep the listing's order.
    std::stable_sort(versions.begin(), versions.end(), [](const SecretProperties &a, const SecretProperties &b) {
        // E.g. versions created at 10:00, at an unknown time and at 12:00 come out as 12:00,
        // 10:00, unknown.
        if (a.createdOn && b.createdOn)
            return *a.createdOn > *b.createdOn;
        return a.createdOn.has_value() && !b.createdOn.has_value();
    });

    QList<ValueCell> cells;
    // Cells are read in the sorted order, so cells[i] belongs to versions[i] and groups are
    // numbered from the newest version.
    if (withValues && !versions.empty())
        cells = co_await readVersionCellsAsync(client, versions, cancel);
    std::optional<History::AuditLookup> audit;
    if (withAudit && !versions.empty())
        audit = co_await lookupAuditAsync(service, vault, name, tenantId, cancel);

    // The audit's note, such as vaultNotFoundNote, becomes the history's note.
    History::SecretHistory history{vault, name, {}, audit ? audit->note : std::nullopt};
    for (qsizetype i = 0; i < qsizetype(versions.size()); ++i) {
        const SecretProperties &version = versions[size_t(i)];
        // The first entry, the newest after sorting, is the only one flagged true; without values
        // its cell is none, and cells.value(i) gives a default cell should cells be short.
        history.versions.append(History::SecretVersionEntry{
            version.version, version.createdOn, version.enabled.value_or(true), version.contentType, i == 0,
            withValues ? std::optional<ValueCell>(cells.value(i)) : std::nullopt, findWho(audit, version.createdOn)});
    }
    co_return history;
}

// Lists a vault's recent secret changes from its audit logs. days is checked before any request;
// e.g. 0 or maxDays + 1 throws ArgumentOutOfRangeException.
QCoro::Task<History::VaultChanges> VaultService::getVaultChangesAsync(VaultReference vault, int days,
                                                                      std::optional<QString> tenantId,
                                                                      std::stop_token cancel)
{
    using History::VaultAuditService;
    if (days < 1 || days > VaultAuditService::maxDays)
        throw Core::ArgumentOutOfRangeException(QStringLiteral("Days must be between 1 and ")
                                                    + QString::number(VaultAuditService::maxDays) + QStringLiteral("."),
                                                QStringLiteral("Days"));
    // A copy of the service keeps its fields alive across the awaits below.
    const VaultService service = *this;
    const std::optional<VaultInfo> found = co_await findVaultAsync(service, vault.vaultUri, tenantId, cancel);
    // A vault Resource Graph does not list, or lists without a resource id, gives no changes and
    // the not-found note.
    if (!found || found->resourceId.isEmpty())
        co_return History::VaultChanges{vault, days, {}, vaultNotFoundNote};
    // rest was set by the constructor when not given, so it is dereferenced without a check.
    const VaultAuditService audit(*service.m_fields->rest);
    VaultAuditService::ChangesAndNote changes =
        co_await audit.getVaultChangesAsync(found->resourceId, found->name, days, tenantId, cancel);
    co_return History::VaultChanges{vault, days, std::move(changes.changes), std::move(changes.note)};
}

// Picks the author of the audit change nearest a version's creation time, at most auditMatchWindow
// away. E.g. with changes 300 ms and 500 ms off, the 300 ms one wins; one exactly at the window
// counts, one a millisecond past it does not.
std::optional<QString> VaultService::findWho(const std::optional<History::AuditLookup> &lookup,
                                             const std::optional<QDateTime> &createdOn)
{
    if (!lookup || !createdOn)
        return std::nullopt;
    const qint64 window = std::chrono::milliseconds(auditMatchWindow).count();
    std::optional<QString> who;
    // Starting one past the window lets distance < nearest accept exactly the distances up to the
    // window.
    qint64 nearest = window + 1;
    // Changes come newest first, so of two equally near the newer one stays.
    for (const History::SecretChange &change : lookup->changes) {
        const qint64 distance = std::abs(change.at.msecsTo(*createdOn));
        if (distance < nearest) {
            nearest = distance;
            who = change.who;
        }
    }
    return who;
}

QCoro::Task<std::vector<SecretProperties>> VaultService::getVersionsAsync(SecretClient client, QString name,
                                                                          std::stop_token cancel)
{
    co_return co_await client.getPropertiesOfSecretVersionsUntilGoneAsync(std::move(name), cancel);
}

// Fingerprints each listed version under one key and numbers the distinct values in the given
// order, so equal groups mean equal values among this secret's versions. Disabled versions are not
// read, a version refused with 403 is Unreadable, and other errors fail the history.
QCoro::Task<QList<ValueCell>> VaultService::readVersionCellsAsync(SecretClient client,
                                                                  std::vector<SecretProperties> versions,
                                                                  std::stop_token cancel)
{
    // The key lives only as long as this reading: the last read to end drops it, and it is wiped then.
    const auto key = std::make_shared<const FingerprintKey>();
    const auto limiter = std::make_shared<AsyncLimiter>(maxParallelReads);
    std::vector<QCoro::Task<SecretFingerprint>> reads;
    reads.reserve(versions.size());
    for (const SecretProperties &version : versions)
        reads.push_back(Steps::readFingerprintAsync(client, version, key, limiter, cancel));
    const std::vector<SecretFingerprint> fingerprints = co_await Core::Async::whenAllAsync(std::move(reads));
    FingerprintGroups groups;
    QList<ValueCell> cells;
    cells.reserve(qsizetype(fingerprints.size()));
    for (const SecretFingerprint &fingerprint : fingerprints)
        cells.append(groups.cellFor(fingerprint));
    co_return cells;
}

// Finds the listed vault serving an address: the same host ignoring case and the same port. The
// service is taken by value, so the copy holds the fields for the whole lookup.
QCoro::Task<std::optional<VaultInfo>> VaultService::findVaultAsync(VaultService service, QUrl vaultUri,
                                                                   std::optional<QString> tenantId,
                                                                   std::stop_token cancel)
{
    const std::vector<VaultInfo> vaults = co_await service.getVaultsAsync(std::move(tenantId), cancel);
    // The port counts too, so that vaults told apart only by port (as on a
    // loopback test cloud) are not taken for one another.
    const auto portOf = [](const QUrl &uri) {
        // An address with no port takes its scheme's default, 80 for http and 443 otherwise, so an
        // https address without a port matches the same host with port 443.
        return uri.port(uri.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ? 80 : 443);
    };
    // Vaults come ordered by name, so of several at the same host and port the first by name is
    // returned.
    for (const VaultInfo &vault : vaults) {
        if (OrdinalIgnoreCase::equals(vault.vaultUri.host(), vaultUri.host())
            && portOf(vault.vaultUri) == portOf(vaultUri))
            co_return vault;
    }
    co_return std::nullopt;
}

// Finds the vault in Resource Graph and reads the secret's changes from its audit logs; a vault
// not found, or found with no resource id, gives no changes and the not-found note.
QCoro::Task<History::AuditLookup> VaultService::lookupAuditAsync(VaultService service, VaultReference vault,
                                                                 QString name, std::optional<QString> tenantId,
                                                                 std::stop_token cancel)
{
    const std::optional<VaultInfo> found = co_await findVaultAsync(service, vault.vaultUri, tenantId, cancel);
    if (!found || found->resourceId.isEmpty())
        co_return History::AuditLookup{{}, vaultNotFoundNote};
    const History::VaultAuditService audit(*service.m_fields->rest);
    co_return co_await audit.getSecretChangesAsync(found->resourceId, found->name, std::move(name),
                                                   std::move(tenantId), cancel);
}

} // namespace Corvane::Vault
