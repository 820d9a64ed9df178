#pragma once

#include <Corvane.Core/Error.h>

namespace Corvane::Core::Identity {

// A token request that only the user can answer (no sign-in kept, or one the
// sign-in service no longer accepts), made while the browser may not open by
// itself. The user has to sign in again explicitly.
class AuthenticationRequiredException : public Error
{
public:
    using Error::Error;
};

} // namespace Corvane::Core::Identity
