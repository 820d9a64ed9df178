/*
 * Tells whether a provider reply stopped at the token limit and whether it asks for tool calls,
 * and renders the reply as record text including both answers.
 */
#include "AssistantReply.h"

#include "RecordText.h"

namespace Corvane::Assistant {

bool AssistantReply::wasCut() const
{
    return stopReason == QLatin1String("max_tokens") || stopReason == QLatin1String("length");
}

bool AssistantReply::needsActions() const
{
    // A present but empty call list counts as no actions, just like an absent one.
    return calls && !calls->isEmpty();
}

QString AssistantReply::toString() const
{
    return RecordText("AssistantReply")
        .field("Text", text)
        .field("Model", model)
        .field("InputTokens", int(inputTokens))
        .field("OutputTokens", int(outputTokens))
        .field("StopReason", stopReason)
        .field("Refused", refused)
        .field("Calls", calls)
        .field("WasCut", wasCut())
        .field("NeedsActions", needsActions())
        .toString();
}

} // namespace Corvane::Assistant
