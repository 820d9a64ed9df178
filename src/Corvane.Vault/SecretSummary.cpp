/*
 * Gives a SecretSummary's text form through RecordText: name, update time, content type, enabled
 * flag, expiry and attention, in declaration order.
 */
#include "SecretSummary.h"

#include "RecordText.h"

namespace Corvane::Vault {

QString SecretSummary::toString() const
{
    return RecordText("SecretSummary")
        .field("Name", name)
        .field("UpdatedOn", updatedOn)
        .field("ContentType", contentType)
        .field("Enabled", enabled)
        .field("ExpiresOn", expiresOn)
        .field("Attention", attention)
        .toString();
}

} // namespace Corvane::Vault
