#pragma once

#include "SecretProperties.h"

namespace Corvane::Vault::KeyVault {

// A soft-deleted secret, recoverable until its purge date.
struct DeletedSecret
{
    SecretProperties properties;
    std::optional<QUrl> recoveryId;
    std::optional<QDateTime> deletedOn;
    std::optional<QDateTime> scheduledPurgeDate;

    bool operator==(const DeletedSecret &) const = default;
};

} // namespace Corvane::Vault::KeyVault
