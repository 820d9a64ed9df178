#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace Corvane::Core::Identity {

// Where the browser comes back after a sign-in: a small HTTP listener on this
// computer only ("http://localhost:PORT", on 127.0.0.1 and ::1 with one port, as
// "localhost" may mean either). It takes exactly one answer, a GET of "/" carrying
// "code" or "error" and the sign-in's own state in its query, and stops listening
// as soon as it has it. Anything on this computer can reach the port, a web page
// probing local ports too: an answer with a missing or wrong state gets a short
// error page and the listener goes on waiting for the right one; every other
// request (a favicon, a stray path) gets 404 and is otherwise ignored.
// The answer's connection stays open until respond() tells the browser how the
// sign-in ended.
//
// A flood of connections from this computer must not use up the process's file
// descriptors nor keep the browser out: at most MaxConnections wait for their
// request at once (a new one pushes out the oldest), each has RequestDeadline to
// send its whole request head, and a failed accept (no descriptor left) pauses
// accepting for AcceptPause instead of failing again at once.
//
// Lives on the thread that uses it; owned by the sign-in that waits on it.
class LoopbackRedirectListener final : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxConnections = 16;
    static constexpr std::chrono::milliseconds RequestDeadline{5000};
    static constexpr std::chrono::milliseconds AcceptPause{200};

    // Calls `expired` once `after` has passed, unless `context` is gone first. The
    // listener's deadlines and pauses go through it: a single-shot QTimer unless a
    // test hands in a clock of its own.
    using Timer = std::function<void(std::chrono::milliseconds after, QObject *context, std::function<void()> expired)>;

    // state: the unguessable value the sign-in sent along, which its answer must carry.
    explicit LoopbackRedirectListener(QString state, Timer timer = {});
    ~LoopbackRedirectListener() override;

    // Starts listening on a free port. Throws AuthenticationFailedException when no
    // port can be had.
    void listen();
    // "http://localhost:PORT", the address the sign-in sends the browser back to.
    QUrl redirectUri() const;

    // The query of the answer. TimeoutException when none came in time,
    // OperationCanceledException on the caller's stop; either way it stops listening.
    QCoro::Task<QUrlQuery> waitAsync(std::chrono::milliseconds timeout, std::stop_token cancel = {});

    // Answers the browser's request with an HTML page and closes its connection.
    void respond(int status, const QByteArray &html);

Q_SIGNALS:
    void settled();

private:
    // A connection that has not sent its whole request head yet.
    struct Waiting
    {
        quint64 id;
        QTcpSocket *socket;
        QByteArray request; // what it sent so far
    };

    void accept(QTcpServer *server);
    void pauseAccepting(QTcpServer *server);
    void read(QTcpSocket *socket);
    std::vector<Waiting>::iterator find(QTcpSocket *socket);
    // Stops waiting for the connection's request: drops it from the list.
    void forget(QTcpSocket *socket);
    // Forgets the connection and closes it at once.
    void drop(QTcpSocket *socket);
    void stopListening();

    QTcpServer *m_ipv4 = nullptr;
    QTcpServer *m_ipv6 = nullptr;
    quint16 m_port = 0;
    Timer m_timer;
    std::vector<Waiting> m_waiting; // oldest first
    quint64 m_lastId = 0;
    QString m_state;
    std::optional<QUrlQuery> m_answer;
    QPointer<QTcpSocket> m_answerSocket;
    bool m_timedOut = false;
};

} // namespace Corvane::Core::Identity
