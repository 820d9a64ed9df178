#pragma once

#include "IWebAppService.h"
#include "../AzureEndpoints.h"
#include "../Http/HttpClient.h"
#include "../Identity/TokenCredential.h"
#include "../Json.h"
#include "../Resources/AzureRestClient.h"
#include "../Resources/IResourceGraphService.h"

#include <memory>

class QNetworkAccessManager;

namespace Corvane::Core::Apps {

// Web apps through Azure: the listing from Resource Graph, restart and
// configuration through Resource Manager, both under the identity's token and
// logged; the health checks as plain GET requests to the app itself, which
// carry no credential and are neither timed nor logged.
//
// Every address is built from parts. Resource ids and host names come from
// Azure's answers and are checked before they become part of an address.
class WebAppService : public IWebAppService
{
public:
    static inline const QString apiVersion = QStringLiteral("2023-12-01");
    static inline const QString webAppsQuery = QStringLiteral(
        "resources\n"
        "| where type =~ \"microsoft.web/sites\" or type =~ \"microsoft.web/sites/slots\"\n"
        "| join kind=leftouter (resourcecontainers | where type =~ \"microsoft.resources/subscriptions\" "
        "| project subscriptionId, subscriptionName = name) on subscriptionId\n"
        "| project id, name, type, kind, location, resourceGroup, subscriptionName, "
        "defaultHostName = tostring(properties.defaultHostName), state = tostring(properties.state)\n"
        "| order by name asc");
    // How long one health request may take, reading its answer included.
    static constexpr std::chrono::milliseconds healthAttemptTimeout = std::chrono::seconds(15);

    // Collaborators a caller (a test) may put in place of the usual ones.
    struct Options
    {
        // None: a ResourceGraphService over the credential.
        std::shared_ptr<Resources::IResourceGraphService> graph;
        // None: an AzureRestClient over the credential.
        std::optional<Resources::AzureRestClient> rest;
        // None: a client with no credential and healthAttemptTimeout per request.
        std::optional<Http::HttpClient> health;
    };

    // The network manager belongs to the composition root and outlives the service.
    WebAppService(std::shared_ptr<Identity::TokenCredential> credential, QNetworkAccessManager *network,
                  AzureEndpoints endpoints, Options options = {});

    QCoro::Task<std::vector<WebAppInfo>> getWebAppsAsync(std::optional<QString> tenantId,
                                                         std::stop_token cancel = {}) override;
    QCoro::Task<void> restartAsync(WebAppInfo app, std::optional<QString> tenantId,
                                   std::stop_token cancel = {}) override;
    QCoro::Task<std::optional<QString>> getHealthCheckPathAsync(WebAppInfo app, std::optional<QString> tenantId,
                                                                std::stop_token cancel = {}) override;
    QCoro::Task<HealthResult> waitForHealthAsync(QUrl url, std::chrono::milliseconds initialDelay,
                                                 std::chrono::milliseconds interval,
                                                 std::chrono::milliseconds timeout,
                                                 std::stop_token cancel = {}) override;
    QCoro::Task<AppRestartReport> restartAndCheckAsync(WebAppInfo app, std::optional<QString> healthPath,
                                                       bool skipHealthCheck, std::chrono::milliseconds initialDelay,
                                                       std::chrono::milliseconds interval,
                                                       std::chrono::milliseconds timeout,
                                                       std::optional<QString> tenantId,
                                                       std::stop_token cancel = {}) override;

    // One Resource Graph row as an app: every member read as text ("" when
    // missing or not a string); a slot's "site/slot" name split at its first "/".
    static WebAppInfo fromRow(const nlohmann::json &row);

    // The app's health-check address: https, the app's host, "/" and the path
    // without its leading "/". Throws Error for a host that is no DNS name (with
    // the test cloud: a loopback host and port, reached over http).
    QUrl healthUrl(const WebAppInfo &app, const QString &healthPath) const;

private:
    QUrl resourceUrl(const WebAppInfo &app, const QString &suffix) const;

    std::shared_ptr<Resources::IResourceGraphService> m_graph;
    Resources::AzureRestClient m_rest;
    Http::HttpClient m_health;
    AzureEndpoints m_endpoints;
};

} // namespace Corvane::Core::Apps
