#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace Corvane::Core::Identity {

// The account a browser sign-in remembers between runs (kept in "account.json"):
// who signed in, where, and with which client. It holds no token.
struct AuthenticationRecord
{
    QString username;
    QString authority;     // the host of the authority that issued the account
    QString homeAccountId; // object id + "." + home tenant id
    QString tenantId;      // the home tenant, also after a sign-in at a tenant where the user is a guest
    QString clientId;

    bool operator==(const AuthenticationRecord &) const = default;

    // One compact JSON object: "username", "authority", "homeAccountId", "tenantId",
    // "clientId" and "version" ("1.0"), in this order.
    QByteArray toJson() const;

    // Reads the members in any order and ignores others. Text that is not a JSON
    // object of texts gives none: a damaged record counts as no record. A "version"
    // other than "1.0" (a missing one counts as "1.0") throws Error: that record was
    // written by a newer program and must not be taken for no record.
    static std::optional<AuthenticationRecord> fromJson(const QByteArray &utf8);
};

} // namespace Corvane::Core::Identity
