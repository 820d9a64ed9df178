#pragma once

#include <QString>

namespace Corvane::Core::Resources {

// The one check for an Azure resource id that came from an answer or a caller,
// before it goes into an address that carries a token.
class ResourceId
{
public:
    ResourceId() = delete;

    // True for a plain resource path under the subscriptions, with nothing that
    // ends the path ("?", "#") or climbs out of it ("..").
    static bool isValid(const QString &id);
};

} // namespace Corvane::Core::Resources
