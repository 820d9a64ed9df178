/*
 * Renders an AuditLookup as record text listing its changes and its note.
 */
#include "AuditLookup.h"

#include <Corvane.Vault/RecordText.h>

namespace Corvane::Vault::History {

QString AuditLookup::toString() const
{
    return RecordText("AuditLookup").field("Changes", changes).field("Note", note).toString();
}

} // namespace Corvane::Vault::History
