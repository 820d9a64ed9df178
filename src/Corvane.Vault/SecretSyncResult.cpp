/*
 * Gives a SecretSyncResult's text form through RecordText: the secret's name, then the per-target
 * write results.
 */
#include "SecretSyncResult.h"

#include "RecordText.h"

namespace Corvane::Vault {

QString SecretSyncResult::toString() const
{
    return RecordText("SecretSyncResult")
        .field("SecretName", secretName)
        .field("Results", results)
        .toString();
}

} // namespace Corvane::Vault
