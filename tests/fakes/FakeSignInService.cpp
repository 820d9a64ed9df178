/*
 * Stands in for the sign-in service, driven by its public fields. Exception pointers that are set
 * are rethrown, signInAsync copies next into remembered, and a credential needs either the CLI
 * mode or a remembered account. Counters and logs record each call for tests to check.
 */
#include "FakeSignInService.h"

#include "FakeCredential.h"

#include <Corvane.Core/Async/Cancellation.h>
#include <Corvane.Core/Identity/SignInRequiredException.h>

#include <chrono>
#include <utility>

namespace Corvane::Fakes {

using namespace Corvane::Core;
using namespace Corvane::Core::Identity;
using namespace std::chrono_literals;

QCoro::Task<std::shared_ptr<Diagnostics::DiagnosticCredential>>
FakeSignInService::getCredentialAsync(bool useCli, std::stop_token cancel)
{
    Async::throwIfCanceled(cancel);
    // Recorded before any failure is thrown, so failed requests appear in credentialModes too.
    credentialModes.append(useCli);
    if (credentialFailure)
        std::rethrow_exception(credentialFailure);
    // Browser mode with no remembered account tells the caller to sign in first.
    if (!useCli && !remembered)
        throw SignInRequiredException();
    auto credential = std::make_shared<Diagnostics::DiagnosticCredential>(
        std::make_shared<FakeCredential>(), useCli ? QStringLiteral("az login") : QStringLiteral("the browser sign-in"));
    // Keyed by the wrapper's address, so a test can look up the credential it was handed.
    madeFor[credential.get()] = useCli ? QStringLiteral("az login") : remembered->userName;
    co_return credential;
}

QCoro::Task<SignInAccount> FakeSignInService::signInAsync(std::stop_token cancel)
{
    ++signIns;
    // Polls every 5 ms. signIns is counted before the wait, so a held sign-in already shows in it.
    while (hold)
        co_await Async::delayAsync(5ms, cancel);
    if (signInFailure)
        std::rethrow_exception(signInFailure);
    remembered = next;
    SignInAccount account = next;
    co_return account;
}

QCoro::Task<std::optional<SignInAccount>> FakeSignInService::getAccountAsync(std::stop_token)
{
    if (accountFailure)
        std::rethrow_exception(accountFailure);
    // A copy: co_return of a member moves from it, and the next call would get an empty account.
    std::optional<SignInAccount> account = remembered;
    co_return account;
}

bool FakeSignInService::signOut()
{
    ++signOuts;
    // Returns whether an account was remembered; signOuts counts every call, even one with nothing
    // to forget.
    return std::exchange(remembered, std::nullopt).has_value();
}

} // namespace Corvane::Fakes
