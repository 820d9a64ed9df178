/*
 * Gives a SecretRecoverResult's text form through RecordText: vault, outcome, then error, in
 * declaration order.
 */
#include "SecretRecoverResult.h"

#include "RecordText.h"

namespace Corvane::Vault {

QString SecretRecoverResult::toString() const
{
    return RecordText("SecretRecoverResult")
        .field("Vault", vault)
        .field("Outcome", outcome)
        .field("Error", error)
        .toString();
}

} // namespace Corvane::Vault
