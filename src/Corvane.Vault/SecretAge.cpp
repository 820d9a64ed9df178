#include "SecretAge.h"

namespace Corvane::Vault {

namespace {

// Whole days of 24 hours: `now` carries a fixed offset (the service gives UTC),
// so there is no daylight-saving change to step over.
QDateTime shifted(const QDateTime &now, int days)
{
    return now.addSecs(qint64(days) * 24 * 60 * 60);
}

} // namespace

SecretAttention SecretAge::classify(const QDateTime &now, const std::optional<QDateTime> &lastUpdate,
                                    const std::optional<QDateTime> &expiry)
{
    if (expiry) {
        if (*expiry <= now)
            return SecretAttention::Expired;
        if (*expiry <= shifted(now, ExpiresSoonDays))
            return SecretAttention::ExpiresSoon;
    }
    if (lastUpdate && *lastUpdate <= shifted(now, -StaleDays))
        return SecretAttention::Stale;
    return SecretAttention::None;
}

} // namespace Corvane::Vault
