#include "VaultService.h"

#include "SecretAge.h"
#include "KeyVault/KeyVaultRequestException.h"

#include <Corvane.Core/ArgumentException.h>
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

// The steps of the writes; static, like Steps, so that a write may outlive the
// service object it was started on.
struct VaultService::WriteSteps
{
    using FieldsPtr = std::shared_ptr<const Fields>;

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
        const SecretClient client = fields->clientFor(vault.vaultUri);
        const bool typeGiven = contentType.has_value() || forceContentType;
        std::optional<QString> currentType;
        bool readRefused = false;
        std::optional<SecretWriteResult> outcome;
        try {
            const KeyVault::KeyVaultSecret current = co_await client.getSecretAsync(name, QString(), cancel);
            const bool typesAgree = !typeGiven || current.properties.contentType == contentType;
            if (typesAgree && current.value.value_or(QString()) == value)
                outcome = SecretWriteResult{vault, SecretWriteOutcome::AlreadySame, current.properties.version,
                                            std::nullopt};
            currentType = current.properties.contentType;
        } catch (const KeyVaultRequestException &error) {
            // 404: nothing there yet. 403: disabled, or its value may not be read;
            // writing a new version may still be allowed.
            if (error.status() == 403)
                readRefused = true;
            else if (error.status() != 404)
                outcome = failed(vault, firstLine(error.serviceMessage()));
        }
        if (outcome)
            co_return *outcome;
        if (readRefused && !typeGiven)
            currentType = co_await tryGetLatestContentTypeAsync(client, name, cancel);

        const std::optional<QString> writtenType = typeGiven ? contentType : currentType;
        try {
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
        std::vector<SecretProperties> versions;
        try {
            versions = co_await client.getPropertiesOfSecretVersionsAsync(name, cancel);
        } catch (const KeyVaultRequestException &) {
            co_return std::nullopt;
        }
        if (versions.empty())
            co_return std::nullopt;
        const SecretProperties *latest = &versions.front();
        for (const auto &version : versions) {
            if (version.createdOn && latest->createdOn && *version.createdOn > *latest->createdOn)
                latest = &version;
        }
        co_return std::optional<QString>(latest->contentType);
    }

    static QCoro::Task<std::vector<SecretWriteResult>> copyAsync(FieldsPtr fields, VaultReference source,
                                                                 std::vector<VaultReference> targets, QString name,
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

    static QCoro::Task<SecretSyncResult> syncOneAsync(FieldsPtr fields, VaultReference source,
                                                      std::vector<VaultReference> targets, QString name,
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
        try {
            co_await std::move(wait);
        } catch (const KeyVaultRequestException &) {
        } catch (const Core::TimeoutException &) {
        }
    }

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
        co_return SecretDeleteResult{vault, SecretDeleteOutcome::Deleted, started->scheduledPurgeDate, std::nullopt};
    }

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
        std::vector<VaultReference> vaults, QString name, std::stop_token cancel)
    {
        std::vector<QCoro::Task<Result>> steps;
        steps.reserve(vaults.size());
        for (const auto &vault : vaults)
            steps.push_back(step(fields, vault, name, cancel));
        co_return co_await Core::Async::whenAllAsync(std::move(steps));
    }
};

QString VaultService::firstLine(const QString &message)
{
    const qsizetype end = message.indexOf(QLatin1Char('\n'));
    return (end < 0 ? message : message.left(end)).trimmed();
}

QCoro::Task<std::vector<SecretWriteResult>> VaultService::setSecretAsync(std::vector<VaultReference> vaults,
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

QCoro::Task<std::vector<SecretWriteResult>> VaultService::copySecretAsync(VaultReference source,
                                                                          std::vector<VaultReference> targets,
                                                                          QString name, std::stop_token cancel)
{
    const auto fields = m_fields;
    co_return co_await WriteSteps::copyAsync(fields, std::move(source), std::move(targets), std::move(name), cancel);
}

QCoro::Task<std::vector<SecretSyncResult>> VaultService::syncSecretsAsync(VaultReference source,
                                                                          std::vector<VaultReference> targets,
                                                                          QStringList names, std::stop_token cancel)
{
    const auto fields = m_fields;
    auto limiter = std::make_shared<AsyncLimiter>(maxParallelSyncs);
    std::vector<QCoro::Task<SecretSyncResult>> syncs;
    for (const QString &name : Steps::distinct(names))
        syncs.push_back(WriteSteps::syncOneAsync(fields, source, targets, name, limiter, cancel));
    co_return co_await Core::Async::whenAllAsync(std::move(syncs));
}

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
        failure = error.status() == 404
            ? QStringLiteral("Version ") + version + QStringLiteral(" of ") + name + QStringLiteral(" was not found.")
            : firstLine(error.serviceMessage());
    }
    if (failure)
        co_return WriteSteps::failed(vault, *failure);
    co_return co_await WriteSteps::setOneAsync(fields, vault, name, old->value.value_or(QString()),
                                               old->properties.contentType, true, cancel);
}

QCoro::Task<std::vector<SecretDeleteResult>> VaultService::deleteSecretAsync(std::vector<VaultReference> vaults,
                                                                             QString name, std::stop_token cancel)
{
    const auto fields = m_fields;
    co_return co_await WriteSteps::everyVaultAsync(&WriteSteps::deleteOneAsync, fields, std::move(vaults),
                                                   std::move(name), cancel);
}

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

QCoro::Task<std::vector<SecretRecoverResult>> VaultService::recoverSecretAsync(std::vector<VaultReference> vaults,
                                                                               QString name, std::stop_token cancel)
{
    const auto fields = m_fields;
    co_return co_await WriteSteps::everyVaultAsync(&WriteSteps::recoverOneAsync, fields, std::move(vaults),
                                                   std::move(name), cancel);
}

} // namespace Corvane::Vault
