#pragma once

#include "AuthenticationRecord.h"
#include "BrowserCredential.h"

#include <memory>
#include <optional>

namespace Corvane::Core::Identity {

// Makes browser credentials for SignInService, configured for any tenant and with
// the token cache named "corvane" in the system's secure store.
class IBrowserCredentialFactory
{
public:
    virtual ~IBrowserCredentialFactory() = default;

    // The credential for the remembered account, or for none. When the browser may
    // not open by itself, a token request that needs the user fails instead of
    // opening it; authenticateAsync() always may.
    virtual std::shared_ptr<BrowserCredential> create(std::optional<AuthenticationRecord> record,
                                                      bool allowBrowser) = 0;
};

} // namespace Corvane::Core::Identity
