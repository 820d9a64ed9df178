/*
 * Gives a SecretValue's text form through RecordText; the value alone goes through hiddenField,
 * every other field through field.
 */
#include "SecretValue.h"

#include "RecordText.h"

namespace Corvane::Vault {

QString SecretValue::toString() const
{
    return RecordText("SecretValue")
        .field("Name", name)
        .field("State", state)
        .hiddenField("Value", value)
        .field("Version", version)
        .field("UpdatedOn", updatedOn)
        .toString();
}

} // namespace Corvane::Vault
