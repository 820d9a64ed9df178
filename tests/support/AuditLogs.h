#pragma once

// Audit logs for the vaults of a KeyVaultTestHub: a vault's diagnostic settings
// name a Log Analytics workspace, whose queries all answer one table with the
// columns "TimeGenerated", "Who", "OperationName" and "SecretName" (the fake
// does not read the query, so the same rows serve who made each version and
// the vault's recent changes).
//
//     CorvaneTest::AuditLogs audit(hub);
//     audit.send(hub.info(vault), {CorvaneTest::AuditLogs::row(at, "ana@contoso.com", "SecretSet", "db")});

#include "KeyVaultTestHub.h"

#include <fakes/FakeLogAnalytics.h>
#include <fakes/FakeResourceManager.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QUuid>

namespace CorvaneTest {

class AuditLogs
{
public:
    Corvane::Fakes::FakeResourceManager manager;
    Corvane::Fakes::FakeLogAnalytics logs;

    explicit AuditLogs(KeyVaultTestHub &hub)
        : manager(hub.azure.cloud)
        , logs(hub.azure.cloud, manager)
        , m_cloud(hub.azure.cloud)
    {
    }

    // The next query is refused: "Forbidden: No access." with status 403.
    void refuseNextQuery()
    {
        m_cloud.script("POST", QStringLiteral("/v1/workspaces/{customerId}/query"),
                       Corvane::Fakes::FakeResponse::json(
                           403, {{"error", {{"message", "No access."}, {"code", "Forbidden"}}}}));
    }

    // The vault sends its audit logs to a workspace of its own, whose table
    // holds these rows (made by row()).
    void send(const Corvane::Vault::VaultInfo &vault, nlohmann::ordered_json rows = nlohmann::ordered_json::array())
    {
        const QString workspaceId =
            QStringLiteral("/subscriptions/s1/resourceGroups/rg-logs/providers/Microsoft.OperationalInsights/workspaces/logs-")
            + vault.name;
        logs.addDiagnosticSetting(vault.resourceId, QStringLiteral("to-workspace"), {{"workspaceId", workspaceId}});
        logs.addWorkspace(workspaceId, customerId(vault));
        setRows(vault, std::move(rows));
    }
    // Replaces the rows of a vault's workspace.
    void setRows(const Corvane::Vault::VaultInfo &vault, nlohmann::ordered_json rows)
    {
        logs.setTable(customerId(vault),
                      Corvane::Fakes::FakeLogAnalytics::columns({QStringLiteral("TimeGenerated"), QStringLiteral("Who"),
                                                                 QStringLiteral("OperationName"),
                                                                 QStringLiteral("SecretName")}),
                      std::move(rows));
    }

    static nlohmann::ordered_json row(const QDateTime &at, const QString &who, const QString &operation,
                                      const QString &secret)
    {
        return nlohmann::ordered_json::array(
            {at.toUTC().toString(Qt::ISODateWithMs), who, operation, secret});
    }

    // A GUID of the vault's own, as Log Analytics names a workspace.
    static QString customerId(const Corvane::Vault::VaultInfo &vault)
    {
        const QByteArray hash = QCryptographicHash::hash(vault.name.toUtf8(), QCryptographicHash::Sha1);
        return QUuid::fromRfc4122(hash.left(16)).toString(QUuid::WithoutBraces);
    }

private:
    Corvane::Fakes::FakeCloud &m_cloud;
};

} // namespace CorvaneTest
