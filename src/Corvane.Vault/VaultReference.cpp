/*
 * Makes references from listed vaults, keeping only name and address, and gives their text form
 * through RecordText.
 */
#include "VaultReference.h"

#include "RecordText.h"
#include "VaultInfo.h"

namespace Corvane::Vault {

VaultReference VaultReference::from(const VaultInfo &vault)
{
    return {vault.name, vault.vaultUri};
}

QString VaultReference::toString() const
{
    return RecordText("VaultReference").field("Name", name).field("VaultUri", vaultUri).toString();
}

} // namespace Corvane::Vault
