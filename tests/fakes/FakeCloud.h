#pragma once

#include "FakeExchange.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace Corvane::Fakes {

using FakeHandler = std::function<FakeResponse(const FakeRequest &)>;

// The loopback test cloud: a small HTTP/1.1 server on QTcpServer that stands in
// for Azure in tests and for trying the application without Azure. It runs on
// the thread that made it (the UI thread in tests) and stops when destroyed.
//
// It listens on one or more loopback ports, each a named origin
// ("http://127.0.0.1:PORT"); routes and scripted answers belong to one origin.
// For each request, in this order:
//   1. a scripted answer queued for a matching method and path (used once);
//   2. the most recently added route that matches;
//   3. 404 with an Azure error body.
// Path patterns are split at "/": a literal segment matches ignoring case,
// "{name}" matches one segment (decoded into FakeRequest::params), and a last
// "{*name}" matches the rest of the path. Method "*" matches any method.
class FakeCloud : public QObject
{
    Q_OBJECT

public:
    static inline const QString mainOrigin = QStringLiteral("cloud");

    // Listens on the main origin; port 0 picks a free one.
    explicit FakeCloud(quint16 port = 0, QObject *parent = nullptr);
    ~FakeCloud() override;

    // Listens on one more loopback port as a named origin and answers its address.
    QUrl addOrigin(const QString &name, quint16 port = 0);
    // "http://127.0.0.1:PORT" of the origin.
    QUrl url(const QString &origin = mainOrigin) const;
    quint16 port(const QString &origin = mainOrigin) const;

    void route(const QByteArray &method, const QString &pattern, FakeHandler handler,
               const QString &origin = mainOrigin);
    // Queues a canned answer for the next request that matches.
    void script(const QByteArray &method, const QString &pattern, FakeResponse response,
                const QString &origin = mainOrigin);

    const QList<FakeRequest> &journal() const { return m_journal; }
    QList<FakeRequest> requests(const QByteArray &method, const QString &pattern,
                                const QString &origin = mainOrigin) const;
    void clearJournal() { m_journal.clear(); }

    int inFlight() const { return m_inFlight; }
    int peakInFlight() const { return m_peakInFlight; }
    void resetPeak() { m_peakInFlight = m_inFlight; }
    // The same counts for the requests of one origin.
    int inFlight(const QString &origin) const { return m_originInFlight.value(origin); }
    int peakInFlight(const QString &origin) const { return m_originPeakInFlight.value(origin); }

Q_SIGNALS:
    void requestReceived(const Corvane::Fakes::FakeRequest &request);

private:
    struct Route
    {
        QByteArray method;
        QStringList segments;
        FakeHandler handler;
    };
    struct Script
    {
        QByteArray method;
        QStringList segments;
        std::deque<FakeResponse> answers;
    };
    struct Origin
    {
        QString name;
        QTcpServer *server = nullptr;
        std::vector<Route> routes;
        std::vector<Script> scripts;
    };
    struct Connection;

    Origin &origin(const QString &name);
    const Origin &origin(const QString &name) const;
    void accept(Origin &origin);
    void readFrom(Connection *connection);
    void answer(Connection *connection, FakeRequest request);
    void send(Connection *connection, FakeResponse response);
    void finish(Connection *connection);
    void drop(Connection *connection);
    void started(const Connection *connection);
    void ended(const Connection *connection);

    std::vector<std::unique_ptr<Origin>> m_origins;
    std::map<QTcpSocket *, std::unique_ptr<Connection>> m_connections;
    QList<FakeRequest> m_journal;
    int m_inFlight = 0;
    int m_peakInFlight = 0;
    QHash<QString, int> m_originInFlight;
    QHash<QString, int> m_originPeakInFlight;
};

} // namespace Corvane::Fakes
