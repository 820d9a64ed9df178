#pragma once

#include <QString>

namespace Corvane::Assistant {

// One tool call that the model asked for.
struct AssistantCall
{
    QString id;   // the provider's id of the call
    QString name; // the name of the called action
    QString arguments = QStringLiteral("{}"); // JSON text; "{}" when the model sent none

    bool operator==(const AssistantCall &) const = default;
    QString toString() const;
};

} // namespace Corvane::Assistant
