#pragma once

#include <Corvane.Vault/VaultEnums.h>
#include <Corvane.Vault/VaultReference.h>

#include <QObject>
#include <QString>

#include <optional>

namespace Corvane::Vault {

// One vault's outcome of a write (set, copy, sync, roll back).
struct SecretWriteResult
{
    Q_GADGET
    Q_PROPERTY(VaultReference vault MEMBER vault CONSTANT)
    Q_PROPERTY(SecretWriteOutcome outcome MEMBER outcome CONSTANT)
    Q_PROPERTY(QString version READ versionOrNull CONSTANT)
    Q_PROPERTY(QString error READ errorOrNull CONSTANT)

public:
    VaultReference vault; // the vault written to
    SecretWriteOutcome outcome = SecretWriteOutcome::Written;
    std::optional<QString> version; // the new version when Written, the current one when AlreadySame
    std::optional<QString> error; // the reason, when Failed

    QString versionOrNull() const { return version.value_or(QString()); }
    QString errorOrNull() const { return error.value_or(QString()); }
    bool operator==(const SecretWriteResult &) const = default;
    QString toString() const;
};

} // namespace Corvane::Vault
