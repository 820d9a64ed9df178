#include "AssistantCall.h"

#include "RecordText.h"

namespace Corvane::Assistant {

QString AssistantCall::toString() const
{
    return RecordText("AssistantCall").field("Id", id).field("Name", name).field("Arguments", arguments).toString();
}

} // namespace Corvane::Assistant
