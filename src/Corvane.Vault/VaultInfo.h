#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

namespace Corvane::Vault {

// A key vault as the vault listing finds it. Every text holds "" when the
// listing row lacked it; a vault without a valid absolute address is never listed.
struct VaultInfo
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QUrl vaultUri MEMBER vaultUri CONSTANT)
    Q_PROPERTY(QString location MEMBER location CONSTANT)
    Q_PROPERTY(QString resourceGroup MEMBER resourceGroup CONSTANT)
    Q_PROPERTY(QString subscriptionId MEMBER subscriptionId CONSTANT)
    Q_PROPERTY(QString subscriptionName MEMBER subscriptionName CONSTANT)
    Q_PROPERTY(QString tenantId MEMBER tenantId CONSTANT)
    Q_PROPERTY(QString resourceId MEMBER resourceId CONSTANT)

public:
    QString name;
    QUrl vaultUri;           // the data-plane address
    QString location;        // the Azure region id
    QString resourceGroup;
    QString subscriptionId;
    QString subscriptionName; // "" when the subscription is not found
    QString tenantId;
    QString resourceId;       // the full Azure Resource Manager id

    bool operator==(const VaultInfo &) const = default;
    QString toString() const;
};

} // namespace Corvane::Vault
