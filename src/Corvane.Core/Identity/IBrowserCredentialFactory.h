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

    // Forgets the tokens kept in the secure store. Throws
    // TokenCachePersistenceException when the store cannot be reached.
    virtual void clearTokenCache() = 0;
};

} // namespace Corvane::Core::Identity
