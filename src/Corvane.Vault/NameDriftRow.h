#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace Corvane::Vault {

// One secret name across the compared vaults.
struct NameDriftRow
{
    Q_GADGET
    Q_PROPERTY(QString secretName MEMBER secretName CONSTANT)
    Q_PROPERTY(QList<bool> present MEMBER present CONSTANT)
    Q_PROPERTY(bool hasDrift READ hasDrift CONSTANT)

public:
    QString secretName; // spelled as first met
    QList<bool> present; // per vault, in the report's vault order

    // Some vault lacks the secret.
    bool hasDrift() const { return present.contains(false); }

    bool operator==(const NameDriftRow &) const = default;
    QString toString() const;
};

} // namespace Corvane::Vault
