/*
 * Renders a listed model as record text with its id, display name and release time.
 */
#include "AssistantModel.h"

#include "RecordText.h"

namespace Corvane::Assistant {

QString AssistantModel::toString() const
{
    return RecordText("AssistantModel").field("Id", id).field("Name", name).field("Released", released).toString();
}

} // namespace Corvane::Assistant
