/*
 * Renders a check report as record text naming each field.
 */
#include "RuleCheckReport.h"

#include <Corvane.Vault/RecordText.h>

namespace Corvane::Vault::Rules {

QString RuleCheckReport::toString() const
{
    // Passed is derived rather than stored, so it always mirrors the two lists above it.
    return RecordText("RuleCheckReport")
        .field("Vaults", vaults)
        .field("Problems", problems)
        .field("NotChecked", notChecked)
        .field("ValuesChecked", valuesChecked)
        .field("Passed", passed())
        .toString();
}

} // namespace Corvane::Vault::Rules
