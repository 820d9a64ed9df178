#pragma once

#include <QString>

#include <optional>

namespace Corvane::Assistant {

// What the host application shows at the moment of a question. Every field may
// be absent; the CONTEXT block leaves absent and blank fields out.
struct AssistantContext
{
    std::optional<QString> tool;        // the host tool's display name
    std::optional<QString> platform;    // the platform the tool works on
    std::optional<QString> dialect;     // the language commands in answers should use
    std::optional<QString> signedInAs;  // the signed-in identity
    std::optional<QString> server;      // the server the tool is connected to
    std::optional<QString> database;    // the database the tool is connected to
    std::optional<QString> target;      // what the tool works on
    std::optional<QString> selection;   // what the user has selected
    std::optional<QString> objects;     // the objects on screen, one per line
    std::optional<QString> differences; // differences found, one per line
    std::optional<QString> statistics;  // figures about what is shown
    std::optional<QString> rules;       // the rules in force
    std::optional<QString> output;      // recent output of the tool

    bool operator==(const AssistantContext &) const = default;
    QString toString() const;
};

} // namespace Corvane::Assistant
