#pragma once

#include "AppRestartReport.h"
#include "HealthResult.h"
#include "WebAppInfo.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <stop_token>
#include <vector>

namespace Corvane::Core::Apps {

// Lists the Azure web apps and slots the signed-in identity can see, restarts
// one and waits for its health-check address to answer. The tenant is the one to
// ask tokens for; none: the identity's home tenant. Durations must not be negative.
class IWebAppService
{
public:
    virtual ~IWebAppService() = default;

    // Sites and slots in the listing's order (by name).
    virtual QCoro::Task<std::vector<WebAppInfo>> getWebAppsAsync(std::optional<QString> tenantId,
                                                                 std::stop_token cancel = {}) = 0;

    // Completes when Azure Resource Manager has accepted the restart.
    virtual QCoro::Task<void> restartAsync(WebAppInfo app, std::optional<QString> tenantId,
                                           std::stop_token cancel = {}) = 0;

    // The app's configured health-check path; none when it has none.
    virtual QCoro::Task<std::optional<QString>> getHealthCheckPathAsync(WebAppInfo app,
                                                                        std::optional<QString> tenantId,
                                                                        std::stop_token cancel = {}) = 0;

    // Polls the address until it answers with success or the time-out is spent;
    // the budget counts from before the initial delay, and one request is always made.
    virtual QCoro::Task<HealthResult> waitForHealthAsync(QUrl url, std::chrono::milliseconds initialDelay,
                                                         std::chrono::milliseconds interval,
                                                         std::chrono::milliseconds timeout,
                                                         std::stop_token cancel = {}) = 0;

    // Restarts, then waits for health unless skipped or the app has no health
    // path (none: the configured one).
    virtual QCoro::Task<AppRestartReport> restartAndCheckAsync(WebAppInfo app, std::optional<QString> healthPath,
                                                               bool skipHealthCheck,
                                                               std::chrono::milliseconds initialDelay,
                                                               std::chrono::milliseconds interval,
                                                               std::chrono::milliseconds timeout,
                                                               std::optional<QString> tenantId,
                                                               std::stop_token cancel = {}) = 0;
};

} // namespace Corvane::Core::Apps
