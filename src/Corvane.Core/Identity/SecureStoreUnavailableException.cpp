/*
 * Builds the secure-store error with one fixed message that names ways out, keeping the failure
 * that caused it as its inner error.
 */
#include "SecureStoreUnavailableException.h"

namespace Corvane::Core::Identity {

SecureStoreUnavailableException::SecureStoreUnavailableException(std::exception_ptr inner)
    : Error(QStringLiteral(
                "Corvane keeps your sign-in in the system's secure store, and it cannot be reached. On Linux, "
                "install and unlock a keyring such as gnome-keyring (libsecret), or use your az login instead: "
                "add --cli, or turn on Corvane: Use Azure CLI in VS Code."),
            std::move(inner))
{
}

} // namespace Corvane::Core::Identity
