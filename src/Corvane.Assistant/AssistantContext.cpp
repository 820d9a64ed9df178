#include "AssistantContext.h"

#include "RecordText.h"

namespace Corvane::Assistant {

QString AssistantContext::toString() const
{
    return RecordText("AssistantContext")
        .field("Tool", tool)
        .field("Platform", platform)
        .field("Dialect", dialect)
        .field("SignedInAs", signedInAs)
        .field("Server", server)
        .field("Database", database)
        .field("Target", target)
        .field("Selection", selection)
        .field("Objects", objects)
        .field("Differences", differences)
        .field("Statistics", statistics)
        .field("Rules", rules)
        .field("Output", output)
        .toString();
}

} // namespace Corvane::Assistant
