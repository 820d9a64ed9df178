#pragma once

#include <QString>

namespace Corvane::Core::Identity {

// The signed-in account as the rest of the system sees it.
struct SignInAccount
{
    QString userName;
    QString tenantId; // the account's home tenant

    bool operator==(const SignInAccount &) const = default;

    // "SignInAccount { UserName = <name>, TenantId = <id> }"
    QString toString() const;
};

} // namespace Corvane::Core::Identity
