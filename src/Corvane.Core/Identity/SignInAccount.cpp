/*
 * Formats the account as text showing its user name and home tenant.
 */
#include "SignInAccount.h"

namespace Corvane::Core::Identity {

QString SignInAccount::toString() const
{
    return QStringLiteral("SignInAccount { UserName = ") + userName + QStringLiteral(", TenantId = ") + tenantId
         + QStringLiteral(" }");
}

} // namespace Corvane::Core::Identity
