#pragma once

#include "FakeCloud.h"

#include <map>

namespace Corvane::Fakes {

// A generic Azure Resource Manager on the test cloud: a store of JSON resources
// under "/subscriptions/...", keyed by resource id ignoring case.
// - GET of a stored id answers it; GET of a path whose direct children are
//   stored answers {"value": [children]}; anything else is 404 ResourceNotFound.
// - PUT stores the body (with its "id") and answers it.
// - DELETE removes the resource: 200, or 204 when there was none.
// - POST to <stored id>/<action> answers 200 with no body (restart and the like).
// Every request needs a bearer token (else 401) and an "api-version" (else 400).
class FakeResourceManager
{
public:
    explicit FakeResourceManager(FakeCloud &cloud, const QString &origin = FakeCloud::mainOrigin);

    void put(const QString &id, nlohmann::ordered_json resource);
    std::optional<nlohmann::ordered_json> get(const QString &id) const;

    FakeResponse handle(const FakeRequest &request);

private:
    struct Stored
    {
        QString id;
        nlohmann::ordered_json resource;
    };
    static QString keyOf(const QString &id);

    std::map<QString, Stored> m_resources;
};

} // namespace Corvane::Fakes
