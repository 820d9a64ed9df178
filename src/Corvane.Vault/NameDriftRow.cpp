/*
 * Renders a row as record text, with the drift flag computed from the presence list.
 */
#include "NameDriftRow.h"

#include "RecordText.h"

namespace Corvane::Vault {

QString NameDriftRow::toString() const
{
    return RecordText("NameDriftRow")
        .field("SecretName", secretName)
        .field("Present", present)
        .field("HasDrift", hasDrift())
        .toString();
}

} // namespace Corvane::Vault
