/*
 * Gives a SecretMatch's text form through RecordText: vault name, address, region, then secret
 * name.
 */
#include "SecretMatch.h"

#include "RecordText.h"

namespace Corvane::Vault {

QString SecretMatch::toString() const
{
    return RecordText("SecretMatch")
        .field("VaultName", vaultName)
        .field("VaultUri", vaultUri)
        .field("Location", location)
        .field("SecretName", secretName)
        .toString();
}

} // namespace Corvane::Vault
