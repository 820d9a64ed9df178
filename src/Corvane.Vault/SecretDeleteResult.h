/*
 * Holds one vault's answer to a secret delete and exposes each field to Qt's meta-object system as
 * a read-only property, so that views can read it by name. Fields the service may leave out are
 * optionals, and their properties go through the OrNull getters.
 */
#pragma once

#include <Corvane.Vault/VaultEnums.h>
#include <Corvane.Vault/VaultReference.h>

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

namespace Corvane::Vault {

// One vault's outcome of a delete.
struct SecretDeleteResult
{
    Q_GADGET
    Q_PROPERTY(VaultReference vault MEMBER vault CONSTANT)
    Q_PROPERTY(SecretDeleteOutcome outcome MEMBER outcome CONSTANT)
    Q_PROPERTY(QDateTime scheduledPurgeDate READ scheduledPurgeDateOrNull CONSTANT)
    Q_PROPERTY(QString error READ errorOrNull CONSTANT)

public:
    VaultReference vault;
    SecretDeleteOutcome outcome = SecretDeleteOutcome::Deleted;
    std::optional<QDateTime> scheduledPurgeDate; // when the service says
    std::optional<QString> error; // the reason, when Failed

    // An absent purge date reads as a default QDateTime, which is null and invalid.
    QDateTime scheduledPurgeDateOrNull() const { return scheduledPurgeDate.value_or(QDateTime()); }
    QString errorOrNull() const { return error.value_or(QString()); }
    // Compares every field, the optionals included, so two results with different errors are
    // unequal.
    bool operator==(const SecretDeleteResult &) const = default;
    QString toString() const;
};

} // namespace Corvane::Vault
