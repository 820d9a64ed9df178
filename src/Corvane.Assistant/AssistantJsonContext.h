#pragma once

#include "AssistantSettingsFile.h"

#include <QByteArray>

#include <optional>

namespace Corvane::Assistant {

// The text form of "assistant.json": indented by two spaces, members in a fixed
// order, absent members left out; read with exact, case-sensitive member names,
// other members ignored, no comments and no trailing commas.
class AssistantJsonContext
{
public:
    AssistantJsonContext() = delete;

    // UTF-8 without a byte-order mark and without a final line break.
    static QByteArray serialize(const AssistantSettingsFile &file);
    // None for the JSON null. Text that is not JSON, or members of the wrong
    // kind, throw nlohmann::json::exception.
    static std::optional<AssistantSettingsFile> deserialize(const QByteArray &utf8);
};

} // namespace Corvane::Assistant
