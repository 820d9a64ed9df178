#include "VaultService.h"

#include "SecretAge.h"
#include "FingerprintGroups.h"
#include "History/VaultAuditService.h"
#include "KeyVault/KeyVaultRequestException.h"

#include <Corvane.Core/ArgumentOutOfRangeException.h>
#include <Corvane.Core/Async/AsyncLimiter.h>
#include <Corvane.Core/Async/WhenAll.h>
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

const QStringList VaultService::certificateContentTypes{QStringLiteral("application/x-pkcs12"),
                                                        QStringLiteral("application/x-pem-file")};

const QString VaultService::vaultQuery = QStringList{
    QStringLiteral("resources"),
    QStringLiteral("| where type =~ \"microsoft.keyvault/vaults\""),
    QStringLiteral("| join kind=leftouter (resourcecontainers | where type =~ \"microsoft.resources/subscriptions\" | "
                   "project subscriptionId, subscriptionName = name) on subscriptionId"),
    QStringLiteral("| project id, name, vaultUri = tostring(properties.vaultUri), location, resourceGroup, "
                   "subscriptionId, subscriptionName, tenantId"),
    QStringLiteral("| order by name asc"),
}.join(QLatin1Char('\n'));

struct VaultService::Fields
{
    std::shared_ptr<Core::Identity::TokenCredential> credential;
    Core::Http::HttpClient http;
    Core::AzureEndpoints endpoints;
    std::shared_ptr<Core::Resources::IResourceGraphService> graph;
    KeyVault::SecretClientOptions options;
    std::optional<Core::Resources::AzureRestClient> rest;
    Clock clock;

    SecretClient clientFor(const QUrl &vaultUri) const
    {
        return SecretClient(vaultUri, credential, http, endpoints, options);
    }
};

// The steps the operations share; static, so that they hold only what they are given.
struct VaultService::Steps
{
    using Limiter = std::shared_ptr<AsyncLimiter>;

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

    static QCoro::Task<SecretValue> readOneValueAsync(SecretClient client, QString name, Limiter limiter,
                                                      std::stop_token cancel)
    {
        const auto permit = co_await limiter->acquireAsync(cancel);
        try {
            const KeyVault::KeyVaultSecret secret = co_await client.getSecretAsync(name, QString(), cancel);
            co_return SecretValue{secret.properties.name, ValueState::Present, secret.value.value_or(QString()),
                                  secret.properties.version, secret.properties.updatedOn};
        } catch (const KeyVaultRequestException &error) {
            const auto state = stateOf(error);
            if (!state)
                throw;
            co_return SecretValue{name, *state, std::nullopt, std::nullopt, std::nullopt};
        }
    }

    static QCoro::Task<SecretVersionValue> readOneVersionValueAsync(SecretClient client, QString name, QString version,
                                                                    Limiter limiter, std::stop_token cancel)
    {
        if (version.trimmed().isEmpty())
            co_return SecretVersionValue{version, ValueState::Missing, std::nullopt};
        const auto permit = co_await limiter->acquireAsync(cancel);
        try {
            const KeyVault::KeyVaultSecret secret = co_await client.getSecretAsync(name, version, cancel);
            co_return SecretVersionValue{version, ValueState::Present, secret.value.value_or(QString())};
        } catch (const KeyVaultRequestException &error) {
            const auto state = stateOf(error);
            if (!state)
                throw;
            co_return SecretVersionValue{version, *state, std::nullopt};
        }
    }

    // The states a read may end in instead of a value; none for a failure of the whole call.
    static std::optional<ValueState> stateOf(const KeyVaultRequestException &error)
    {
        if (error.status() == 404)
            return ValueState::Missing;
        if (error.status() == 403)
            return error.saysDisabled() ? ValueState::Disabled : ValueState::Unreadable;
        return std::nullopt;
    }

    // Each name once, ignoring case: the first spelling, in first-seen order.
    static QStringList distinct(const QStringList &names)
    {
        std::unordered_set<QString, OrdinalIgnoreCase::Hash, OrdinalIgnoreCase::Equal> seen;
        QStringList out;
        for (const QString &name : names) {
            if (seen.insert(name).second)
                out.append(name);
        }
        return out;
    }
};

VaultService::VaultService(std::shared_ptr<Core::Identity::TokenCredential> credential, Core::Http::HttpClient http,
                           Core::AzureEndpoints endpoints,
                           std::shared_ptr<Core::Resources::IResourceGraphService> graph,
                           std::optional<KeyVault::SecretClientOptions> options,
                           std::optional<Core::Resources::AzureRestClient> rest, Clock clock)
{
    auto fields = std::make_shared<Fields>(Fields{credential, http, endpoints, std::move(graph),
                                                  options.value_or(KeyVault::SecretClientOptions{}), std::move(rest),
                                                  std::move(clock)});
    if (!fields->graph)
        fields->graph = std::make_shared<Core::Resources::ResourceGraphService>(credential, http, endpoints);
    // Every attempt of every vault request is timed and logged, retries included.
    fields->options.perRetryPolicies.push_back(&Core::Diagnostics::DiagnosticHttp::Policy::processAsync);
    if (!fields->rest)
        fields->rest.emplace(credential, http, endpoints);
    if (!fields->clock)
        fields->clock = [] { return QDateTime::currentDateTimeUtc(); };
    m_fields = std::move(fields);
}

bool VaultService::isCertificateSecret(const SecretProperties &properties)
{
    if (properties.managed)
        return true;
    const QString contentType = properties.contentType.value_or(QString());
    return std::any_of(certificateContentTypes.begin(), certificateContentTypes.end(),
                       [&](const QString &type) { return OrdinalIgnoreCase::equals(type, contentType); });
}

QString VaultService::getText(const nlohmann::json &row, const char *name)
{
    return Core::Json::stringMember(row, name).value_or(QString());
}

QCoro::Task<std::vector<VaultInfo>> VaultService::getVaultsAsync(std::optional<QString> tenantId,
                                                                 std::stop_token cancel)
{
    const auto graph = m_fields->graph;
    QString query = vaultQuery;
    const std::vector<nlohmann::json> rows = co_await graph->queryAsync(std::move(query), tenantId, cancel);
    std::vector<VaultInfo> vaults;
    for (const auto &row : rows) {
        const QUrl vaultUri(getText(row, "vaultUri"), QUrl::StrictMode);
        if (!vaultUri.isValid() || vaultUri.isRelative())
            continue;
        vaults.push_back(VaultInfo{getText(row, "name"), vaultUri, getText(row, "location"),
                                   getText(row, "resourceGroup"), getText(row, "subscriptionId"),
                                   getText(row, "subscriptionName"), getText(row, "tenantId"), getText(row, "id")});
    }
    co_return vaults;
}

QCoro::Task<RevealedSecret> VaultService::getSecretValueAsync(QUrl vaultUri, QString name, std::stop_token cancel)
{
    const SecretClient client = m_fields->clientFor(vaultUri);
    const KeyVault::KeyVaultSecret secret = co_await client.getSecretAsync(name, QString(), cancel);
    co_return RevealedSecret{secret.properties.name, secret.value.value_or(QString()), secret.properties.version,
                             secret.properties.updatedOn};
}

QCoro::Task<std::vector<SecretSummary>> VaultService::getSecretsAsync(QUrl vaultUri, bool includeCertificates,
                                                                      std::stop_token cancel)
{
    const auto fields = m_fields;
    const std::vector<SecretProperties> secrets =
        co_await Steps::getSecretPropertiesAsync(fields->clientFor(vaultUri), includeCertificates, cancel);
    const QDateTime now = fields->clock().toUTC();
    std::vector<SecretSummary> summaries;
    summaries.reserve(secrets.size());
    for (const auto &secret : secrets) {
        summaries.push_back(SecretSummary{secret.name, secret.updatedOn, secret.contentType,
                                          secret.enabled.value_or(true), secret.expiresOn,
                                          SecretAge::classify(now, secret.updatedOn, secret.expiresOn)});
    }
    std::stable_sort(summaries.begin(), summaries.end(), [](const SecretSummary &a, const SecretSummary &b) {
        return OrdinalIgnoreCase::compare(a.name, b.name) < 0;
    });
    co_return summaries;
}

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

// History and recent changes

const QString VaultService::vaultNotFoundNote =
    QStringLiteral("The vault was not found in Azure Resource Graph, so its audit logs cannot be located.");

QCoro::Task<History::SecretHistory> VaultService::getSecretHistoryAsync(VaultReference vault, QString name,
                                                                        bool withValues, bool withAudit,
                                                                        std::optional<QString> tenantId,
                                                                        std::stop_token cancel)
{
    const VaultService service = *this;
    const SecretClient client = m_fields->clientFor(vault.vaultUri);
    std::vector<SecretProperties> versions = co_await getVersionsAsync(client, name, cancel);
    // Newest first; versions without a creation time last; equal times keep the listing's order.
    std::stable_sort(versions.begin(), versions.end(), [](const SecretProperties &a, const SecretProperties &b) {
        if (a.createdOn && b.createdOn)
            return *a.createdOn > *b.createdOn;
        return a.createdOn.has_value() && !b.createdOn.has_value();
    });

    QList<ValueCell> cells;
    if (withValues && !versions.empty())
        cells = co_await readVersionCellsAsync(client, name, versions, cancel);
    std::optional<History::AuditLookup> audit;
    if (withAudit && !versions.empty())
        audit = co_await lookupAuditAsync(service, vault, name, tenantId, cancel);

    History::SecretHistory history{vault, name, {}, audit ? audit->note : std::nullopt};
    for (qsizetype i = 0; i < qsizetype(versions.size()); ++i) {
        const SecretProperties &version = versions[size_t(i)];
        history.versions.append(History::SecretVersionEntry{
            version.version, version.createdOn, version.enabled.value_or(true), version.contentType, i == 0,
            withValues ? std::optional<ValueCell>(cells.value(i)) : std::nullopt, findWho(audit, version.createdOn)});
    }
    co_return history;
}

QCoro::Task<History::VaultChanges> VaultService::getVaultChangesAsync(VaultReference vault, int days,
                                                                      std::optional<QString> tenantId,
                                                                      std::stop_token cancel)
{
    using History::VaultAuditService;
    if (days < 1 || days > VaultAuditService::maxDays)
        throw Core::ArgumentOutOfRangeException(QStringLiteral("Days must be between 1 and ")
                                                    + QString::number(VaultAuditService::maxDays) + QStringLiteral("."),
                                                QStringLiteral("Days"));
    const VaultService service = *this;
    const std::optional<VaultInfo> found = co_await findVaultAsync(service, vault.vaultUri, tenantId, cancel);
    if (!found || found->resourceId.isEmpty())
        co_return History::VaultChanges{vault, days, {}, vaultNotFoundNote};
    const VaultAuditService audit(*service.m_fields->rest);
    VaultAuditService::ChangesAndNote changes =
        co_await audit.getVaultChangesAsync(found->resourceId, found->name, days, tenantId, cancel);
    co_return History::VaultChanges{vault, days, std::move(changes.changes), std::move(changes.note)};
}

std::optional<QString> VaultService::findWho(const std::optional<History::AuditLookup> &lookup,
                                             const std::optional<QDateTime> &createdOn)
{
    if (!lookup || !createdOn)
        return std::nullopt;
    const qint64 window = std::chrono::milliseconds(auditMatchWindow).count();
    std::optional<QString> who;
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

QCoro::Task<QList<ValueCell>> VaultService::readVersionCellsAsync(SecretClient client, QString name,
                                                                  std::vector<SecretProperties> versions,
                                                                  std::stop_token cancel)
{
    // The key lives only as long as this reading: the last read to end drops it, and it is wiped then.
    const auto key = std::make_shared<const FingerprintKey>();
    const auto limiter = std::make_shared<AsyncLimiter>(maxParallelReads);
    std::vector<QCoro::Task<SecretFingerprint>> reads;
    reads.reserve(versions.size());
    for (const SecretProperties &version : versions)
        reads.push_back(readVersionFingerprintAsync(client, name, version, key, limiter, cancel));
    const std::vector<SecretFingerprint> fingerprints = co_await Core::Async::whenAllAsync(std::move(reads));
    FingerprintGroups groups;
    QList<ValueCell> cells;
    cells.reserve(qsizetype(fingerprints.size()));
    for (const SecretFingerprint &fingerprint : fingerprints)
        cells.append(groups.cellFor(fingerprint));
    co_return cells;
}

QCoro::Task<SecretFingerprint> VaultService::readVersionFingerprintAsync(SecretClient client, QString name,
                                                                         SecretProperties version,
                                                                         std::shared_ptr<const FingerprintKey> key,
                                                                         std::shared_ptr<AsyncLimiter> limiter,
                                                                         std::stop_token cancel)
{
    // A disabled version cannot be read; asking would only earn a refusal.
    if (version.enabled == false)
        co_return SecretFingerprint{ValueState::Disabled, std::nullopt};
    const auto permit = co_await limiter->acquireAsync(cancel);
    try {
        const KeyVault::KeyVaultSecret secret = co_await client.getSecretAsync(name, version.version, cancel);
        co_return SecretFingerprint{ValueState::Present, key->createFingerprint(secret.value)};
    } catch (const KeyVaultRequestException &error) {
        if (error.status() != 403)
            throw;
    }
    co_return SecretFingerprint{ValueState::Unreadable, std::nullopt};
}

QCoro::Task<std::optional<VaultInfo>> VaultService::findVaultAsync(VaultService service, QUrl vaultUri,
                                                                   std::optional<QString> tenantId,
                                                                   std::stop_token cancel)
{
    const std::vector<VaultInfo> vaults = co_await service.getVaultsAsync(std::move(tenantId), cancel);
    // The port counts too, so that vaults told apart only by port (as on a
    // loopback test cloud) are not taken for one another.
    const auto portOf = [](const QUrl &uri) {
        return uri.port(uri.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ? 80 : 443);
    };
    for (const VaultInfo &vault : vaults) {
        if (OrdinalIgnoreCase::equals(vault.vaultUri.host(), vaultUri.host())
            && portOf(vault.vaultUri) == portOf(vaultUri))
            co_return vault;
    }
    co_return std::nullopt;
}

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
