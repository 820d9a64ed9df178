#pragma once

#include <Corvane.Core/Error.h>

namespace Corvane::Core::Identity {

// The browser sign-in's token cache could not be kept in the system's secure store.
// The sign-in reports it (usually as the inner error of an
// AuthenticationFailedException); SignInService turns it into
// SecureStoreUnavailableException.
class TokenCachePersistenceException : public Error
{
public:
    using Error::Error;
};

} // namespace Corvane::Core::Identity
