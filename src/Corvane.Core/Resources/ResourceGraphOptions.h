#pragma once

#include <QString>

#include <optional>

namespace Corvane::Core::Resources {

// The "options" member of a Resource Graph query.
struct ResourceGraphOptions
{
    std::optional<QString> skipToken;                       // "$skipToken", left out when none
    int top = 1000;                                         // "$top"
    std::optional<QString> resultFormat = QStringLiteral("objectArray"); // "resultFormat", null when none

    bool operator==(const ResourceGraphOptions &) const = default;
};

} // namespace Corvane::Core::Resources
