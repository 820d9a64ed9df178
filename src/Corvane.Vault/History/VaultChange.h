#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

namespace Corvane::Vault::History {

// One change made to a vault's secrets, as the vault's audit logs tell it.
struct VaultChange
{
    Q_GADGET
    Q_PROPERTY(QDateTime at MEMBER at CONSTANT)
    Q_PROPERTY(QString who MEMBER who CONSTANT)
    Q_PROPERTY(QString operation MEMBER operation CONSTANT)
    Q_PROPERTY(QString secretName MEMBER secretName CONSTANT)

public:
    QDateTime at;       // UTC
    QString who;        // "unknown" when the logs do not say
    QString operation;  // "SecretSet", "SecretUpdate", "SecretDelete", "SecretRecover", "SecretPurge" or "SecretRestore"
    QString secretName;

    bool operator==(const VaultChange &) const = default;
    QString toString() const;
};

} // namespace Corvane::Vault::History
