#pragma once

#include "FakeCloud.h"
#include "FakeResourceGraph.h"
#include "FakeResourceManager.h"

#include <deque>
#include <map>
#include <optional>

namespace Corvane::Fakes {

// Azure web apps on the test cloud. Each app (a site or a slot) is
// - a Resource Graph row in the shape the web-app listing projects (id, name,
//   type, kind, location, resourceGroup, subscriptionName, defaultHostName, state);
// - a resource in Resource Manager with its "config/web" (healthCheckPath), so
//   that POST <id>/restart and GET <id>/config/web are answered there;
// - a health endpoint on a loopback origin of its own, named after the app
//   ("site" or "site/slot"), whose address is the app's defaultHostName
//   ("127.0.0.1:PORT"). It answers GET of any path with its scripted answers in
//   turn, the last one again and again; 200 "Healthy" when none are scripted.
class FakeWebApps
{
public:
    static inline const QString subscriptionId = QStringLiteral("00000000-0000-0000-0000-00000000c0de");
    static inline const QString subscriptionName = QStringLiteral("Corvane Demo");

    FakeWebApps(FakeCloud &cloud, FakeResourceGraph &graph, FakeResourceManager &manager);

    // Adds a site (no slot) or one of its slots and answers its listing row.
    // A health path of none leaves "healthCheckPath" out of the configuration.
    nlohmann::ordered_json add(const QString &resourceGroup, const QString &site,
                               std::optional<QString> slot = std::nullopt,
                               std::optional<QString> healthCheckPath = QStringLiteral("/health"));

    static QString resourceId(const QString &resourceGroup, const QString &site,
                              const std::optional<QString> &slot = std::nullopt);
    // The origin name of the app's health endpoint: "site" or "site/slot".
    static QString originName(const QString &site, const std::optional<QString> &slot = std::nullopt);

    // The health endpoint's answers from now on, in turn; the last one repeats.
    void setHealth(const QString &origin, std::vector<FakeResponse> answers);

private:
    FakeResponse answerHealth(const QString &origin);

    FakeCloud &m_cloud;
    FakeResourceGraph &m_graph;
    FakeResourceManager &m_manager;
    std::map<QString, std::deque<FakeResponse>> m_health;
};

} // namespace Corvane::Fakes
