#pragma once

#include <Corvane.Vault/VaultEnums.h>

#include <QDateTime>

#include <optional>

namespace Corvane::Vault {

// Marks a listed secret as stale, expiring soon or expired.
class SecretAge
{
public:
    SecretAge() = delete;

    static constexpr int ExpiresSoonDays = 30;
    static constexpr int StaleDays = 365;

    // Pure: `now` is handed in (the service's current time) so that the answer
    // depends on nothing else. Expiry wins over staleness; every bound is inclusive.
    static SecretAttention classify(const QDateTime &now, const std::optional<QDateTime> &lastUpdate,
                                    const std::optional<QDateTime> &expiry);
};

} // namespace Corvane::Vault
