#pragma once

#include "HealthResult.h"
#include "WebAppInfo.h"

#include <QObject>
#include <QUrl>

#include <optional>

namespace Corvane::Core::Apps {

// What a restart did: the app, and when a health check ran, where and how it ended.
struct AppRestartReport
{
    Q_GADGET
    Q_PROPERTY(Corvane::Core::Apps::WebAppInfo app MEMBER app CONSTANT)
    Q_PROPERTY(bool checkedHealth READ checkedHealth CONSTANT)
    Q_PROPERTY(QUrl healthUrl READ healthUrlOrEmpty CONSTANT)
    Q_PROPERTY(Corvane::Core::Apps::HealthResult health READ healthOrEmpty CONSTANT)

public:
    WebAppInfo app;
    std::optional<QUrl> healthUrl;      // none when no health check ran
    std::optional<HealthResult> health; // none when no health check ran

    bool checkedHealth() const { return health.has_value(); }
    QUrl healthUrlOrEmpty() const { return healthUrl.value_or(QUrl()); }
    HealthResult healthOrEmpty() const { return health.value_or(HealthResult()); }

    bool operator==(const AppRestartReport &) const = default;
    QString toString() const;
};

} // namespace Corvane::Core::Apps
