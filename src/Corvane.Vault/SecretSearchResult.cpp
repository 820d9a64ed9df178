/*
 * Gives a SecretSearchResult's text form through RecordText: the list of matches, then the problem
 * lines.
 */
#include "SecretSearchResult.h"

#include "RecordText.h"

namespace Corvane::Vault {

QString SecretSearchResult::toString() const
{
    return RecordText("SecretSearchResult")
        .field("Matches", matches)
        .field("Problems", problems)
        .toString();
}

} // namespace Corvane::Vault
