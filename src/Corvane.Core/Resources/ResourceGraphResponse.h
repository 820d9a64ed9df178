#pragma once

#include "../Json.h"

#include <QString>

#include <optional>
#include <vector>

namespace Corvane::Core::Resources {

// One page of a Resource Graph answer; other members of the answer are ignored.
struct ResourceGraphResponse
{
    std::vector<nlohmann::json> data;  // "data": one object per row with "objectArray"
    std::optional<QString> skipToken;  // "$skipToken": the next page's token, when there is one

    bool operator==(const ResourceGraphResponse &) const = default;
};

} // namespace Corvane::Core::Resources
