/*
 * Wraps a vault service so that each call is made on the real service at once and its outcome then
 * goes through the static held coroutine, which waits at the gate before handing it back. Each
 * override forwards its arguments unchanged, including the stop token, and hands three things to
 * held: the real task, a copy of the shared pointer to the real service and the gate. A stop
 * therefore reaches the real operation but never ends the wait at the gate; only open() or
 * releaseAll() on the gate does. The wrapper owns a share of the real service but does not own the
 * gate.
 */
#pragma once

// A vault service that holds every answer of the real one at a gate: the
// operation has run (the vault has answered, or failed), but its caller learns
// of it only once the gate lets it on. Tests use it to let a newer load, a clear
// or a closed window overtake an operation half-way.

#include "Gate.h"

#include <Corvane.Vault/IVaultService.h>

#include <exception>
#include <memory>
#include <optional>

namespace CorvaneTest {

// A null gate is accepted: held then hands each outcome straight back without waiting.
class GatedVaultService final : public Corvane::Vault::IVaultService
{
public:
    // The gate must outlive every operation started on the service.
    GatedVaultService(std::shared_ptr<Corvane::Vault::IVaultService> inner, Gate *gate)
        : m_inner(std::move(inner))
        , m_gate(gate)
    {
    }

    // m_inner is called here, before held starts, and held awaits the task it returns in full
    // before reaching the gate.
    QCoro::Task<std::vector<Corvane::Vault::VaultInfo>> getVaultsAsync(std::optional<QString> tenantId,
                                                                       std::stop_token cancel = {}) override
    {
        return held(m_inner->getVaultsAsync(std::move(tenantId), cancel), m_inner, m_gate);
    }
    QCoro::Task<Corvane::Vault::RevealedSecret> getSecretValueAsync(QUrl vaultUri, QString name,
                                                                    std::stop_token cancel = {}) override
    {
        return held(m_inner->getSecretValueAsync(std::move(vaultUri), std::move(name), cancel), m_inner, m_gate);
    }
    // Like every read here, the listing is already complete at the vault while the caller still
    // waits at the gate.
    QCoro::Task<std::vector<Corvane::Vault::SecretSummary>> getSecretsAsync(QUrl vaultUri, bool includeCertificates,
                                                                            std::stop_token cancel = {}) override
    {
        return held(m_inner->getSecretsAsync(std::move(vaultUri), includeCertificates, cancel), m_inner, m_gate);
    }
    QCoro::Task<std::vector<Corvane::Vault::SecretValue>> getSecretValuesAsync(QUrl vaultUri, QStringList names,
                                                                               std::stop_token cancel = {}) override
    {
        return held(m_inner->getSecretValuesAsync(std::move(vaultUri), std::move(names), cancel), m_inner, m_gate);
    }
    QCoro::Task<std::vector<Corvane::Vault::SecretVersionValue>>
    getSecretVersionValuesAsync(QUrl vaultUri, QString name, QStringList versions, std::stop_token cancel = {}) override
    {
        return held(m_inner->getSecretVersionValuesAsync(std::move(vaultUri), std::move(name), std::move(versions),
                                                         cancel),
                    m_inner, m_gate);
    }
    // Every argument, vault list included, goes to the real service untouched; the wrapper adds
    // only the wait.
    QCoro::Task<Corvane::Vault::NameDriftReport> getNameDriftAsync(QList<Corvane::Vault::VaultReference> vaults,
                                                                   bool includeCertificates,
                                                                   std::stop_token cancel = {}) override
    {
        return held(m_inner->getNameDriftAsync(std::move(vaults), includeCertificates, cancel), m_inner, m_gate);
    }
    QCoro::Task<Corvane::Vault::ValueDriftReport> getValueDriftAsync(QList<Corvane::Vault::VaultReference> vaults,
                                                                     bool includeCertificates,
                                                                     std::stop_token cancel = {}) override
    {
        return held(m_inner->getValueDriftAsync(std::move(vaults), includeCertificates, cancel), m_inner, m_gate);
    }
    QCoro::Task<Corvane::Vault::ValueDriftReport> getSecretStateAsync(QList<Corvane::Vault::VaultReference> vaults,
                                                                      QString name,
                                                                      std::stop_token cancel = {}) override
    {
        return held(m_inner->getSecretStateAsync(std::move(vaults), std::move(name), cancel), m_inner, m_gate);
    }
    QCoro::Task<Corvane::Vault::SecretSearchResult> findSecretsAsync(std::vector<Corvane::Vault::VaultInfo> vaults,
                                                                     QString searchText, bool includeCertificates,
                                                                     std::stop_token cancel = {}) override
    {
        return held(m_inner->findSecretsAsync(std::move(vaults), std::move(searchText), includeCertificates, cancel),
                    m_inner, m_gate);
    }
    QCoro::Task<Corvane::Vault::Rules::RuleCheckReport>
    checkRulesAsync(QList<Corvane::Vault::VaultReference> vaults, Corvane::Vault::Rules::VaultRules rules,
                    bool includeCertificates, std::stop_token cancel = {}) override
    {
        return held(m_inner->checkRulesAsync(std::move(vaults), std::move(rules), includeCertificates, cancel),
                    m_inner, m_gate);
    }
    // By the time this answer waits at the gate, the real service has already done the write, so a
    // test can see the vault changed while the caller has not yet heard.
    QCoro::Task<std::vector<Corvane::Vault::SecretWriteResult>>
    setSecretAsync(QList<Corvane::Vault::VaultReference> vaults, QString name, QString value,
                   std::optional<QString> contentType, std::stop_token cancel = {}) override
    {
        return held(m_inner->setSecretAsync(std::move(vaults), std::move(name), std::move(value),
                                            std::move(contentType), cancel),
                    m_inner, m_gate);
    }
    QCoro::Task<std::vector<Corvane::Vault::SecretWriteResult>>
    copySecretAsync(Corvane::Vault::VaultReference source, QList<Corvane::Vault::VaultReference> targets, QString name,
                    std::stop_token cancel = {}) override
    {
        return held(m_inner->copySecretAsync(std::move(source), std::move(targets), std::move(name), cancel), m_inner,
                    m_gate);
    }
    QCoro::Task<std::vector<Corvane::Vault::SecretSyncResult>>
    syncSecretsAsync(Corvane::Vault::VaultReference source, QList<Corvane::Vault::VaultReference> targets,
                     QStringList names, std::stop_token cancel = {}) override
    {
        return held(m_inner->syncSecretsAsync(std::move(source), std::move(targets), std::move(names), cancel),
                    m_inner, m_gate);
    }
    QCoro::Task<Corvane::Vault::SecretWriteResult> rollbackSecretAsync(Corvane::Vault::VaultReference vault,
                                                                       QString name, QString version,
                                                                       std::stop_token cancel = {}) override
    {
        return held(m_inner->rollbackSecretAsync(std::move(vault), std::move(name), std::move(version), cancel),
                    m_inner, m_gate);
    }
    // The real service finishes the deletion, including any polling it does, before the gate holds
    // the result, so a held delete has already changed the vault.
    QCoro::Task<std::vector<Corvane::Vault::SecretDeleteResult>>
    deleteSecretAsync(QList<Corvane::Vault::VaultReference> vaults, QString name, std::stop_token cancel = {}) override
    {
        return held(m_inner->deleteSecretAsync(std::move(vaults), std::move(name), cancel), m_inner, m_gate);
    }
    QCoro::Task<std::vector<Corvane::Vault::DeletedSecretInfo>> getDeletedSecretsAsync(QUrl vaultUri,
                                                                                       std::stop_token cancel = {}) override
    {
        return held(m_inner->getDeletedSecretsAsync(std::move(vaultUri), cancel), m_inner, m_gate);
    }
    QCoro::Task<std::vector<Corvane::Vault::SecretRecoverResult>>
    recoverSecretAsync(QList<Corvane::Vault::VaultReference> vaults, QString name, std::stop_token cancel = {}) override
    {
        return held(m_inner->recoverSecretAsync(std::move(vaults), std::move(name), cancel), m_inner, m_gate);
    }
    QCoro::Task<Corvane::Vault::History::SecretHistory>
    getSecretHistoryAsync(Corvane::Vault::VaultReference vault, QString name, bool withValues, bool withAudit,
                          std::optional<QString> tenantId, std::stop_token cancel = {}) override
    {
        return held(m_inner->getSecretHistoryAsync(std::move(vault), std::move(name), withValues, withAudit,
                                                   std::move(tenantId), cancel),
                    m_inner, m_gate);
    }
    // As with the other overrides, days and tenant pass through as given and the outcome is held
    // at the same gate.
    QCoro::Task<Corvane::Vault::History::VaultChanges> getVaultChangesAsync(Corvane::Vault::VaultReference vault,
                                                                            int days, std::optional<QString> tenantId,
                                                                            std::stop_token cancel = {}) override
    {
        return held(m_inner->getVaultChangesAsync(std::move(vault), days, std::move(tenantId), cancel), m_inner,
                    m_gate);
    }

private:
    // Static, and holding the real service: the caller may drop this one while
    // the answer waits at the gate.
    template<typename T>
    static QCoro::Task<T> held(QCoro::Task<T> task, std::shared_ptr<Corvane::Vault::IVaultService> inner, Gate *gate)
    {
        // Kept in an optional because T need not be default-constructible; it stays empty only
        // when the real task threw.
        std::optional<T> result;
        std::exception_ptr error;
        try {
            // The real task runs to its end first, so its outcome is fixed before the gate;
            // catching here lets a failure wait at the gate just as an answer does.
            result.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        // With no gate the outcome passes straight on. With a closed gate the coroutine suspends
        // here and waiting() counts it: a test sees waiting() == 1, starts a newer load, and
        // open() then resumes this frame inside that call.
        if (gate)
            co_await gate->pass();
        // Released explicitly so the real service is let go before the caller resumes, not only
        // when this task's frame is destroyed later.
        inner.reset();
        // A failure reaches the caller as the same exception the real service threw, only later.
        if (error)
            std::rethrow_exception(error);
        // Reached only when no error was caught, so result holds a value here.
        co_return std::move(*result);
    }

    // Shared with every held coroutine still running, so the real service lives until this wrapper
    // is gone and the last of them has passed its gate.
    std::shared_ptr<Corvane::Vault::IVaultService> m_inner;
    // Not owned; every call on this wrapper waits at this one gate.
    Gate *m_gate;
};

} // namespace CorvaneTest
