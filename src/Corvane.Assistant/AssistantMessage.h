#pragma once

#include "AssistantEnums.h"

#include <QString>

#include <optional>

namespace Corvane::Assistant {

// One message of the conversation history. Texts may be absent, which the
// prompt builder keeps apart from empty ones.
struct AssistantMessage
{
    AssistantRole role = AssistantRole::User;
    // The message text; for Action the text shown with the call, for Result the call's result.
    std::optional<QString> text;
    // For Action and Result: the id of the tool call, pairing a result with its call.
    std::optional<QString> callId;
    // For Action: the name of the called action.
    std::optional<QString> action;
    // For Action: the call's arguments as JSON text.
    std::optional<QString> arguments;

    bool operator==(const AssistantMessage &) const = default;
    QString toString() const;
};

} // namespace Corvane::Assistant
