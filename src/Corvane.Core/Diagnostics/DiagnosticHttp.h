#pragma once

#include "../Http/HttpClient.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <exception>
#include <functional>
#include <stop_token>

namespace Corvane::Core::Diagnostics {

// Times every request to Azure and to the assistant providers and writes one
// "Azure" entry per request: method, host and path, status, milliseconds. An
// entry never holds a header, a body, a token or the query string.
class DiagnosticHttp
{
public:
    DiagnosticHttp() = delete;

    using Duration = std::chrono::steady_clock::duration;

    // Sends through the client and reads the whole answer. Every answer is
    // logged with its status and returned; a non-success status is no failure
    // here. Of the failures, only the transport's own (HttpRequestException) and
    // the client's time-out (TimeoutException) are logged, and only while the
    // caller has not asked to stop; everything propagates unchanged.
    static QCoro::Task<Http::HttpResponse> sendAsync(Http::HttpClient client, Http::HttpRequest request,
                                                     std::stop_token cancel = {});

    // The same timing around each attempt of a client that retries: that client
    // calls processAsync once per attempt with the rest of its pipeline as next.
    // Every answer is logged (while the log is on), and every failure that is not
    // a cancellation, whatever its kind.
    class Policy
    {
    public:
        Policy() = delete;

        // Make it a named variable before the co_await that passes it: GCC 12
        // destroys a lambda converted to it inside a co_await expression twice.
        using Next = std::function<QCoro::Task<Http::HttpResponse>(Http::HttpRequest, std::stop_token)>;

        static QCoro::Task<Http::HttpResponse> processAsync(Http::HttpRequest request, Next next,
                                                            std::stop_token cancel = {});
    };

    // "GET management.azure.com/subscriptions 200 in 87 ms"; nothing (not even
    // the formatting) while the log is off.
    static void write(const QByteArray &method, const QUrl &address, int status, Duration elapsed);
    // "GET management.azure.com/subscriptions after 87 ms failed: " + the description
    static void failed(const QByteArray &method, const QUrl &address, Duration elapsed,
                       const std::exception_ptr &error);
    // Host and escaped path of an absolute address (no scheme, port, user or
    // query); a relative address up to its first "?".
    static QString where(const QUrl &address);
    // Whole milliseconds, a half rounded away from zero.
    static QString milliseconds(Duration elapsed);
};

} // namespace Corvane::Core::Diagnostics
