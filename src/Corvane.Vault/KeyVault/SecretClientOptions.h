#pragma once

#include <Corvane.Core/Http/HttpRequest.h>
#include <Corvane.Core/Http/HttpResponse.h>

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <stop_token>
#include <vector>

namespace Corvane::Vault::KeyVault {

// How a SecretClient talks to its vault. The defaults are those of the
// service's own client libraries.
struct SecretClientOptions
{
    using Next = std::function<QCoro::Task<Corvane::Core::Http::HttpResponse>(Corvane::Core::Http::HttpRequest,
                                                                               std::stop_token)>;
    // Runs around one attempt: passes the request on to next and hands back what it answers.
    using Policy = std::function<QCoro::Task<Corvane::Core::Http::HttpResponse>(Corvane::Core::Http::HttpRequest, Next,
                                                                                 std::stop_token)>;
    using Delay = std::function<QCoro::Task<void>(std::chrono::milliseconds, std::stop_token)>;

    static inline const QString latestServiceVersion = QStringLiteral("7.5");

    QString serviceVersion = latestServiceVersion;

    // Retries after 408, 429, 500, 502, 503, 504 and after no answer at all
    // (the latter only for requests that may safely be sent twice).
    int maxRetries = 3;
    std::chrono::milliseconds retryDelay{800};    // doubled on each retry...
    std::chrono::milliseconds maxRetryDelay{60000}; // ...up to this; "Retry-After" wins when sent
    // How the client waits between attempts and polls; the event loop's timer
    // unless a test hands in its own.
    Delay delay;

    // Waiting for a delete or a recovery to complete: a poll every interval,
    // until the limit has passed (by the clock, or by the pauses taken).
    std::chrono::milliseconds pollInterval{1000};
    std::chrono::milliseconds waitLimit{60000};

    // Run around every single exchange with the vault (each retry and each
    // sign-in challenge included), first in the list outermost.
    std::vector<Policy> perRetryPolicies;
};

} // namespace Corvane::Vault::KeyVault
