#include "AssistantAction.h"

#include "RecordText.h"

namespace Corvane::Assistant {

QString AssistantAction::toString() const
{
    return RecordText("AssistantAction")
        .field("Name", name)
        .field("Description", description)
        .field("Parameters", parameters)
        .field("Changes", changes)
        .toString();
}

} // namespace Corvane::Assistant
