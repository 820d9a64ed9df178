#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

namespace Corvane::Vault {

struct VaultInfo;

// A vault as an operation addresses it: the name used in results and messages,
// and the address the secrets client is made for.
struct VaultReference
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QUrl vaultUri MEMBER vaultUri CONSTANT)

public:
    QString name;
    QUrl vaultUri;

    static VaultReference from(const VaultInfo &vault);

    bool operator==(const VaultReference &) const = default;
    QString toString() const;
};

} // namespace Corvane::Vault
