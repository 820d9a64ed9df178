#pragma once

#include <Corvane.Vault/VaultEnums.h>

#include <QString>

#include <optional>

namespace Corvane::Vault {

// One version's value. The text form never shows the value.
struct SecretVersionValue
{
    QString version; // the version asked for, as given
    ValueState state = ValueState::Missing; // a blank version is Missing
    std::optional<QString> value; // when Present ("" when the service gives none), else none

    bool operator==(const SecretVersionValue &) const = default;
    QString toString() const;
};

} // namespace Corvane::Vault
