#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

namespace Corvane::Vault::KeyVault {

// What the vault tells about a secret (or one version of it) without its value.
struct SecretProperties
{
    QUrl id;                            // the secret's identifier as the vault gives it
    QString name;                       // taken from the identifier
    QString version;                    // "" in a listing of secrets (no version there)
    std::optional<QString> contentType;
    bool managed = false;               // backs a certificate of the vault
    std::optional<bool> enabled;
    std::optional<QDateTime> createdOn;
    std::optional<QDateTime> updatedOn;
    std::optional<QDateTime> expiresOn;

    bool operator==(const SecretProperties &) const = default;
};

} // namespace Corvane::Vault::KeyVault
