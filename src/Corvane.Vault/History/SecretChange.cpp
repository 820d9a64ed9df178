/*
 * Renders a SecretChange as record text giving when it happened and who made it.
 */
#include "SecretChange.h"

#include <Corvane.Vault/RecordText.h>

namespace Corvane::Vault::History {

QString SecretChange::toString() const
{
    return RecordText("SecretChange").field("At", at).field("Who", who).toString();
}

} // namespace Corvane::Vault::History
