#include <Corvane.Core/Identity/LoopbackRedirectListener.h>
#include <support/TestMain.h>

#include <QDir>
#include <QPointer>
#include <QTcpSocket>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <vector>

using namespace Corvane::Core::Identity;
using namespace std::chrono_literals;

namespace {

const QString State = QStringLiteral("state-of-this-sign-in");

// Lowers the process's limit on open descriptors for one test: the listener
// shares the table with everything else in the process, as in the application.
class DescriptorLimit
{
public:
    // Leaves `free` descriptors above the highest one open now.
    explicit DescriptorLimit(rlim_t free)
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = highestOpen() + 1 + free;
        m_ok = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
    bool ok() const { return m_ok; }

private:
    static rlim_t highestOpen()
    {
        rlim_t highest = 0;
        for (const QString &name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
            highest = std::max<rlim_t>(highest, name.toULong());
        return highest;
    }

    rlimit m_saved{};
    bool m_ok = false;
};

// A plain client of the listener: one descriptor, nothing of Qt's, so that it
// can be made while the descriptor table is full. Says nothing unless told to,
// as a flood's connections do.
class Peer
{
public:
    explicit Peer(quint16 port)
        : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0))
    {
        if (m_fd < 0) {
            m_error = errno;
            return;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
            && errno != EINPROGRESS) {
            m_error = errno;
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Peer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    bool isValid() const { return m_fd >= 0; }
    bool send(const QByteArray &bytes) const
    {
        return ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // All the listener sent so far.
    QByteArray received()
    {
        char buffer[4096];
        for (ssize_t got; (got = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
            m_received.append(buffer, got);
        return m_received;
    }
    int error() const { return m_error; }
    // The listener closed its end (an end of stream or a reset).
    bool closedByListener() const
    {
        char byte = 0;
        const ssize_t got = ::recv(m_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN);
    }

private:
    int m_fd = -1;
    int m_error = 0;
    QByteArray m_received;
};

// The listener's timers on a clock the test moves: nothing expires by itself.
class ManualClock
{
public:
    LoopbackRedirectListener::Timer timer()
    {
        return [this](std::chrono::milliseconds after, QObject *context, std::function<void()> expired) {
            m_pending.push_back(Pending{m_now + after, after, context, std::move(expired)});
        };
    }

    // Moves the clock on, running each timer that falls due on the way, in order.
    void advance(std::chrono::milliseconds by)
    {
        const std::chrono::milliseconds until = m_now + by;
        for (;;) {
            const auto next = std::min_element(m_pending.begin(), m_pending.end(),
                                               [](const Pending &a, const Pending &b) { return a.due < b.due; });
            if (next == m_pending.end() || next->due > until)
                break;
            const Pending due = *next;
            m_pending.erase(next);
            m_now = due.due;
            if (due.context)
                due.expired();
        }
        m_now = until;
    }

    // Timers of this length still to run whose object is still there.
    int armed(std::chrono::milliseconds after) const
    {
        return int(std::count_if(m_pending.begin(), m_pending.end(),
                                 [after](const Pending &pending) { return pending.after == after && pending.context; }));
    }

private:
    struct Pending
    {
        std::chrono::milliseconds due;
        std::chrono::milliseconds after;
        QPointer<QObject> context;
        std::function<void()> expired;
    };

    std::chrono::milliseconds m_now{0};
    std::vector<Pending> m_pending;
};

// The browser coming back with the sign-in's answer; what it got back once the
// listener answered.
class Browser
{
public:
    explicit Browser(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        m_socket.write("GET /?code=the-code&state=" + State.toLatin1() + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
        QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_socket, [this] { m_page += m_socket.readAll(); });
    }
    QByteArray page() const { return m_page; }
    bool closed() const { return m_socket.state() == QAbstractSocket::UnconnectedState; }

private:
    QTcpSocket m_socket;
    QByteArray m_page;
};

QCoro::Task<QString> codeOf(LoopbackRedirectListener &listener)
{
    const QUrlQuery answer = co_await listener.waitAsync(60s);
    co_return answer.queryItemValue(QStringLiteral("code"));
}

} // namespace

// The loopback listener that takes the browser's answer after a sign-in, under
// the load another program on this computer can put on it.
class LoopbackRedirectListenerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A flood of idle connections neither fills the process's descriptor table
    // nor keeps the browser's answer out.
    void aFloodOfIdleConnectionsLeavesRoomForTheAnswer()
    {
        constexpr int Flood = 300;
        LoopbackRedirectListener listener(State);
        listener.listen();
        const auto port = quint16(listener.redirectUri().port());
        std::vector<std::unique_ptr<Peer>> flood;
        {
            // The flood's own ends take a descriptor each; the listener's share
            // must stay small for all of them to fit.
            DescriptorLimit limit(Flood + 48);
            QVERIFY(limit.ok());
            for (int i = 0; i < Flood; ++i) {
                flood.push_back(std::make_unique<Peer>(port));
                QVERIFY2(flood.back()->isValid(), qPrintable(QStringLiteral("No descriptor left after %1 connections: %2")
                                                                 .arg(i)
                                                                 .arg(qt_error_string(flood.back()->error()))));
                QCoreApplication::processEvents();
            }
            // The newest sixteen stay; every older one was dropped for a newer one.
            const auto stillOpen = [&flood] {
                return std::count_if(flood.begin(), flood.end(), [](const auto &peer) { return !peer->closedByListener(); });
            };
            QTRY_COMPARE(stillOpen(), 16);
            for (int i = Flood - 16; i < Flood; ++i)
                QVERIFY(!flood[i]->closedByListener());

            Browser browser(port);
            QCOMPARE(CorvaneTest::wait(codeOf(listener)), QStringLiteral("the-code"));
            listener.respond(200, "<p>Signed in.</p>");
            QTRY_VERIFY(browser.closed());
            QVERIFY(browser.page().startsWith("HTTP/1.1 200 "));
            QVERIFY(browser.page().endsWith("<p>Signed in.</p>"));
        }
        // Once answered, the listener keeps none of the flood.
        for (const auto &peer : flood)
            QTRY_VERIFY(peer->closedByListener());
    }

    // Each connection has five seconds to send its whole request head; the
    // browser's answer, once in, waits for the sign-in to end however long.
    void aConnectionWithoutARequestIsClosedAfterFiveSeconds()
    {
        ManualClock clock;
        LoopbackRedirectListener listener(State, clock.timer());
        listener.listen();
        const auto port = quint16(listener.redirectUri().port());
        Peer silent(port);
        QVERIFY(silent.isValid());
        QTRY_COMPARE(clock.armed(5s), 1);

        clock.advance(4999ms);
        QVERIFY(!silent.closedByListener());
        Browser browser(port);
        QCOMPARE(CorvaneTest::wait(codeOf(listener)), QStringLiteral("the-code"));
        clock.advance(1ms);
        QTRY_VERIFY(silent.closedByListener());

        clock.advance(1min);
        QVERIFY(!browser.closed());
        listener.respond(200, "<p>Signed in.</p>");
        QTRY_VERIFY(browser.closed());
        QVERIFY(browser.page().startsWith("HTTP/1.1 200 "));
    }

    // With no descriptor left, a failed accept is not tried again at once (and
    // again, for as long as none is free): the listener waits a moment, then
    // takes the connection that was waiting.
    void aFailedAcceptPausesAndThenTakesTheAnswer()
    {
        ManualClock clock;
        LoopbackRedirectListener listener(State, clock.timer());
        listener.listen();
        const auto port = quint16(listener.redirectUri().port());
        Peer browser(port);
        QVERIFY(browser.isValid());
        {
            DescriptorLimit limit(0);
            QVERIFY(limit.ok());
            std::vector<int> taken;
            for (int handle = ::dup(0); handle >= 0; handle = ::dup(0))
                taken.push_back(handle);
            QCOMPARE(errno, EMFILE);
            QVERIFY(browser.send("GET /?code=the-code&state=" + State.toLatin1() + " HTTP/1.1\r\n\r\n"));
            QTRY_COMPARE(clock.armed(200ms), 1);
            for (const int handle : taken)
                ::close(handle);
        }
        // Paused: nothing is taken until the pause is over.
        QCoreApplication::processEvents();
        QCOMPARE(clock.armed(5s), 0);
        clock.advance(200ms);
        QCOMPARE(CorvaneTest::wait(codeOf(listener)), QStringLiteral("the-code"));
        listener.respond(200, "<p>Signed in.</p>");
        QTRY_VERIFY(browser.received().startsWith("HTTP/1.1 200 "));
    }
};

CORVANE_TEST_MAIN(LoopbackRedirectListenerTest)
#include "LoopbackRedirectListenerTest.moc"
