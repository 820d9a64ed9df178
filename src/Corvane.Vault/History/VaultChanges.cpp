/*
 * Renders a VaultChanges as readable text through RecordText, with the vault, the days asked, the
 * changes and the note.
 */
#include "VaultChanges.h"

#include <Corvane.Vault/RecordText.h>

namespace Corvane::Vault::History {

QString VaultChanges::toString() const
{
    return RecordText("VaultChanges")
        .field("Vault", vault)
        .field("Days", days)
        .field("Changes", changes)
        .field("Note", note)
        .toString();
}

} // namespace Corvane::Vault::History
