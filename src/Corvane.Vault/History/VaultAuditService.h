#pragma once

#include <Corvane.Core/Resources/AzureRestClient.h>
#include <Corvane.Vault/History/AuditLookup.h>
#include <Corvane.Vault/History/VaultChange.h>

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

namespace Corvane::Vault::History {

// Reads a vault's audit logs from the Log Analytics workspace its diagnostic
// settings send them to: who set a secret's value, and which changes were made
// to the vault's secrets lately. A vault that sends no audit logs, or an Azure
// request that fails, gives a note in place of the changes, so that callers can
// still show everything else.
//
// Holds only its REST client; every call starts from scratch. The operations
// copy what they need before their first wait, so a task may outlive the
// object it was started on.
class VaultAuditService
{
public:
    // The changes of a vault, newest first, or the note saying why there are none.
    struct ChangesAndNote
    {
        QList<VaultChange> changes;
        std::optional<QString> note;

        bool operator==(const ChangesAndNote &) const = default;
    };

    using Row = QList<std::optional<QString>>;

    static constexpr int secretLookupDays = 730;
    static constexpr int maxDays = 365;

    // Placeholders "@@VAULT@@", "@@SECRET@@" and "@@DAYS@@" are filled in as plain text.
    static const QString vaultQueryTemplate;
    static const QString secretQueryTemplate;

    explicit VaultAuditService(Core::Resources::AzureRestClient rest);

    // Who set the secret's value in the last 730 days. Names that are not plain
    // letters, digits and dashes fail with ArgumentException before any request.
    QCoro::Task<AuditLookup> getSecretChangesAsync(QString resourceId, QString vaultName, QString secretName,
                                                   std::optional<QString> tenantId,
                                                   std::stop_token cancel = {}) const;
    // The vault's secret changes in the last `days` days (1 to 365).
    QCoro::Task<ChangesAndNote> getVaultChangesAsync(QString resourceId, QString vaultName, int days,
                                                     std::optional<QString> tenantId,
                                                     std::stop_token cancel = {}) const;

    // The customer id of the workspace the vault sends its logs to; none when it sends none.
    QCoro::Task<std::optional<QString>> findCustomerIdAsync(QString resourceId, std::optional<QString> tenantId,
                                                            std::stop_token cancel = {}) const;
    // The workspace of the vault's first diagnostic setting that names one.
    QCoro::Task<std::optional<QString>> findWorkspaceIdAsync(QString resourceId, std::optional<QString> tenantId,
                                                             std::stop_token cancel = {}) const;
    QCoro::Task<QString> getWorkspaceCustomerIdAsync(QString workspaceId, std::optional<QString> tenantId,
                                                     std::stop_token cancel = {}) const;
    QCoro::Task<QList<SecretChange>> queryChangesAsync(QString customerId, QString vaultName, QString secretName,
                                                       std::optional<QString> tenantId,
                                                       std::stop_token cancel = {}) const;
    // The rows of the query's first table, each with one cell per wanted column
    // (by exact name): the cell's text, or none when the column is missing or
    // the cell is not a string.
    QCoro::Task<QList<Row>> queryRowsAsync(QString customerId, QString query, QStringList columns,
                                           std::optional<QString> tenantId, std::stop_token cancel = {}) const;

    // {"query": <text>} as compact JSON.
    static QString toQueryBody(const QString &query);

private:
    Core::Resources::AzureRestClient m_rest;
};

} // namespace Corvane::Vault::History
