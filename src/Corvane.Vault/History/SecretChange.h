#pragma once

#include <QDateTime>
#include <QString>

namespace Corvane::Vault::History {

// One setting of a secret's value, as the vault's audit logs tell it.
struct SecretChange
{
    QDateTime at; // UTC
    QString who;  // never empty

    bool operator==(const SecretChange &) const = default;
    QString toString() const;
};

} // namespace Corvane::Vault::History
