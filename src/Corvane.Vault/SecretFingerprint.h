#pragma once

#include <Corvane.Vault/VaultEnums.h>

#include <Corvane.Core/OrdinalIgnoreCase.h>

#include <QString>

#include <map>
#include <optional>

namespace Corvane::Vault {

// One secret's value in one vault, as compared: never the value, only its
// fingerprint under the comparison's key.
struct SecretFingerprint
{
    ValueState state = ValueState::Missing; // Present, Disabled or Unreadable
    std::optional<QString> fingerprint;     // 64 upper-case hex characters when Present

    bool operator==(const SecretFingerprint &) const = default;
    QString toString() const;
};

// One vault's fingerprints by secret name, names compared ordinal ignoring case.
using SecretFingerprints = std::map<QString, SecretFingerprint, Core::OrdinalIgnoreCase::Less>;

} // namespace Corvane::Vault
