/*
 * Derives a web app's display name and renders the app as record text: every stored field, then
 * the derived name.
 */
#include "WebAppInfo.h"

#include "../RecordText.h"

namespace Corvane::Core::Apps {

QString WebAppInfo::displayName() const
{
    // This tests whether a slot is present, not its text. Site "shop" with slot "staging" gives
    // "shop/staging", and a present empty slot gives "shop/".
    return slotName ? name + QLatin1Char('/') + *slotName : name;
}

QString WebAppInfo::toString() const
{
    return RecordText("WebAppInfo")
        .field("Name", name)
        .field("SlotName", slotName)
        .field("Kind", kind)
        .field("State", state)
        .field("Location", location)
        .field("ResourceGroup", resourceGroup)
        .field("SubscriptionName", subscriptionName)
        .field("DefaultHostName", defaultHostName)
        .field("ResourceId", resourceId)
        .field("DisplayName", displayName())
        .toString();
}

} // namespace Corvane::Core::Apps
