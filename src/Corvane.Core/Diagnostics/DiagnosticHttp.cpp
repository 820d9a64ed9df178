/*
 * Wraps an HTTP send, either a direct client call or one attempt inside a retrying pipeline, in a
 * steady-clock timer and writes one diagnostics-log entry for each outcome through DiagnosticLog.
 * Both paths copy the method and address before the request is moved into the call. On an answer
 * they log its status and elapsed time; on an exception they may log the failure, then rethrow it
 * unchanged. where and milliseconds shape the address and duration text, and write and failed do
 * nothing while the log is off.
 */
#include "DiagnosticHttp.h"

#include "DiagnosticLog.h"
#include "../Error.h"
#include "../Http/HttpRequestException.h"

#include <cmath>
#include <typeinfo>

namespace Corvane::Core::Diagnostics {

using Http::HttpClient;
using Http::HttpRequest;
using Http::HttpResponse;

namespace {

const QString category = QStringLiteral("Azure");

// The two failures of the transport itself. Kinds derived from them belong to
// callers that already wrote their own entry, so the match is exact.
bool isTransportFailure(const std::exception_ptr &error)
{
    try {
        // Rethrowing is the only way to reach the object an exception_ptr holds; anything not
        // derived from std::exception counts as no transport failure.
        std::rethrow_exception(error);
    } catch (const std::exception &thrown) {
        // typeid on a reference to a polymorphic object gives its dynamic type, so a subclass
        // thrown in place of HttpRequestException compares unequal.
        const std::type_info &type = typeid(thrown);
        return type == typeid(Http::HttpRequestException) || type == typeid(TimeoutException);
    } catch (...) {
        return false;
    }
}

QString describeRequest(const QByteArray &method, const QUrl &address)
{
    return QString::fromLatin1(method) + QLatin1Char(' ') + DiagnosticHttp::where(address);
}

} // namespace

QCoro::Task<HttpResponse> DiagnosticHttp::sendAsync(HttpClient client, HttpRequest request, std::stop_token cancel)
{
    const auto started = std::chrono::steady_clock::now();
    // Copied here because the request is moved into the call below, after which these fields can
    // no longer be read for the entry.
    const QByteArray method = request.method;
    const QUrl address = request.url;
    try {
        HttpResponse response = co_await client.sendAsync(std::move(request), cancel);
        write(method, address, response.statusCode, std::chrono::steady_clock::now() - started);
        co_return response;
    } catch (...) {
        const auto elapsed = std::chrono::steady_clock::now() - started;
        const std::exception_ptr error = std::current_exception();
        // The stop token is tested first, so even a time-out that follows the caller's own
        // cancellation is not logged.
        if (!cancel.stop_requested() && isTransportFailure(error))
            failed(method, address, elapsed, error);
        // A bare throw rethrows the original object, so callers catch the same type they would
        // without this wrapper.
        throw;
    }
}

QCoro::Task<HttpResponse> DiagnosticHttp::Policy::processAsync(HttpRequest request, Next next, std::stop_token cancel)
{
    const auto started = std::chrono::steady_clock::now();
    const QByteArray method = request.method;
    const QUrl address = request.url;
    try {
        HttpResponse response = co_await next(std::move(request), cancel);
        write(method, address, response.statusCode, std::chrono::steady_clock::now() - started);
        co_return response;
    } catch (...) {
        const auto elapsed = std::chrono::steady_clock::now() - started;
        const std::exception_ptr error = std::current_exception();
        // Unlike sendAsync, this path ignores the stop token and judges the exception itself.
        if (!isCanceled(error))
            failed(method, address, elapsed, error);
        throw;
    }
}

// Every request passes here: nothing is formatted while nobody reads the log.
void DiagnosticHttp::write(const QByteArray &method, const QUrl &address, int status, Duration elapsed)
{
    if (!DiagnosticLog::isOn())
        return;
    DiagnosticLog::write(category, describeRequest(method, address) + QLatin1Char(' ') + QString::number(status)
                                       + QStringLiteral(" in ") + milliseconds(elapsed) + QStringLiteral(" ms"));
}

void DiagnosticHttp::failed(const QByteArray &method, const QUrl &address, Duration elapsed,
                            const std::exception_ptr &error)
{
    if (!DiagnosticLog::isOn())
        return;
    DiagnosticLog::error(category,
                         describeRequest(method, address) + QStringLiteral(" after ") + milliseconds(elapsed)
                             + QStringLiteral(" ms"),
                         error);
}

QString DiagnosticHttp::where(const QUrl &address)
{
    if (address.isRelative()) {
        const QString text = address.toString(QUrl::FullyEncoded);
        // When there is no "?", indexOf gives -1 and left(-1) returns the whole text:
        // "api/items?x=1" gives "api/items", "api/items" stays whole.
        return text.left(text.indexOf(QLatin1Char('?')));
    }
    QString host = address.host(QUrl::FullyEncoded);
    // Qt returns an IPv6 host without its brackets, so "::1" is written back as "[::1]".
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    QString path = address.path(QUrl::FullyEncoded);
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    return host + path;
}

QString DiagnosticHttp::milliseconds(Duration elapsed)
{
    const double ms = std::chrono::duration<double, std::milli>(elapsed).count();
    // For example, 86.5 ms gives "87" and 0.4 ms gives "0".
    return QString::number(static_cast<qint64>(std::round(ms)));
}

} // namespace Corvane::Core::Diagnostics
