#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <map>
#include <optional>
#include <stop_token>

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
// Lives on the thread that uses it; owned by the sign-in that waits on it.
class LoopbackRedirectListener final : public QObject
{
    Q_OBJECT

public:
    // state: the unguessable value the sign-in sent along, which its answer must carry.
    explicit LoopbackRedirectListener(QString state);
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
    void accept(QTcpServer *server);
    void read(QTcpSocket *socket);
    void stopListening();

    QTcpServer *m_ipv4 = nullptr;
    QTcpServer *m_ipv6 = nullptr;
    quint16 m_port = 0;
    std::map<QTcpSocket *, QByteArray> m_requests; // what each connection sent so far
    QString m_state;
    std::optional<QUrlQuery> m_answer;
    QPointer<QTcpSocket> m_answerSocket;
    bool m_timedOut = false;
};

} // namespace Corvane::Core::Identity
