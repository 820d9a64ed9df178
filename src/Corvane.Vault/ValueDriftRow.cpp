/*
 * Computes a drift row's flags from its cells on every call; nothing is cached, so the flags
 * follow any change to the cells.
 */
#include "ValueDriftRow.h"

#include "RecordText.h"

#include <algorithm>

namespace Corvane::Vault {

namespace {

// True when at least one cell has the given state; a row with no cells gives false.
bool anyIn(const QList<ValueCell> &cells, ValueState state)
{
    return std::any_of(cells.cbegin(), cells.cend(), [state](const ValueCell &cell) { return cell.state == state; });
}

} // namespace

bool ValueDriftRow::isMissingSomewhere() const
{
    return anyIn(cells, ValueState::Missing);
}

bool ValueDriftRow::isUnreadableSomewhere() const
{
    return anyIn(cells, ValueState::Unreadable);
}

bool ValueDriftRow::valuesDiffer() const
{
    const ValueCell *first = nullptr;
    for (const ValueCell &cell : cells) {
        // E.g. cells (Present, 0), (Missing, -1), (Present, 1): the first counted cell is
        // (Present, 0), the Missing one is skipped, and (Present, 1) differs from the first, so
        // the values differ.
        if (cell.state != ValueState::Present && cell.state != ValueState::Disabled)
            continue;
        if (!first)
            first = &cell;
        else if (cell != *first)
            return true;
    }
    return false;
}

QString ValueDriftRow::toString() const
{
    return RecordText("ValueDriftRow")
        .field("SecretName", secretName)
        .field("Cells", cells)
        .field("IsMissingSomewhere", isMissingSomewhere())
        .field("IsUnreadableSomewhere", isUnreadableSomewhere())
        .field("ValuesDiffer", valuesDiffer())
        .field("ExpectedToDiffer", expectedToDiffer)
        .field("HasDrift", hasDrift())
        .toString();
}

} // namespace Corvane::Vault
