#pragma once

#include <QString>

#include <optional>

namespace Corvane::Assistant {

// The shape of "assistant.json": "provider", "endpoint" (written only when
// present) and "model", in that order.
struct AssistantSettingsFile
{
    std::optional<QString> provider;
    std::optional<QString> endpoint;
    std::optional<QString> model;

    bool operator==(const AssistantSettingsFile &) const = default;
};

} // namespace Corvane::Assistant
