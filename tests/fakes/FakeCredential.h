#pragma once

#include <Corvane.Core/Identity/TokenCredential.h>

#include <QList>

#include <exception>

namespace Corvane::Fakes {

// A token credential for tests: hands out "fake-token-1", "fake-token-2", ...
// (good for an hour), remembers every request, and fails when told to.
class FakeCredential : public Corvane::Core::Identity::TokenCredential
{
public:
    QCoro::Task<Corvane::Core::Identity::AccessToken> getTokenAsync(
        Corvane::Core::Identity::TokenRequestContext request, std::stop_token cancel = {}) override;

    const QList<Corvane::Core::Identity::TokenRequestContext> &requests() const { return m_requests; }
    // The next request fails with this error instead of answering.
    void failNext(std::exception_ptr error) { m_failure = std::move(error); }

private:
    QList<Corvane::Core::Identity::TokenRequestContext> m_requests;
    std::exception_ptr m_failure;
};

} // namespace Corvane::Fakes
