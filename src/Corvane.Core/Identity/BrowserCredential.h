#pragma once

#include "AuthenticationRecord.h"
#include "TokenCredential.h"

namespace Corvane::Core::Identity {

// The browser sign-in: signs the user in once in the system browser, then gives
// tokens for the remembered account from its token cache in the secure store.
class BrowserCredential : public TokenCredential
{
public:
    // Signs the user in interactively for the request's scope (this opens the
    // browser and waits for the user) and answers the account to remember. Fails with
    // AuthenticationFailedException, whose inner chain holds a
    // TokenCachePersistenceException when the token cache cannot be kept.
    virtual QCoro::Task<AuthenticationRecord> authenticateAsync(TokenRequestContext request,
                                                                std::stop_token cancel = {}) = 0;
};

} // namespace Corvane::Core::Identity
