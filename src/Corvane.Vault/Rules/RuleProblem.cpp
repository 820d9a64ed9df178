/*
 * Renders one rule problem as record text with its vault, secret and message.
 */
#include "RuleProblem.h"

#include <Corvane.Vault/RecordText.h>

namespace Corvane::Vault::Rules {

QString RuleProblem::toString() const
{
    return RecordText("RuleProblem")
        .field("VaultName", vaultName)
        .field("SecretName", secretName)
        .field("Message", message)
        .toString();
}

} // namespace Corvane::Vault::Rules
