#pragma once

#include <Corvane.Vault/DeletedSecretInfo.h>
#include <Corvane.Vault/History/SecretHistory.h>
#include <Corvane.Vault/History/VaultChanges.h>
#include <Corvane.Vault/NameDriftReport.h>
#include <Corvane.Vault/RevealedSecret.h>
#include <Corvane.Vault/Rules/RuleCheckReport.h>
#include <Corvane.Vault/Rules/VaultRules.h>
#include <Corvane.Vault/SecretDeleteResult.h>
#include <Corvane.Vault/SecretRecoverResult.h>
#include <Corvane.Vault/SecretSearchResult.h>
#include <Corvane.Vault/SecretSummary.h>
#include <Corvane.Vault/SecretSyncResult.h>
#include <Corvane.Vault/SecretValue.h>
#include <Corvane.Vault/SecretVersionValue.h>
#include <Corvane.Vault/SecretWriteResult.h>
#include <Corvane.Vault/ValueDriftReport.h>
#include <Corvane.Vault/VaultInfo.h>
#include <Corvane.Vault/VaultReference.h>

#include <QCoroTask>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <stop_token>
#include <vector>

namespace Corvane::Vault {

// The vault operations the application uses, implemented by VaultService.
class IVaultService
{
public:
    virtual ~IVaultService() = default;

    // The vaults the identity can see, ordered by name; the tenant to ask in,
    // none for the account's home tenant.
    virtual QCoro::Task<std::vector<VaultInfo>> getVaultsAsync(std::optional<QString> tenantId,
                                                               std::stop_token cancel = {}) = 0;
    // The latest value of one secret; every failure propagates, 404 and 403 included.
    virtual QCoro::Task<RevealedSecret> getSecretValueAsync(QUrl vaultUri, QString name,
                                                            std::stop_token cancel = {}) = 0;
    // The vault's secrets without values, sorted by name ignoring case.
    virtual QCoro::Task<std::vector<SecretSummary>> getSecretsAsync(QUrl vaultUri, bool includeCertificates,
                                                                    std::stop_token cancel = {}) = 0;
    // The latest value of each distinct name (ignoring case, first spelling kept),
    // in the order given; a missing, disabled or unreadable secret is a state.
    virtual QCoro::Task<std::vector<SecretValue>> getSecretValuesAsync(QUrl vaultUri, QStringList names,
                                                                       std::stop_token cancel = {}) = 0;
    // The value of each distinct version of one secret, in the order given.
    virtual QCoro::Task<std::vector<SecretVersionValue>> getSecretVersionValuesAsync(QUrl vaultUri, QString name,
                                                                                     QStringList versions,
                                                                                     std::stop_token cancel = {}) = 0;

    // Which vault lacks which secret, vaults in the order given. Fails as a
    // whole when any vault fails, with the earliest vault's failure.
    virtual QCoro::Task<NameDriftReport> getNameDriftAsync(QList<VaultReference> vaults, bool includeCertificates,
                                                           std::stop_token cancel = {}) = 0;
    // Which vaults hold the same value of each secret, told by fingerprints
    // under a key made for this call only; unfiltered by the rules.
    virtual QCoro::Task<ValueDriftReport> getValueDriftAsync(QList<VaultReference> vaults, bool includeCertificates,
                                                             std::stop_token cancel = {}) = 0;
    // One secret's value across the vaults: one row, or none when no vault holds it.
    virtual QCoro::Task<ValueDriftReport> getSecretStateAsync(QList<VaultReference> vaults, QString name,
                                                              std::stop_token cancel = {}) = 0;
    // The secret names of every vault that contain the search text; a vault
    // that refuses its listing becomes a problem line, not a failure.
    virtual QCoro::Task<SecretSearchResult> findSecretsAsync(std::vector<VaultInfo> vaults, QString searchText,
                                                             bool includeCertificates,
                                                             std::stop_token cancel = {}) = 0;
    // The vaults checked against the rules: missing required names and values
    // that break their value rule.
    virtual QCoro::Task<Rules::RuleCheckReport> checkRulesAsync(QList<VaultReference> vaults, Rules::VaultRules rules,
                                                                bool includeCertificates,
                                                                std::stop_token cancel = {}) = 0;

    // Writes. Each target vault's service error is reported in that vault's
    // result, so one vault's failure does not stop the others; any other
    // failure (network, sign-in, cancel) fails the whole call, and writes
    // already made stay made. Results keep the order of the vaults given.

    // Writes the value as a new version in every vault, unless a vault already
    // holds it with the same content type (none given: the current one is kept).
    virtual QCoro::Task<std::vector<SecretWriteResult>> setSecretAsync(QList<VaultReference> vaults, QString name,
                                                                       QString value,
                                                                       std::optional<QString> contentType,
                                                                       std::stop_token cancel = {}) = 0;
    // Writes the source's latest value and content type to every target; fails
    // as a whole when the source cannot be read.
    virtual QCoro::Task<std::vector<SecretWriteResult>> copySecretAsync(VaultReference source,
                                                                        QList<VaultReference> targets,
                                                                        QString name, std::stop_token cancel = {}) = 0;
    // Copies each distinct name (ignoring case); a source that cannot be read
    // fails that name on every target.
    virtual QCoro::Task<std::vector<SecretSyncResult>> syncSecretsAsync(VaultReference source,
                                                                        QList<VaultReference> targets,
                                                                        QStringList names,
                                                                        std::stop_token cancel = {}) = 0;
    // Writes an older version's value and content type again as a new version.
    virtual QCoro::Task<SecretWriteResult> rollbackSecretAsync(VaultReference vault, QString name, QString version,
                                                               std::stop_token cancel = {}) = 0;
    // Soft-deletes the secret in every vault.
    virtual QCoro::Task<std::vector<SecretDeleteResult>> deleteSecretAsync(QList<VaultReference> vaults,
                                                                           QString name,
                                                                           std::stop_token cancel = {}) = 0;
    // The vault's soft-deleted secrets, sorted by name ignoring case.
    virtual QCoro::Task<std::vector<DeletedSecretInfo>> getDeletedSecretsAsync(QUrl vaultUri,
                                                                               std::stop_token cancel = {}) = 0;
    // Recovers the soft-deleted secret in every vault.
    virtual QCoro::Task<std::vector<SecretRecoverResult>> recoverSecretAsync(QList<VaultReference> vaults,
                                                                             QString name,
                                                                             std::stop_token cancel = {}) = 0;

    // History and recent changes

    // The secret's versions, newest first; with values, a value cell per
    // version (never the value); with the audit, who set each version, or the
    // note saying why that is not known.
    virtual QCoro::Task<History::SecretHistory> getSecretHistoryAsync(VaultReference vault, QString name,
                                                                      bool withValues, bool withAudit,
                                                                      std::optional<QString> tenantId,
                                                                      std::stop_token cancel = {}) = 0;
    // The changes made to the vault's secrets over the last `days` days (1 to
    // 365), or the note saying why there are none.
    virtual QCoro::Task<History::VaultChanges> getVaultChangesAsync(VaultReference vault, int days,
                                                                    std::optional<QString> tenantId,
                                                                    std::stop_token cancel = {}) = 0;
};

} // namespace Corvane::Vault
