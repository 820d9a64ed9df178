#pragma once

#include <Corvane.Vault/History/AuditLookup.h>
#include <Corvane.Vault/IVaultService.h>
#include <Corvane.Vault/KeyVault/SecretClient.h>
#include <Corvane.Vault/ValueCell.h>

#include <Corvane.Core/AzureEndpoints.h>
#include <Corvane.Core/Http/HttpClient.h>
#include <Corvane.Core/Identity/TokenCredential.h>
#include <Corvane.Core/Resources/AzureRestClient.h>
#include <Corvane.Core/Resources/IResourceGraphService.h>

#include <QDateTime>
#include <QSet>

#include <chrono>
#include <functional>
#include <memory>

namespace Corvane::Vault {

// Every vault and secret operation. Keeps nothing between operations: each
// makes its own secrets client per vault it touches, so each sees the vault's
// current state. Fixed after construction; several operations may run at once,
// and an operation may outlive the service object it was started on.
class VaultService : public IVaultService
{
public:
    using Clock = std::function<QDateTime()>;

    // Reads that one call lets run against the service at the same time.
    static constexpr int maxParallelReads = 4;
    // Content types of secrets that back certificates, compared ignoring case.
    static const QStringList certificateContentTypes;
    static const QString vaultQuery;

    // http and endpoints are the process's; each optional part is made from
    // them when not given. The diagnostics timing is added to the secrets
    // client's per-retry policies, given options included.
    VaultService(std::shared_ptr<Core::Identity::TokenCredential> credential, Core::Http::HttpClient http,
                 Core::AzureEndpoints endpoints,
                 std::shared_ptr<Core::Resources::IResourceGraphService> graph = {},
                 std::optional<KeyVault::SecretClientOptions> options = std::nullopt,
                 std::optional<Core::Resources::AzureRestClient> rest = std::nullopt, Clock clock = {});

    QCoro::Task<std::vector<VaultInfo>> getVaultsAsync(std::optional<QString> tenantId,
                                                       std::stop_token cancel = {}) override;
    QCoro::Task<RevealedSecret> getSecretValueAsync(QUrl vaultUri, QString name, std::stop_token cancel = {}) override;
    QCoro::Task<std::vector<SecretSummary>> getSecretsAsync(QUrl vaultUri, bool includeCertificates,
                                                            std::stop_token cancel = {}) override;
    QCoro::Task<std::vector<SecretValue>> getSecretValuesAsync(QUrl vaultUri, QStringList names,
                                                               std::stop_token cancel = {}) override;
    QCoro::Task<std::vector<SecretVersionValue>> getSecretVersionValuesAsync(QUrl vaultUri, QString name,
                                                                             QStringList versions,
                                                                             std::stop_token cancel = {}) override;
    QCoro::Task<NameDriftReport> getNameDriftAsync(QList<VaultReference> vaults, bool includeCertificates,
                                                   std::stop_token cancel = {}) override;
    QCoro::Task<ValueDriftReport> getValueDriftAsync(QList<VaultReference> vaults, bool includeCertificates,
                                                     std::stop_token cancel = {}) override;
    QCoro::Task<ValueDriftReport> getSecretStateAsync(QList<VaultReference> vaults, QString name,
                                                      std::stop_token cancel = {}) override;
    QCoro::Task<SecretSearchResult> findSecretsAsync(std::vector<VaultInfo> vaults, QString searchText,
                                                     bool includeCertificates, std::stop_token cancel = {}) override;
    QCoro::Task<Rules::RuleCheckReport> checkRulesAsync(QList<VaultReference> vaults, Rules::VaultRules rules,
                                                        bool includeCertificates,
                                                        std::stop_token cancel = {}) override;

    static bool isCertificateSecret(const KeyVault::SecretProperties &properties);
    // The row's member as text when it is a JSON string, else "".
    static QString getText(const nlohmann::json &row, const char *name);

private:
    struct Fields;
    struct Steps;

    std::shared_ptr<const Fields> m_fields;

public:
    // Secrets synced at the same time by one call, each to every target at once.
    static constexpr int maxParallelSyncs = 4;

    QCoro::Task<std::vector<SecretWriteResult>> setSecretAsync(QList<VaultReference> vaults, QString name,
                                                               QString value, std::optional<QString> contentType,
                                                               std::stop_token cancel = {}) override;
    QCoro::Task<std::vector<SecretWriteResult>> copySecretAsync(VaultReference source,
                                                                QList<VaultReference> targets, QString name,
                                                                std::stop_token cancel = {}) override;
    QCoro::Task<std::vector<SecretSyncResult>> syncSecretsAsync(VaultReference source,
                                                                QList<VaultReference> targets,
                                                                QStringList names,
                                                                std::stop_token cancel = {}) override;
    QCoro::Task<SecretWriteResult> rollbackSecretAsync(VaultReference vault, QString name, QString version,
                                                       std::stop_token cancel = {}) override;
    QCoro::Task<std::vector<SecretDeleteResult>> deleteSecretAsync(QList<VaultReference> vaults, QString name,
                                                                   std::stop_token cancel = {}) override;
    QCoro::Task<std::vector<DeletedSecretInfo>> getDeletedSecretsAsync(QUrl vaultUri,
                                                                       std::stop_token cancel = {}) override;
    QCoro::Task<std::vector<SecretRecoverResult>> recoverSecretAsync(QList<VaultReference> vaults, QString name,
                                                                     std::stop_token cancel = {}) override;

    // The first line of a service's message, trimmed: what a result quotes.
    static QString firstLine(const QString &message);

private:
    struct WriteSteps;

    // History and recent changes
public:
    // How far apart a version's creation and an audit entry may lie, either
    // side, for that entry to tell who made the version.
    static constexpr std::chrono::minutes auditMatchWindow{2};
    static const QString vaultNotFoundNote;

    QCoro::Task<History::SecretHistory> getSecretHistoryAsync(VaultReference vault, QString name, bool withValues,
                                                              bool withAudit, std::optional<QString> tenantId,
                                                              std::stop_token cancel = {}) override;
    QCoro::Task<History::VaultChanges> getVaultChangesAsync(VaultReference vault, int days,
                                                            std::optional<QString> tenantId,
                                                            std::stop_token cancel = {}) override;

    // Who made the version created at this time: the nearest audit entry
    // within the window (the newer of two equally near); none without a
    // lookup, a time or such an entry.
    static std::optional<QString> findWho(const std::optional<History::AuditLookup> &lookup,
                                          const std::optional<QDateTime> &createdOn);

private:
    // Every version's properties; a 404 ends the listing with what was gathered.
    static QCoro::Task<std::vector<KeyVault::SecretProperties>> getVersionsAsync(KeyVault::SecretClient client,
                                                                                QString name,
                                                                                std::stop_token cancel);
    // One cell per version, in the versions' order; a disabled version is not read.
    static QCoro::Task<QList<ValueCell>> readVersionCellsAsync(KeyVault::SecretClient client,
                                                               std::vector<KeyVault::SecretProperties> versions,
                                                               std::stop_token cancel);
    // The first listed vault at the same address as the asked one.
    static QCoro::Task<std::optional<VaultInfo>> findVaultAsync(VaultService service, QUrl vaultUri,
                                                                std::optional<QString> tenantId,
                                                                std::stop_token cancel);
    static QCoro::Task<History::AuditLookup> lookupAuditAsync(VaultService service, VaultReference vault, QString name,
                                                              std::optional<QString> tenantId,
                                                              std::stop_token cancel);
};

} // namespace Corvane::Vault
