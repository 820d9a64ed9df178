/*
 * Keeps a map of JSON resources keyed by normalized id and serves every method under
 * "/subscriptions" from it. Tests seed and inspect the store through put and get. handle's PUT
 * goes through the same put, so each stored object carries the id it was stored under.
 */
#include "FakeResourceManager.h"

namespace Corvane::Fakes {

FakeResourceManager::FakeResourceManager(FakeCloud &cloud, const QString &origin)
{
    cloud.route("*", QStringLiteral("/subscriptions/{*rest}"),
                [this](const FakeRequest &request) { return handle(request); }, origin);
}

// Lower-cased with trailing slashes dropped, so ids that differ only in case or a trailing "/"
// share one entry.
QString FakeResourceManager::keyOf(const QString &id)
{
    QString key = id.toLower();
    while (key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key;
}

void FakeResourceManager::put(const QString &id, nlohmann::ordered_json resource)
{
    // A body that is not an object is stored as given, with no id member.
    if (resource.is_object())
        resource["id"] = id.toStdString();
    m_resources[keyOf(id)] = Stored{id, std::move(resource)};
}

std::optional<nlohmann::ordered_json> FakeResourceManager::get(const QString &id) const
{
    const auto it = m_resources.find(keyOf(id));
    if (it == m_resources.end())
        return std::nullopt;
    return std::optional<nlohmann::ordered_json>(std::in_place, it->second.resource);
}

FakeResponse FakeResourceManager::handle(const FakeRequest &request)
{
    if (auto refusal = FakeResponse::refuseUnauthorized(request))
        return *refusal;
    const QString id = QUrl::fromPercentEncoding(request.path.toUtf8());
    const QString key = keyOf(id);
    const auto notFound = [&id] {
        return FakeResponse::azureError(404, QStringLiteral("ResourceNotFound"),
                                        QStringLiteral("The Resource '%1' was not found.").arg(id));
    };

    if (request.method == "GET") {
        if (const auto it = m_resources.find(key); it != m_resources.end())
            return FakeResponse::json(200, it->second.resource);
        nlohmann::ordered_json children = nlohmann::ordered_json::array();
        for (const auto &[childKey, stored] : m_resources) {
            // Only direct children are listed: what follows key + "/" must hold no further slash,
            // so listing "/subscriptions/s" includes "/subscriptions/s/resourcegroups" but not
            // "/subscriptions/s/resourcegroups/g".
            if (childKey.startsWith(key + QLatin1Char('/')) && !childKey.mid(key.size() + 1).contains(QLatin1Char('/')))
                children.push_back(stored.resource);
        }
        if (children.empty())
            return notFound();
        return FakeResponse::json(200, {{"value", children}});
    }
    if (request.method == "PUT") {
        nlohmann::ordered_json body;
        try {
            body = request.json();
        } catch (const std::exception &) {
            return FakeResponse::azureError(400, QStringLiteral("InvalidRequestContent"),
                                            QStringLiteral("The request content was invalid and could not be "
                                                           "deserialized."));
        }
        put(id, std::move(body));
        // Read back from the store, so the answer includes the id that put added.
        return FakeResponse::json(200, m_resources[key].resource);
    }
    if (request.method == "DELETE")
        return FakeResponse::empty(m_resources.erase(key) > 0 ? 200 : 204);
    if (request.method == "POST") {
        // The owner is the path less its last segment, e.g. ".../sites/app/restart" needs
        // ".../sites/app" stored; the action name itself is not checked.
        const QString owner = key.left(key.lastIndexOf(QLatin1Char('/')));
        if (!m_resources.count(owner))
            return notFound();
        return FakeResponse::empty(200);
    }
    return FakeResponse::azureError(405, QStringLiteral("MethodNotAllowed"),
                                    QStringLiteral("The method is not allowed here."));
}

} // namespace Corvane::Fakes
