/*
 * Gives a SecretWriteResult's text form through RecordText: vault, outcome, version and error, in
 * declaration order.
 */
#include "SecretWriteResult.h"

#include "RecordText.h"

namespace Corvane::Vault {

QString SecretWriteResult::toString() const
{
    return RecordText("SecretWriteResult")
        .field("Vault", vault)
        .field("Outcome", outcome)
        .field("Version", version)
        .field("Error", error)
        .toString();
}

} // namespace Corvane::Vault
