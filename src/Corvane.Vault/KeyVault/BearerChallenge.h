#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace Corvane::Vault::KeyVault {

// What a vault asks for in the "WWW-Authenticate" header of its 401: the tenant
// whose sign-in authority issues its tokens, and the token scope.
struct BearerChallenge
{
    QString tenantId;
    QString scope;   // "https://vault.azure.net/.default"
    QUrl resource;   // the scope's address without "/.default"

    // None when the header is no Bearer challenge with an authority and a
    // resource or scope, or when the tenant is not a plain tenant name or id.
    static std::optional<BearerChallenge> parse(const QByteArray &header);

    // True when the vault's host lies inside the resource's domain
    // ("myvault.vault.azure.net" for "https://vault.azure.net").
    bool coversHost(const QString &host) const;

    bool operator==(const BearerChallenge &) const = default;
};

} // namespace Corvane::Vault::KeyVault
