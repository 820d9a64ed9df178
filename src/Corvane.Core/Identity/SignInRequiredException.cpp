/*
 * Gives the sign-in-required error its one fixed message.
 */
#include "SignInRequiredException.h"

namespace Corvane::Core::Identity {

SignInRequiredException::SignInRequiredException()
    : Error(QStringLiteral("Sign in to Corvane first."))
{
}

} // namespace Corvane::Core::Identity
