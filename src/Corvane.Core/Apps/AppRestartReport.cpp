/*
 * Renders a restart report as record text: the app, the health-check address and the health
 * result.
 */
#include "AppRestartReport.h"

#include "../RecordText.h"

namespace Corvane::Core::Apps {

QString AppRestartReport::toString() const
{
    return RecordText("AppRestartReport")
        .field("App", app)
        .field("HealthUrl", healthUrl)
        .field("Health", health)
        .toString();
}

} // namespace Corvane::Core::Apps
