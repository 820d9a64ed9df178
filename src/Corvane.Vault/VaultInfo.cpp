/*
 * Gives a VaultInfo's text form through RecordText, listing all eight fields in declaration order,
 * from the name to the resource id.
 */
#include "VaultInfo.h"

#include "RecordText.h"

namespace Corvane::Vault {

QString VaultInfo::toString() const
{
    return RecordText("VaultInfo")
        .field("Name", name)
        .field("VaultUri", vaultUri)
        .field("Location", location)
        .field("ResourceGroup", resourceGroup)
        .field("SubscriptionId", subscriptionId)
        .field("SubscriptionName", subscriptionName)
        .field("TenantId", tenantId)
        .field("ResourceId", resourceId)
        .toString();
}

} // namespace Corvane::Vault
