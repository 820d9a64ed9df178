#pragma once

#include "AccessTokenCache.h"
#include "TokenCredential.h"

#include <QString>

#include <chrono>

namespace Corvane::Core::Identity {

// Tokens from the user's existing Azure CLI login: runs
// "az account get-access-token --output json --resource <resource> [--tenant <id>]"
// as a process with an argument list (never through a shell) and reads the token and
// its expiry from what it prints. Scopes and tenant ids are checked against a strict
// set of characters before they reach the command line.
//
// Tokens are kept in memory per scope and tenant until five minutes before they
// expire; requests for the same scope and tenant made while the CLI runs wait for
// that run instead of starting another. A run that takes longer than the process
// time-out, or whose caller cancels, is killed with everything it started.
//
// Lives on the thread that uses it (the UI thread), like the rest of the system.
class AzureCliCredential final : public TokenCredential
{
public:
    static constexpr std::chrono::milliseconds DefaultProcessTimeout = std::chrono::seconds(60);

    explicit AzureCliCredential(std::chrono::milliseconds processTimeout = DefaultProcessTimeout);
    ~AzureCliCredential() override;

    AzureCliCredential(const AzureCliCredential &) = delete;
    AzureCliCredential &operator=(const AzureCliCredential &) = delete;

    // Exactly one scope; a blank tenant id means the CLI's own (home) tenant.
    QCoro::Task<AccessToken> getTokenAsync(TokenRequestContext request, std::stop_token cancel = {}) override;

    std::chrono::milliseconds processTimeout() const noexcept { return m_processTimeout; }

private:
    QCoro::Task<AccessToken> runCliAsync(QString scope, QString tenantId, std::stop_token cancel);

    std::chrono::milliseconds m_processTimeout;
    AccessTokenCache m_tokens; // by scope and tenant
};

} // namespace Corvane::Core::Identity
