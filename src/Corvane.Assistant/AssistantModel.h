#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace Corvane::Assistant {

// One model that a provider lists.
struct AssistantModel
{
    QString id;   // the model id used in requests
    QString name; // its display name
    std::optional<QDateTime> released; // when the provider released or created it

    bool operator==(const AssistantModel &) const = default;
    QString toString() const;
};

} // namespace Corvane::Assistant
