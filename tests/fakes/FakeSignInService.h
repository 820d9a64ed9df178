#pragma once

#include <Corvane.Core/Identity/ISignInService.h>
#include <Corvane.Core/Identity/TokenCredential.h>

#include <QList>
#include <QString>

#include <exception>
#include <map>
#include <memory>
#include <optional>

namespace Corvane::Fakes {

// Plays the sign-in service for the account's tests: remembers one account,
// signs in as `next` (holding the sign-in open while `hold` is set, as a user in
// the browser would; a stop ends the wait), fails when told to, and notes which
// account each credential was made for. Credentials hand out FakeCredential tokens.
class FakeSignInService final : public Corvane::Core::Identity::ISignInService
{
public:
    std::optional<Corvane::Core::Identity::SignInAccount> remembered;
    Corvane::Core::Identity::SignInAccount next{QStringLiteral("jane.doe@contoso.com"), QStringLiteral("tenant-home")};
    bool hold = false;
    std::exception_ptr signInFailure;
    std::exception_ptr credentialFailure;
    std::exception_ptr accountFailure;
    int signIns = 0;
    int signOuts = 0;
    // The mode of each credential asked for (true: the Azure CLI), in order.
    QList<bool> credentialModes;
    // The user name each credential was made for ("az login" for the CLI's).
    std::map<const Corvane::Core::Identity::TokenCredential *, QString> madeFor;

    QCoro::Task<std::shared_ptr<Corvane::Core::Diagnostics::DiagnosticCredential>>
    getCredentialAsync(bool useCli, std::stop_token cancel = {}) override;
    QCoro::Task<Corvane::Core::Identity::SignInAccount> signInAsync(std::stop_token cancel = {}) override;
    QCoro::Task<std::optional<Corvane::Core::Identity::SignInAccount>>
    getAccountAsync(std::stop_token cancel = {}) override;
    bool signOut() override;
};

} // namespace Corvane::Fakes
