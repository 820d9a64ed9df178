#include "LoopbackRedirectListener.h"

#include "AuthenticationFailedException.h"

#include <Corvane.Core/Async/Cancellation.h>
#include <Corvane.Core/Error.h>
#include <Corvane.Core/Http/HttpStatus.h>

#include <QCoreApplication>
#include <QCoroSignal>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace Corvane::Core::Identity {

namespace {

// A request line and headers larger than this are no browser's answer.
constexpr qsizetype MaxRequestSize = 16 * 1024;
constexpr int PortAttempts = 20;
// A browser that never reads its page must not keep the connection forever.
constexpr std::chrono::seconds LingerLimit{10};

// Sends a whole answer and closes the connection once it is out. The socket then
// belongs to no one but itself, so the page still reaches the browser when the
// listener is gone.
void answer(QTcpSocket *socket, int status, const QByteArray &contentType, const QByteArray &body)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' '
                      + Http::HttpStatus::reasonPhrase(status).toLatin1() + "\r\n";
    head += "Content-Type: " + contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "Cache-Control: no-store\r\n";
    head += "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'\r\n";
    head += "X-Content-Type-Options: nosniff\r\n";
    head += "Referrer-Policy: no-referrer\r\n";
    head += "Connection: close\r\n\r\n";
    socket->disconnect(); // no more reads
    // The answer may still be on its way when the listener goes: the socket then
    // belongs to the application until it closes or lingers too long (and goes
    // with the application at the latest).
    socket->setParent(QCoreApplication::instance());
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(LingerLimit, socket, &QObject::deleteLater);
    socket->write(head + body);
    socket->disconnectFromHost();
}

QString durationText(std::chrono::milliseconds duration)
{
    using namespace std::chrono;
    if (duration >= minutes(1) && duration % minutes(1) == milliseconds(0))
        return QStringLiteral("%1 minutes").arg(duration_cast<minutes>(duration).count());
    return QStringLiteral("%1 seconds").arg(double(duration.count()) / 1000.0);
}

void notFound(QTcpSocket *socket)
{
    answer(socket, 404, "text/plain; charset=utf-8", "Not found.\n");
}

// Nothing of the request goes back: the page is the same for every stray answer.
void notThisSignIn(QTcpSocket *socket)
{
    answer(socket, 400, "text/plain; charset=utf-8",
           "This answer does not belong to the sign-in Corvane started, so it was refused. Corvane is still waiting "
           "for the answer to its own sign-in.\n");
}

// The time taken does not tell how much of the state a guess got right.
bool equalInConstantTime(const QString &left, const QString &right)
{
    const QByteArray a = left.toUtf8();
    const QByteArray b = right.toUtf8();
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

LoopbackRedirectListener::LoopbackRedirectListener(QString state, Timer timer)
    : m_timer(std::move(timer))
    , m_state(std::move(state))
{
    if (!m_timer) {
        m_timer = [](std::chrono::milliseconds after, QObject *context, std::function<void()> expired) {
            QTimer::singleShot(after, context, std::move(expired));
        };
    }
}

LoopbackRedirectListener::~LoopbackRedirectListener()
{
    stopListening();
    if (m_answerSocket)
        m_answerSocket->abort();
}

void LoopbackRedirectListener::listen()
{
    // The port of 127.0.0.1 is taken on ::1 too; when another program holds it
    // there, try another port. A system without IPv6 gets 127.0.0.1 alone.
    for (int attempt = 0; attempt < PortAttempts; ++attempt) {
        stopListening();
        m_ipv4 = new QTcpServer(this);
        if (!m_ipv4->listen(QHostAddress::LocalHost, 0))
            break;
        m_port = m_ipv4->serverPort();
        m_ipv6 = new QTcpServer(this);
        if (!m_ipv6->listen(QHostAddress::LocalHostIPv6, m_port)) {
            if (m_ipv6->serverError() == QAbstractSocket::AddressInUseError)
                continue;
            delete m_ipv6;
            m_ipv6 = nullptr;
        }
        for (QTcpServer *server : {m_ipv4, m_ipv6}) {
            if (!server)
                continue;
            connect(server, &QTcpServer::newConnection, this, [this, server] { accept(server); });
            connect(server, &QTcpServer::acceptError, this, [this, server] { pauseAccepting(server); });
        }
        return;
    }
    const QString reason = m_ipv4 ? m_ipv4->errorString() : QString();
    stopListening();
    throw AuthenticationFailedException(
        QStringLiteral("Corvane could not listen on this computer for the browser's answer: %1").arg(reason));
}

QUrl LoopbackRedirectListener::redirectUri() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("localhost"));
    url.setPort(m_port);
    return url;
}

QCoro::Task<QUrlQuery> LoopbackRedirectListener::waitAsync(std::chrono::milliseconds timeout, std::stop_token cancel)
{
    if (!m_answer && !cancel.stop_requested()) {
        QTimer limit;
        limit.setSingleShot(true);
        connect(&limit, &QTimer::timeout, this, [this] {
            m_timedOut = true;
            Q_EMIT settled();
        });
        // The stop may come from any thread; the listener is only touched on its own.
        const Async::StopCallback onStop(cancel, [this] {
            QMetaObject::invokeMethod(this, [this] { Q_EMIT settled(); }, Qt::QueuedConnection);
        });
        limit.start(timeout);
        co_await qCoro(this, &LoopbackRedirectListener::settled);
    }
    if (m_answer)
        co_return QUrlQuery(*m_answer);
    stopListening();
    Async::throwIfCanceled(cancel);
    throw TimeoutException(QStringLiteral("The sign-in in the browser did not finish within %1.").arg(durationText(timeout)));
}

void LoopbackRedirectListener::respond(int status, const QByteArray &html)
{
    if (QTcpSocket *socket = m_answerSocket) {
        m_answerSocket = nullptr;
        forget(socket);
        answer(socket, status, "text/html; charset=utf-8", html);
    }
}

void LoopbackRedirectListener::accept(QTcpServer *server)
{
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        // The oldest has had the longest to send its request; a browser sends
        // its answer at once.
        if (m_waiting.size() >= MaxConnections)
            drop(m_waiting.front().socket);
        socket->setParent(this);
        const quint64 id = ++m_lastId;
        m_waiting.push_back(Waiting{id, socket, QByteArray()});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            forget(socket);
            socket->deleteLater();
        });
        // Tied to the socket, which may outlive the listener once answered; by
        // id, as a later connection may get the same address.
        m_timer(RequestDeadline, socket, [self = QPointer<LoopbackRedirectListener>(this), id] {
            if (!self)
                return;
            const auto found = std::find_if(self->m_waiting.begin(), self->m_waiting.end(),
                                            [id](const Waiting &waiting) { return waiting.id == id; });
            if (found != self->m_waiting.end())
                self->drop(found->socket);
        });
    }
}

void LoopbackRedirectListener::pauseAccepting(QTcpServer *server)
{
    // Usually no descriptor is left: trying again at once would fail again, and
    // again, and keep the thread busy doing nothing else.
    if (!server->isListening())
        return;
    server->pauseAccepting();
    m_timer(AcceptPause, server, [server] {
        if (server->isListening())
            server->resumeAccepting();
    });
}

std::vector<LoopbackRedirectListener::Waiting>::iterator LoopbackRedirectListener::find(QTcpSocket *socket)
{
    return std::find_if(m_waiting.begin(), m_waiting.end(),
                        [socket](const Waiting &waiting) { return waiting.socket == socket; });
}

void LoopbackRedirectListener::forget(QTcpSocket *socket)
{
    const auto found = find(socket);
    if (found != m_waiting.end())
        m_waiting.erase(found);
}

void LoopbackRedirectListener::drop(QTcpSocket *socket)
{
    forget(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void LoopbackRedirectListener::read(QTcpSocket *socket)
{
    const auto found = find(socket);
    if (found == m_waiting.end())
        return;
    QByteArray &request = found->request;
    request += socket->readAll();
    const qsizetype headEnd = request.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (request.size() > MaxRequestSize) {
            m_waiting.erase(found);
            answer(socket, 431, "text/plain; charset=utf-8", "Request too large.\n");
        }
        return;
    }
    const QByteArray head = request.left(request.indexOf("\r\n"));
    m_waiting.erase(found);
    const QList<QByteArray> requestLine = head.split(' ');

    if (requestLine.size() != 3 || requestLine[0] != "GET" || !requestLine[1].startsWith('/')) {
        notFound(socket);
        return;
    }
    const QUrl target(QStringLiteral("http://localhost") + QString::fromLatin1(requestLine[1]), QUrl::StrictMode);
    // The query is form-encoded: a "+" stands for a blank.
    const QUrlQuery query(target.query(QUrl::FullyEncoded).replace(u'+', QStringLiteral("%20")));
    const bool isAnswer = target.isValid() && target.path() == QLatin1String("/")
                          && (query.hasQueryItem(QStringLiteral("code")) || query.hasQueryItem(QStringLiteral("error")));
    if (!isAnswer || m_answer || m_timedOut) {
        notFound(socket);
        return;
    }
    if (!query.hasQueryItem(QStringLiteral("state"))
        || !equalInConstantTime(query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded), m_state)) {
        notThisSignIn(socket);
        return;
    }
    m_answer = query;
    m_answerSocket = socket;
    stopListening();
    Q_EMIT settled();
}

void LoopbackRedirectListener::stopListening()
{
    for (QTcpServer **server : {&m_ipv4, &m_ipv6}) {
        if (*server) {
            (*server)->close();
            (*server)->deleteLater();
            *server = nullptr;
        }
    }
    // Connections that have not sent their request yet get no more chance.
    while (!m_waiting.empty())
        drop(m_waiting.front().socket);
}

} // namespace Corvane::Core::Identity
