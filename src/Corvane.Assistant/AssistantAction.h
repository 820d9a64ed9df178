#pragma once

#include <QString>

namespace Corvane::Assistant {

// One tool that the host offers to the model.
struct AssistantAction
{
    QString name;        // the tool's name as the model calls it
    QString description; // what the tool does, for the model
    QString parameters;  // the JSON schema of the tool's input, as JSON text
    bool changes = false; // the tool changes something: the user confirms each call first

    bool operator==(const AssistantAction &) const = default;
    QString toString() const;
};

} // namespace Corvane::Assistant
