/*
 * Gives a ValueCell's text form through RecordText: its state, then its group number.
 */
#include "ValueCell.h"

#include "RecordText.h"

namespace Corvane::Vault {

QString ValueCell::toString() const
{
    return RecordText("ValueCell").field("State", state).field("Group", group).toString();
}

} // namespace Corvane::Vault
