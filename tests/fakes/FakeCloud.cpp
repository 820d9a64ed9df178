#include "FakeCloud.h"

#include <Corvane.Core/Http/HttpStatus.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <stdexcept>

namespace Corvane::Fakes {

namespace {

// A head still lacking its blank line after this many buffered bytes (64 KiB) gets 431, and the
// connection closes.
constexpr qsizetype maxHeadSize = 64 * 1024;

// Empty parts are skipped, so "/secrets/", "secrets" and "//secrets" all give ["secrets"].
QStringList segmentsOf(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Answers the placeholder values, or none on the first mismatch: "/secrets/{name}" on
// "/secrets/a%20b" gives name = "a b", while "/secrets/a/b" fails the final count check.
std::optional<QHash<QString, QString>> match(const QStringList &pattern, const QString &path)
{
    const QStringList segments = segmentsOf(path);
    QHash<QString, QString> params;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QString &part = pattern[i];
        // The catch-all is tested before the length check, so it also matches nothing:
        // "/files/{*path}" on "/files" gives path = "". The rest is joined before decoding, so an
        // encoded slash inside it becomes a plain "/".
        if (part.startsWith(QLatin1String("{*")) && part.endsWith(QLatin1Char('}'))) {
            const QStringList rest = segments.mid(i);
            params.insert(part.mid(2, part.size() - 3),
                          QUrl::fromPercentEncoding(rest.join(QLatin1Char('/')).toUtf8()));
            return params;
        }
        if (i >= segments.size())
            return std::nullopt;
        // Literal segments are compared with the decoded path segment, ignoring case.
        if (part.startsWith(QLatin1Char('{')) && part.endsWith(QLatin1Char('}')))
            params.insert(part.mid(1, part.size() - 2), QUrl::fromPercentEncoding(segments[i].toUtf8()));
        else if (part.compare(QUrl::fromPercentEncoding(segments[i].toUtf8()), Qt::CaseInsensitive) != 0)
            return std::nullopt;
    }
    if (segments.size() != pattern.size())
        return std::nullopt;
    return params;
}

// Methods compare as bytes with their case, so "get" does not match a "GET" route.
bool methodMatches(const QByteArray &pattern, const QByteArray &method)
{
    return pattern == "*" || pattern == method;
}

// Content-Length is added from the body size unless the status carries no body (1xx, 204, 304) or
// the answer already sets one. The second case lets a closing answer promise more bytes than it
// sends.
QByteArray head(const FakeResponse &response)
{
    const QByteArray reason = response.reason
                                  ? *response.reason
                                  : Corvane::Core::Http::HttpStatus::reasonPhrase(response.status).toLatin1();
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason + "\r\n";
    for (const auto &[name, value] : response.headers.fields())
        out += name + ": " + value + "\r\n";
    const bool bodiless = response.status < 200 || response.status == 204 || response.status == 304;
    if (!bodiless && !response.headers.contains("Content-Length"))
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "\r\n";
    return out;
}

} // namespace

// buffer holds received bytes not yet taken as a request. pending keeps each connection to one
// request at a time, so pipelined requests wait in buffer until finish.
struct FakeCloud::Connection
{
    QTcpSocket *socket = nullptr;
    QString origin;
    quint16 port = 0;
    QByteArray buffer;
    bool pending = false;    // a request waits for its answer
    bool closeAfter = false; // the client asked to close after the answer
};

FakeCloud::FakeCloud(quint16 port, QObject *parent)
    : QObject(parent)
{
    addOrigin(mainOrigin, port);
}

FakeCloud::~FakeCloud()
{
    // Signals are cut first so that abort cannot fire disconnected. That would reach drop, which
    // erases from the map this loop walks.
    for (auto &[socket, connection] : m_connections) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
    m_connections.clear();
    for (auto &entry : m_origins)
        entry->server->close();
}

QUrl FakeCloud::addOrigin(const QString &name, quint16 port)
{
    for (const auto &entry : m_origins) {
        if (entry->name == name)
            throw std::logic_error("The test cloud already has an origin of this name.");
    }
    auto entry = std::make_unique<Origin>();
    entry->name = name;
    entry->server = new QTcpServer(this);
    // Only loopback is bound; with port 0 the system picks a port, which url and port then report.
    if (!entry->server->listen(QHostAddress::LocalHost, port))
        throw std::runtime_error("The test cloud could not listen on " + std::to_string(port) + ": "
                                 + entry->server->errorString().toStdString());
    // Origins live behind unique_ptr, so the pointer the lambda holds stays valid as m_origins
    // grows.
    Origin *raw = entry.get();
    connect(raw->server, &QTcpServer::newConnection, this, [this, raw] { accept(*raw); });
    m_origins.push_back(std::move(entry));
    return url(name);
}

FakeCloud::Origin &FakeCloud::origin(const QString &name)
{
    return const_cast<Origin &>(std::as_const(*this).origin(name));
}

const FakeCloud::Origin &FakeCloud::origin(const QString &name) const
{
    for (const auto &entry : m_origins) {
        if (entry->name == name)
            return *entry;
    }
    throw std::logic_error("The test cloud has no origin named " + name.toStdString());
}

QUrl FakeCloud::url(const QString &name) const
{
    QUrl out;
    out.setScheme(QStringLiteral("http"));
    out.setHost(QStringLiteral("127.0.0.1"));
    out.setPort(port(name));
    return out;
}

quint16 FakeCloud::port(const QString &name) const
{
    return origin(name).server->serverPort();
}

void FakeCloud::route(const QByteArray &method, const QString &pattern, FakeHandler handler, const QString &name)
{
    // answer tries routes newest first, so a later route for the same pattern shadows an earlier
    // one.
    origin(name).routes.push_back(Route{method, segmentsOf(pattern), std::move(handler)});
}

void FakeCloud::script(const QByteArray &method, const QString &pattern, FakeResponse response, const QString &name)
{
    // Answers for the same method and pattern queue up in order, so two scripts for GET /x answer
    // the first two such requests. Segments compare exactly here, so "/X" and "/x" make separate
    // queues even though both match the same paths.
    auto &scripts = origin(name).scripts;
    const QStringList segments = segmentsOf(pattern);
    for (auto &entry : scripts) {
        if (entry.method == method && entry.segments == segments) {
            entry.answers.push_back(std::move(response));
            return;
        }
    }
    scripts.push_back(Script{method, segments, {std::move(response)}});
}

QList<FakeRequest> FakeCloud::requests(const QByteArray &method, const QString &pattern, const QString &name) const
{
    const QStringList segments = segmentsOf(pattern);
    QList<FakeRequest> out;
    for (const auto &request : m_journal) {
        if (request.origin == name && methodMatches(method, request.method) && match(segments, request.path))
            out.append(request);
    }
    return out;
}

void FakeCloud::accept(Origin &entry)
{
    // Drains every waiting connection, since one newConnection signal may stand for several.
    while (QTcpSocket *socket = entry.server->nextPendingConnection()) {
        socket->setParent(this);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        connection->origin = entry.name;
        connection->port = entry.server->serverPort();
        Connection *raw = connection.get();
        m_connections.emplace(socket, std::move(connection));
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] { readFrom(raw); });
        connect(socket, &QTcpSocket::disconnected, this, [this, raw] { drop(raw); });
    }
}

void FakeCloud::readFrom(Connection *connection)
{
    QTcpSocket *socket = connection->socket;
    connection->buffer += socket->readAll();
    // An answer may close the connection and so end its record: look it up anew each round.
    while (m_connections.count(socket) && !connection->pending) {
        QByteArray &buffer = connection->buffer;
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (buffer.size() > maxHeadSize) {
                connection->closeAfter = true;
                connection->pending = true;
                started(connection);
                send(connection, FakeResponse::empty(431));
            }
            return;
        }
        // Lines are split at LF and trimmed, so heads with CRLF or with bare LF both parse. The
        // query is split off at the first "?" and kept raw.
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
        FakeRequest request;
        request.origin = connection->origin;
        request.port = connection->port;
        request.method = start.value(0);
        const QByteArray target = start.value(1);
        const qsizetype question = target.indexOf('?');
        request.path = QString::fromLatin1(question < 0 ? target : target.left(question));
        request.query = question < 0 ? QString() : QString::fromLatin1(target.mid(question + 1));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.add(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
        }
        // A missing or non-numeric Content-Length counts as 0.
        const qsizetype length = request.headers.value("Content-Length").value_or("0").toLongLong();
        // The head is parsed again on the next readyRead until the body is complete. A head ending
        // at 100 with Content-Length 20 needs 124 buffered bytes.
        if (buffer.size() < headEnd + 4 + length)
            return;
        request.body = buffer.mid(headEnd + 4, length);
        buffer.remove(0, headEnd + 4 + length);
        if (request.headers.value("Connection").value_or("").compare("close", Qt::CaseInsensitive) == 0)
            connection->closeAfter = true;

        connection->pending = true;
        started(connection);
        // Bodies are only read by Content-Length, so any Transfer-Encoding gets 501 and a closed
        // connection.
        if (request.headers.value("Transfer-Encoding")) {
            connection->closeAfter = true;
            send(connection, FakeResponse::empty(501));
            return;
        }
        // A synchronous answer ends in finish, which clears pending, and the loop goes on. A
        // delayed one leaves pending set, and the loop stops.
        answer(connection, std::move(request));
    }
}

void FakeCloud::answer(Connection *connection, FakeRequest request)
{
    Origin &entry = origin(connection->origin);
    std::optional<FakeResponse> response;
    // Queues that have run dry are passed over, so routes take over once the scripted answers are
    // used up.
    for (auto &scripted : entry.scripts) {
        if (scripted.answers.empty() || !methodMatches(scripted.method, request.method))
            continue;
        if (auto params = match(scripted.segments, request.path)) {
            request.params = *params;
            response = std::move(scripted.answers.front());
            scripted.answers.pop_front();
            break;
        }
    }
    const FakeHandler *handler = nullptr;
    if (!response) {
        for (auto it = entry.routes.rbegin(); it != entry.routes.rend(); ++it) {
            if (!methodMatches(it->method, request.method))
                continue;
            if (auto params = match(it->segments, request.path)) {
                request.params = *params;
                handler = &it->handler;
                break;
            }
        }
    }
    // Journaled and announced before the handler runs, unmatched requests included.
    m_journal.append(request);
    Q_EMIT requestReceived(request);
    if (!response) {
        response = handler ? (*handler)(request)
                           : FakeResponse::azureError(404, QStringLiteral("NotFound"),
                                                      QStringLiteral("The test cloud has no route for ")
                                                          + QString::fromLatin1(request.method) + QLatin1Char(' ')
                                                          + request.path + QLatin1Char('.'));
    }
    // pending stays set, so the connection reads nothing more and stays in flight until drop.
    if (response->hang)
        return;
    if (response->latency.count() > 0) {
        // By the time the timer fires, the socket or its record may be gone, so both are checked
        // first.
        QPointer<QTcpSocket> socket(connection->socket);
        QTimer::singleShot(response->latency, Qt::PreciseTimer, connection->socket,
                           [this, socket, answer = std::move(*response)] {
                               const auto it = m_connections.find(socket.data());
                               if (socket && it != m_connections.end())
                                   send(it->second.get(), answer);
                           });
        return;
    }
    send(connection, std::move(*response));
}

void FakeCloud::send(Connection *connection, FakeResponse response)
{
    if (response.close)
        connection->closeAfter = true;
    connection->socket->write(head(response));
    // No finish is called, so pending and the in-flight count stay until the client disconnects
    // and drop settles them.
    if (response.stallAfter) {
        // Stays pending until the client gives up and the connection drops.
        connection->socket->write(response.body.left(*response.stallAfter));
        return;
    }
    if (response.trickle.count() <= 0 || response.body.isEmpty()) {
        connection->socket->write(response.body);
        finish(connection);
        return;
    }
    // The timer is the socket's child and dies with it; drop stops it when the client leaves
    // early.
    auto *timer = new QTimer(connection->socket);
    timer->setInterval(response.trickle);
    QPointer<QTcpSocket> socket(connection->socket);
    connect(timer, &QTimer::timeout, this, [this, socket, timer, body = response.body, sent = qsizetype(0)]() mutable {
        const auto it = m_connections.find(socket.data());
        if (!socket || it == m_connections.end())
            return;
        // One byte per tick, so a 5-byte body at a 10 ms trickle ends on the fifth tick, after
        // about 50 ms.
        socket->write(body.mid(sent++, 1));
        if (sent == body.size()) {
            timer->deleteLater();
            timer->stop();
            finish(it->second.get());
        }
    });
    timer->start();
}

void FakeCloud::finish(Connection *connection)
{
    connection->pending = false;
    ended(connection);
    if (connection->closeAfter) {
        // disconnectFromHost waits for written data to go out, so the whole answer arrives before
        // the close.
        connection->socket->disconnectFromHost();
        return;
    }
    // Requests that arrived while this one was pending are parsed on the next event-loop turn.
    if (!connection->buffer.isEmpty())
        QTimer::singleShot(0, connection->socket, [this, socket = connection->socket] {
            const auto it = m_connections.find(socket);
            if (it != m_connections.end())
                readFrom(it->second.get());
        });
}

void FakeCloud::started(const Connection *connection)
{
    // Two overlapping requests on one origin raise both the total peak and that origin's peak to
    // 2.
    m_peakInFlight = std::max(m_peakInFlight, ++m_inFlight);
    int &ofOrigin = m_originInFlight[connection->origin];
    int &peak = m_originPeakInFlight[connection->origin];
    peak = std::max(peak, ++ofOrigin);
}

void FakeCloud::ended(const Connection *connection)
{
    --m_inFlight;
    --m_originInFlight[connection->origin];
}

void FakeCloud::drop(Connection *connection)
{
    QTcpSocket *socket = connection->socket;
    // A hanging, stalled or still-trickling request never reached finish, so its count ends here.
    if (connection->pending)
        ended(connection);
    for (QTimer *timer : socket->findChildren<QTimer *>())
        timer->stop();
    // deleteLater, since this runs inside the socket's own disconnected signal.
    socket->deleteLater();
    // Delayed callbacks that look the socket up in m_connections afterwards find nothing.
    m_connections.erase(socket);
}

} // namespace Corvane::Fakes
