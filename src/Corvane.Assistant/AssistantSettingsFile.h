#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace Corvane::Assistant {

// The shape of "assistant.json": "provider", "endpoint" (written only when
// present) and "model", in that order; then "endpoints" (written only when not
// empty): the endpoint each other provider had when it was last saved, by its
// file name ("anthropic", "openai"), so that choosing it again finds its own
// rather than this one's.
struct AssistantSettingsFile
{
    std::optional<QString> provider;
    std::optional<QString> endpoint;
    std::optional<QString> model;
    QMap<QString, QString> endpoints;

    bool operator==(const AssistantSettingsFile &) const = default;
};

} // namespace Corvane::Assistant
