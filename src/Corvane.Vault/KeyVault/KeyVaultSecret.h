#pragma once

#include "SecretProperties.h"

namespace Corvane::Vault::KeyVault {

// One version of a secret with its value.
struct KeyVaultSecret
{
    SecretProperties properties;
    std::optional<QString> value; // none when the vault sends no value

    bool operator==(const KeyVaultSecret &) const = default;
};

} // namespace Corvane::Vault::KeyVault
