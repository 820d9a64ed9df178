/*
 * Renders a VaultChange as readable text through RecordText, naming its time, author, operation
 * and secret name.
 */
#include "VaultChange.h"

#include <Corvane.Vault/RecordText.h>

namespace Corvane::Vault::History {

QString VaultChange::toString() const
{
    return RecordText("VaultChange")
        .field("At", at)
        .field("Who", who)
        .field("Operation", operation)
        .field("SecretName", secretName)
        .toString();
}

} // namespace Corvane::Vault::History
