#pragma once

#include "AssistantCall.h"

#include <QList>
#include <QString>

#include <optional>

namespace Corvane::Assistant {

// A provider's answer to one request.
struct AssistantReply
{
    QString text;  // the whole answer text
    QString model; // the model that answered, as the provider reports it
    qint32 inputTokens = 0;
    qint32 outputTokens = 0;
    std::optional<QString> stopReason; // as sent; absent when the provider gave none
    bool refused = false;
    // The tool calls asked for, in order. Absent, not empty, when the model asked for none.
    std::optional<QList<AssistantCall>> calls;

    // The answer hit the token limit ("max_tokens" or "length").
    bool wasCut() const;
    // The model asked for at least one tool call.
    bool needsActions() const;

    bool operator==(const AssistantReply &) const = default;
    QString toString() const;
};

} // namespace Corvane::Assistant
