#pragma once

#include "ResourceGraphRequest.h"
#include "ResourceGraphResponse.h"

#include <QByteArray>

#include <optional>

namespace Corvane::Core::Resources {

// The wire form of the Resource Graph records: exact member names, members in
// a fixed order, compact text.
class ResourceGraphJsonContext
{
public:
    ResourceGraphJsonContext() = delete;

    static QByteArray serialize(const ResourceGraphRequest &request);
    // None for a body that is the JSON null; the JSON parser's error for text
    // that is not JSON or members of the wrong kind.
    static std::optional<ResourceGraphResponse> deserializeResponse(const QByteArray &utf8);
};

} // namespace Corvane::Core::Resources
