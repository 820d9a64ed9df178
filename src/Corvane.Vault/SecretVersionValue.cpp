/*
 * Gives a SecretVersionValue's text form through RecordText, with the value through hiddenField
 * and version and state through field.
 */
#include "SecretVersionValue.h"

#include "RecordText.h"

namespace Corvane::Vault {

QString SecretVersionValue::toString() const
{
    return RecordText("SecretVersionValue")
        .field("Version", version)
        .field("State", state)
        .hiddenField("Value", value)
        .toString();
}

} // namespace Corvane::Vault
