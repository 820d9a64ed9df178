/*
 * Gives a SecretDeleteResult's text form through RecordText: vault, outcome, purge date and error,
 * in declaration order.
 */
#include "SecretDeleteResult.h"

#include "RecordText.h"

namespace Corvane::Vault {

QString SecretDeleteResult::toString() const
{
    return RecordText("SecretDeleteResult")
        .field("Vault", vault)
        .field("Outcome", outcome)
        .field("ScheduledPurgeDate", scheduledPurgeDate)
        .field("Error", error)
        .toString();
}

} // namespace Corvane::Vault
