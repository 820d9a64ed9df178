/*
 * Registers fake web apps across three fakes. add() opens a loopback origin for the app's health
 * endpoint, puts its listing row into the Resource Graph fake, and puts the row and a config/web
 * resource into the Resource Manager fake. Each origin's health requests are answered from its own
 * queue, which setHealth() sets.
 */
#include "FakeWebApps.h"

namespace Corvane::Fakes {

FakeWebApps::FakeWebApps(FakeCloud &cloud, FakeResourceGraph &graph, FakeResourceManager &manager)
    : m_cloud(cloud)
    , m_graph(graph)
    , m_manager(manager)
{
}

QString FakeWebApps::resourceId(const QString &resourceGroup, const QString &site, const std::optional<QString> &slot)
{
    // For example, group rg, site shop and slot staging give
    // /subscriptions/<subscriptionId>/resourceGroups/rg/providers/Microsoft.Web/sites/shop/slots/staging.
    QString id = QStringLiteral("/subscriptions/%1/resourceGroups/%2/providers/Microsoft.Web/sites/%3")
                     .arg(subscriptionId, resourceGroup, site);
    if (slot)
        id += QStringLiteral("/slots/") + *slot;
    return id;
}

QString FakeWebApps::originName(const QString &site, const std::optional<QString> &slot)
{
    return slot ? site + QLatin1Char('/') + *slot : site;
}

nlohmann::ordered_json FakeWebApps::add(const QString &resourceGroup, const QString &site, std::optional<QString> slot,
                                        std::optional<QString> healthCheckPath)
{
    const QString origin = originName(site, slot);
    // The origin's authority becomes defaultHostName, so a client that follows that host reaches
    // this fake's health answers.
    const QUrl health = m_cloud.addOrigin(origin);
    // Every GET path on the origin gets the same answer, whatever healthCheckPath says.
    m_cloud.route("GET", QStringLiteral("/{*path}"),
                  [this, origin](const FakeRequest &) { return answerHealth(origin); }, origin);

    const QString id = resourceId(resourceGroup, site, slot);
    nlohmann::ordered_json row;
    row["id"] = id;
    row["name"] = origin;
    row["type"] = slot ? "microsoft.web/sites/slots" : "microsoft.web/sites";
    row["kind"] = "app,linux";
    row["location"] = "westeurope";
    row["resourceGroup"] = resourceGroup;
    row["subscriptionName"] = subscriptionName;
    row["defaultHostName"] = health.authority();
    row["state"] = "Running";
    m_graph.addRow(row);
    m_manager.put(id, row);

    nlohmann::ordered_json properties = nlohmann::ordered_json::object();
    // Without a path, properties stays an empty object rather than being left out.
    if (healthCheckPath)
        properties["healthCheckPath"] = *healthCheckPath;
    m_manager.put(id + QStringLiteral("/config/web"),
                  {{"name", "web"}, {"type", "Microsoft.Web/sites/config"}, {"properties", properties}});
    return row;
}

void FakeWebApps::setHealth(const QString &origin, std::vector<FakeResponse> answers)
{
    // Replaces any earlier script for the origin rather than adding to it.
    m_health[origin] = std::deque<FakeResponse>(answers.begin(), answers.end());
}

FakeResponse FakeWebApps::answerHealth(const QString &origin)
{
    // operator[] creates an empty queue for an origin with no script, which then answers Healthy.
    auto &answers = m_health[origin];
    if (answers.empty())
        return FakeResponse::text(200, "Healthy");
    FakeResponse next = answers.front();
    // The last answer is never popped, so it repeats. For example, [503, 200] gives 503, then 200
    // for every later request.
    if (answers.size() > 1)
        answers.pop_front();
    return next;
}

} // namespace Corvane::Fakes
