/*
 * Renders a health result as record text: the success flag, status code, elapsed time, attempt
 * count and last error.
 */
#include "HealthResult.h"

#include "../RecordText.h"

namespace Corvane::Core::Apps {

QString HealthResult::toString() const
{
    return RecordText("HealthResult")
        .field("Healthy", healthy)
        .field("StatusCode", statusCode)
        .field("Elapsed", elapsed)
        .field("Attempts", attempts)
        .field("LastError", lastError)
        .toString();
}

} // namespace Corvane::Core::Apps
