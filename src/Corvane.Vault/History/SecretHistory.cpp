/*
 * Renders a SecretHistory as record text with the vault, the secret name, the versions and the
 * audit note, in that order.
 */
#include "SecretHistory.h"

#include <Corvane.Vault/RecordText.h>

namespace Corvane::Vault::History {

QString SecretHistory::toString() const
{
    return RecordText("SecretHistory")
        .field("Vault", vault)
        .field("SecretName", secretName)
        .field("Versions", versions)
        .field("AuditNote", auditNote)
        .toString();
}

} // namespace Corvane::Vault::History
