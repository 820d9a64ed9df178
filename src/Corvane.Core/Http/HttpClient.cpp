#include "HttpClient.h"

#include "HttpRequestException.h"
#include "../Async/Cancellation.h"
#include "../Error.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <coroutine>
#include <memory>

namespace Corvane::Core::Http {

namespace {

struct DeleteLater
{
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

// The errors Qt raises for an answer's status rather than for the transfer
// (400 and 418 among the "protocol" ones, 407 among the proxy ones): a reply
// with one of these holds a whole answer like any other.
bool isStatusError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::NoError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

// Qt's error texts may quote the whole address; the query stays out of messages.
QString describeFailure(const QNetworkReply &reply, const QUrl &url)
{
    QString text = reply.errorString();
    const QUrl bare = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    for (const auto format : {QUrl::FullyEncoded, QUrl::PrettyDecoded})
        text.replace(url.toString(format), bare.toString(format));
    return text;
}

QString hostOf(const QUrl &url)
{
    return url.host(QUrl::FullyEncoded);
}

QNetworkRequest toNetworkRequest(const HttpRequest &request)
{
    QNetworkRequest out(request.url);
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    out.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    out.setTransferTimeout(0);
    for (const auto &[name, value] : request.headers.fields())
        out.setRawHeader(name, value);
    return out;
}

// Resumes the awaiting coroutine as the reply finishes, from inside the
// finished signal itself: an answer is taken up at once, not one turn of the
// event loop later. An aborted reply (the time-out's abort runs inside the
// limit timer, which lives in the awaiting frame) resumes it through a queued
// call instead, so the frame never ends inside that timer's own signal.
struct ReplyFinished
{
    QNetworkReply *reply;

    bool await_ready() const noexcept { return reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        QNetworkReply *finished = reply;
        QObject::connect(
            finished, &QNetworkReply::finished, finished,
            [finished, handle] {
                if (finished->error() == QNetworkReply::OperationCanceledError)
                    QMetaObject::invokeMethod(finished, [handle] { handle.resume(); }, Qt::QueuedConnection);
                else
                    handle.resume();
            },
            Qt::SingleShotConnection);
    }
    void await_resume() const noexcept {}
};

HttpResponse toResponse(QNetworkReply &reply, int statusCode)
{
    HttpResponse response;
    response.statusCode = statusCode;
    response.reasonPhrase =
        QString::fromLatin1(reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    for (const auto &[name, value] : reply.rawHeaderPairs())
        response.headers.add(name, value);
    response.body = reply.readAll();
    return response;
}

} // namespace

HttpClient::HttpClient(QNetworkAccessManager *network, std::chrono::milliseconds timeout)
    : m_network(network)
    , m_timeout(timeout)
{
}

void HttpClient::configure(QNetworkAccessManager &network)
{
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    network.setTransferTimeout(0);
}

QCoro::Task<HttpResponse> HttpClient::sendAsync(HttpRequest request, std::stop_token cancel) const
{
    Async::throwIfCanceled(cancel);
    const QUrl url = request.url;
    const auto timeout = m_timeout;
    if (!m_network)
        throw HttpRequestException(QStringLiteral("The request to %1 was not sent: the network is shut down.")
                                       .arg(hostOf(url)));

    const QNetworkRequest networkRequest = toNetworkRequest(request);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(
        request.body ? m_network->sendCustomRequest(networkRequest, request.method, *request.body)
                     : m_network->sendCustomRequest(networkRequest, request.method));

    // Qt's transfer time-out only measures silence; this one covers the whole
    // exchange, a slowly trickling body included.
    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    QObject::connect(&limit, &QTimer::timeout, reply.get(), [&timedOut, replyPtr = reply.get()] {
        // An answer read in full just before the limit is an answer, not a time-out.
        if (replyPtr->isFinished())
            return;
        timedOut = true;
        replyPtr->abort();
    });
    limit.start(timeout);
    const auto onStop = cancel.stop_possible() ? Async::abortOnStop(reply.get(), cancel) : nullptr;

    ReplyFinished finished{reply.get()};
    co_await finished;
    limit.stop();

    if (cancel.stop_requested())
        throw OperationCanceledException();
    if (timedOut)
        throw TimeoutException(QStringLiteral("The request to %1 did not finish within %2 seconds.")
                                   .arg(hostOf(url))
                                   .arg(double(timeout.count()) / 1000.0));

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && isStatusError(error)) {
        HttpResponse response = toResponse(*reply, status.toInt());
        // Qt now and then reports a connection closed mid-body as a finished
        // answer; a body shorter than its stated length is a transport failure.
        // (A compressed body is stated in compressed bytes and comes decompressed;
        // answers to HEAD and 204 / 304 answers state a length but carry no body.)
        bool stated = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&stated);
        const bool carriesBody = request.method != "HEAD" && response.statusCode != 204 && response.statusCode != 304;
        if (stated && carriesBody && !reply->hasRawHeader("Content-Encoding") && response.body.size() < length)
            throw HttpRequestException(QStringLiteral("The request to %1 failed: the answer was cut off after %2 of %3 bytes.")
                                           .arg(hostOf(url))
                                           .arg(response.body.size())
                                           .arg(length));
        co_return response;
    }

    throw HttpRequestException(
        QStringLiteral("The request to %1 failed: %2").arg(hostOf(url), describeFailure(*reply, url)));
}

} // namespace Corvane::Core::Http
