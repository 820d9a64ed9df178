#include "AssistantMessage.h"

#include "RecordText.h"

namespace Corvane::Assistant {

QString AssistantMessage::toString() const
{
    return RecordText("AssistantMessage")
        .field("Role", role)
        .field("Text", text)
        .field("CallId", callId)
        .field("Action", action)
        .field("Arguments", arguments)
        .toString();
}

} // namespace Corvane::Assistant
