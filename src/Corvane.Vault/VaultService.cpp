#include "VaultService.h"

#include "SecretAge.h"
#include "KeyVault/KeyVaultRequestException.h"

#include <Corvane.Core/Async/AsyncLimiter.h>
#include <Corvane.Core/Async/WhenAll.h>
#include <Corvane.Core/Diagnostics/DiagnosticHttp.h>
#include <Corvane.Core/OrdinalIgnoreCase.h>
#include <Corvane.Core/Resources/ResourceGraphService.h>

#include <algorithm>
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

} // namespace Corvane::Vault
