#pragma once

#include <Corvane.Vault/History/SecretHistory.h>
#include <Corvane.Vault/History/VaultChanges.h>
#include <Corvane.Vault/RevealedSecret.h>
#include <Corvane.Vault/SecretSummary.h>
#include <Corvane.Vault/SecretValue.h>
#include <Corvane.Vault/SecretVersionValue.h>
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
