#pragma once

#include <Corvane.Vault/SecretWriteResult.h>

#include <QList>
#include <QString>

namespace Corvane::Vault {

// One secret's sync from a source vault to target vaults.
struct SecretSyncResult
{
    QString secretName;
    QList<SecretWriteResult> results; // one per target vault, in the order of the targets

    bool operator==(const SecretSyncResult &) const = default;
    QString toString() const;
};

} // namespace Corvane::Vault
