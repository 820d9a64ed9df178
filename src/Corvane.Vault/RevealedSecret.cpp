/*
 * Renders the secret as record text with its value masked, so the text form never carries it.
 */
#include "RevealedSecret.h"

#include "RecordText.h"

namespace Corvane::Vault {

QString RevealedSecret::toString() const
{
    return RecordText("RevealedSecret")
        .field("Name", name)
        .hiddenField("Value", value)
        .field("Version", version)
        .field("UpdatedOn", updatedOn)
        .toString();
}

} // namespace Corvane::Vault
