#pragma once

#include "SignInAccount.h"

#include <Corvane.Core/Diagnostics/DiagnosticCredential.h>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <stop_token>

namespace Corvane::Core::Identity {

// How the application signs in to Azure: the account view model's one source of
// the token credential, of the remembered account, and of sign-in and sign-out.
class ISignInService
{
public:
    virtual ~ISignInService() = default;

    // The credential for every Azure call: the Azure CLI login when useCli is set,
    // else the browser sign-in of the remembered account. Fails with
    // SignInRequiredException when no account is remembered and the browser may
    // not open by itself.
    virtual QCoro::Task<std::shared_ptr<Diagnostics::DiagnosticCredential>>
    getCredentialAsync(bool useCli, std::stop_token cancel = {}) = 0;

    // Signs in with the browser and remembers the account.
    virtual QCoro::Task<SignInAccount> signInAsync(std::stop_token cancel = {}) = 0;

    // The remembered account, without any network call.
    virtual QCoro::Task<std::optional<SignInAccount>> getAccountAsync(std::stop_token cancel = {}) = 0;

    // Forgets the remembered account and the tokens kept for it; true when an
    // account was remembered.
    virtual bool signOut() = 0;
};

} // namespace Corvane::Core::Identity
