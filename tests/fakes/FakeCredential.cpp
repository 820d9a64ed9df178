/*
 * Hands out numbered tokens, each valid for an hour, and fails once when told to.
 */
#include "FakeCredential.h"

#include <Corvane.Core/Async/Cancellation.h>

namespace Corvane::Fakes {

using namespace Corvane::Core::Identity;

QCoro::Task<AccessToken> FakeCredential::getTokenAsync(TokenRequestContext request, std::stop_token cancel)
{
    Corvane::Core::Async::throwIfCanceled(cancel);
    m_requests.append(request);
    // The error is used once and the request is still counted, so after one failure the next token
    // is "fake-token-2".
    if (auto failure = std::exchange(m_failure, nullptr))
        std::rethrow_exception(failure);
    co_return AccessToken{QStringLiteral("fake-token-%1").arg(m_requests.size()),
                          QDateTime::currentDateTimeUtc().addSecs(3600)};
}

} // namespace Corvane::Fakes
