/*
 * Formats a deleted secret as RecordText of its name, deletion date and scheduled purge date.
 */
#include "DeletedSecretInfo.h"

#include "RecordText.h"

namespace Corvane::Vault {

QString DeletedSecretInfo::toString() const
{
    return RecordText("DeletedSecretInfo")
        .field("Name", name)
        .field("DeletedOn", deletedOn)
        .field("ScheduledPurgeDate", scheduledPurgeDate)
        .toString();
}

} // namespace Corvane::Vault
