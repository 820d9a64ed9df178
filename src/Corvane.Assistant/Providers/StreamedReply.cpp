/*
 * Turns what a streamed answer gathered into an AssistantReply. Text, model, token counts and stop
 * reason are copied over, and calls come out in the map's index order.
 */
#include "StreamedReply.h"

namespace Corvane::Assistant::Providers {

AssistantReply StreamedReply::reply(QLatin1String refusal) const
{
    AssistantReply reply;
    reply.text = text;
    reply.model = model;
    reply.inputTokens = inputTokens;
    reply.outputTokens = outputTokens;
    reply.stopReason = stopReason;
    // An absent stop reason compares unequal, so a stream that never named one is never marked
    // refused.
    reply.refused = stopReason == refusal;
    if (!calls.empty()) {
        QList<AssistantCall> list;
        for (const auto &[index, call] : calls)
            list.append(AssistantCall{call.id, call.name,
                                      call.arguments.isEmpty() ? QStringLiteral("{}") : call.arguments});
        reply.calls = std::move(list);
    }
    return reply;
}

} // namespace Corvane::Assistant::Providers
