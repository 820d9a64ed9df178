/*
 * Renders a request as record text with its context, history, task and offered actions.
 */
#include "AssistantRequest.h"

#include "RecordText.h"

namespace Corvane::Assistant {

QString AssistantRequest::toString() const
{
    return RecordText("AssistantRequest")
        .field("Context", context)
        .field("History", history)
        .field("Task", task)
        .field("Actions", actions)
        .toString();
}

} // namespace Corvane::Assistant
