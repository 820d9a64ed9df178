#pragma once

#include <QMetaEnum>
#include <QObject>

// The small enumerations of the assistant. They share one header because Qt
// gives a namespace only one meta-object, and records print them by member name.
namespace Corvane::Assistant {
Q_NAMESPACE

// Who speaks in one message of the conversation.
enum class AssistantRole : qint32 {
    User = 0,      // the user's words (also the last message, which carries the CONTEXT block)
    Assistant = 1, // the model's answer text
    Action = 2,    // a tool call the model asked for
    Result = 3,    // the result text of one tool call
};
Q_ENUM_NS(AssistantRole)

// The model vendor. Any value other than OpenAI counts as Anthropic everywhere.
enum class AssistantProvider : qint32 {
    Anthropic = 0,
    OpenAI = 1,
};
Q_ENUM_NS(AssistantProvider)

} // namespace Corvane::Assistant
