/*
 * Holds one vault's answer to recovering a deleted secret, exposed as read-only Qt gadget
 * properties so views can read each field by name.
 */
#pragma once

#include <Corvane.Vault/VaultEnums.h>
#include <Corvane.Vault/VaultReference.h>

#include <QObject>
#include <QString>

#include <optional>

namespace Corvane::Vault {

// One vault's outcome of a recovery.
struct SecretRecoverResult
{
    Q_GADGET
    Q_PROPERTY(VaultReference vault MEMBER vault CONSTANT)
    Q_PROPERTY(SecretRecoverOutcome outcome MEMBER outcome CONSTANT)
    Q_PROPERTY(QString error READ errorOrNull CONSTANT)

public:
    VaultReference vault;
    SecretRecoverOutcome outcome = SecretRecoverOutcome::Recovered;
    std::optional<QString> error; // the reason, when Failed

    // An absent error reads as a null QString, so views see one type whether or not the recovery
    // failed.
    QString errorOrNull() const { return error.value_or(QString()); }
    bool operator==(const SecretRecoverResult &) const = default;
    QString toString() const;
};

} // namespace Corvane::Vault
