#pragma once

#include <Corvane.Core/Error.h>

namespace Corvane::Core::Identity {

// No browser sign-in is remembered and the browser may not open by itself: the user
// has to sign in explicitly first.
class SignInRequiredException : public Error
{
public:
    SignInRequiredException();
};

} // namespace Corvane::Core::Identity
