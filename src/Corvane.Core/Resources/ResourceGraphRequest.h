#pragma once

#include "ResourceGraphOptions.h"

namespace Corvane::Core::Resources {

// The body of a Resource Graph query.
struct ResourceGraphRequest
{
    std::optional<QString> query = QString(); // "query", null when none
    ResourceGraphOptions options;             // "options"

    bool operator==(const ResourceGraphRequest &) const = default;
};

} // namespace Corvane::Core::Resources
