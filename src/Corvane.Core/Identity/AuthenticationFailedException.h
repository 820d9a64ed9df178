#pragma once

#include <Corvane.Core/Error.h>

namespace Corvane::Core::Identity {

// A credential could not get a token or sign the user in. The message says why in
// words fit to show; the inner error, when there is one, keeps the cause.
class AuthenticationFailedException : public Error
{
public:
    using Error::Error;
};

} // namespace Corvane::Core::Identity
