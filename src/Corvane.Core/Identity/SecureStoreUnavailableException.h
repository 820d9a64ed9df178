#pragma once

#include <Corvane.Core/Error.h>

namespace Corvane::Core::Identity {

// The system's secure store (the desktop's secret service) cannot be reached.
// Raised when a saved secret cannot be stored, and by the browser sign-in when its
// token cache cannot be kept; the cause stays available as the inner error.
class SecureStoreUnavailableException : public Error
{
public:
    explicit SecureStoreUnavailableException(std::exception_ptr inner);
};

} // namespace Corvane::Core::Identity
