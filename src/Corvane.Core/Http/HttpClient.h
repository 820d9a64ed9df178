#pragma once

#include "HttpRequest.h"
#include "HttpResponse.h"

#include <QCoroTask>
#include <QPointer>

#include <chrono>
#include <stop_token>

class QNetworkAccessManager;

namespace Corvane::Core::Http {

// Sends one request through the process's network access manager and reads the
// whole answer. A cheap value: copies share the manager, and so its connections.
//
// Outcomes, kept apart so callers and the log can tell them from each other:
// - an answer of any status, 3xx included: returned (redirects are never followed,
//   so an Authorization header never travels to another address);
// - the caller's stop: OperationCanceledException;
// - the time-out (counted from the start to the last byte of the body): TimeoutException;
// - no usable answer (connection, name, TLS, protocol, a cut-off body): HttpRequestException.
class HttpClient
{
public:
    static constexpr std::chrono::milliseconds defaultTimeout = std::chrono::seconds(100);

    // The manager belongs to the composition root and outlives every client.
    explicit HttpClient(QNetworkAccessManager *network, std::chrono::milliseconds timeout = defaultTimeout);

    std::chrono::milliseconds timeout() const noexcept { return m_timeout; }

    QCoro::Task<HttpResponse> sendAsync(HttpRequest request, std::stop_token cancel = {}) const;

    // Makes a manager the way every client here expects it: the system's proxy
    // settings (http_proxy, https_proxy, no_proxy) honoured, no transfer time-out
    // of its own (the client's total time-out applies), redirects not followed.
    static void configure(QNetworkAccessManager &network);

private:
    QPointer<QNetworkAccessManager> m_network;
    std::chrono::milliseconds m_timeout;
};

} // namespace Corvane::Core::Http
