/*
 * Renders a SecretVersionEntry as record text with all seven fields in declaration order, leaving
 * how each optional member, the value cell included, is printed to RecordText's field.
 */
#include "SecretVersionEntry.h"

#include <Corvane.Vault/RecordText.h>

namespace Corvane::Vault::History {

QString SecretVersionEntry::toString() const
{
    return RecordText("SecretVersionEntry")
        .field("Version", version)
        .field("CreatedOn", createdOn)
        .field("Enabled", enabled)
        .field("ContentType", contentType)
        .field("IsCurrent", isCurrent)
        .field("Value", value)
        .field("ChangedBy", changedBy)
        .toString();
}

} // namespace Corvane::Vault::History
