#pragma once

#include "AssistantAction.h"
#include "AssistantContext.h"
#include "AssistantMessage.h"

#include <QList>

#include <optional>

namespace Corvane::Assistant {

// One question to the assistant.
struct AssistantRequest
{
    AssistantContext context;        // the host's context at the time of asking
    QList<AssistantMessage> history; // the conversation so far, oldest first
    // The question; blank in the follow-up rounds that only carry tool results.
    std::optional<QString> task;
    // The tools offered; absent means none.
    std::optional<QList<AssistantAction>> actions;

    bool operator==(const AssistantRequest &) const = default;
    QString toString() const;
};

} // namespace Corvane::Assistant
