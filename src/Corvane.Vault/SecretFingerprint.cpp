/*
 * Gives a SecretFingerprint's text form through RecordText: its state, then its fingerprint.
 */
#include "SecretFingerprint.h"

#include "RecordText.h"

namespace Corvane::Vault {

QString SecretFingerprint::toString() const
{
    return RecordText("SecretFingerprint").field("State", state).field("Fingerprint", fingerprint).toString();
}

} // namespace Corvane::Vault
