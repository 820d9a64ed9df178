#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

namespace Corvane::Vault {

// One hit of the name search across vaults.
struct SecretMatch
{
    Q_GADGET
    Q_PROPERTY(QString vaultName MEMBER vaultName CONSTANT)
    Q_PROPERTY(QUrl vaultUri MEMBER vaultUri CONSTANT)
    Q_PROPERTY(QString location MEMBER location CONSTANT)
    Q_PROPERTY(QString secretName MEMBER secretName CONSTANT)

public:
    QString vaultName;
    QUrl vaultUri;
    QString location; // the vault's region
    QString secretName; // as listed

    bool operator==(const SecretMatch &) const = default;
    QString toString() const;
};

} // namespace Corvane::Vault
