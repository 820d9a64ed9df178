#pragma once

#include <Corvane.Vault/VaultEnums.h>

#include <QDateTime>
#include <QString>

#include <optional>

namespace Corvane::Vault {

// One value read for a list of names; the state says whether there is a
// value. The text form never shows the value.
struct SecretValue
{
    QString name; // the service's name when read, else the name asked for
    ValueState state = ValueState::Missing;
    std::optional<QString> value; // when Present ("" when the service gives none), else none
    std::optional<QString> version; // the version read when Present, else none
    std::optional<QDateTime> updatedOn; // when that version was updated, when Present

    bool operator==(const SecretValue &) const = default;
    QString toString() const;
};

} // namespace Corvane::Vault
