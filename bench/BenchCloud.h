#pragma once

// Serves the test cloud from a thread of its own, as a real service answers from
// a machine of its own: its latency timers then fire on time however busy the
// client's event loop is, and a benchmark measures the client, not the two
// sharing one loop. The set-up runs on that thread, so everything it makes
// (the cloud's sockets and timers, the fake vaults) lives there.

#include <Corvane.Core/Async/WhenAll.h>
#include <Corvane.Core/AzureEndpoints.h>
#include <Corvane.Core/Http/HttpClient.h>
#include <Corvane.Vault/VaultService.h>
#include <fakes/FakeCloud.h>
#include <fakes/FakeCredential.h>

#include <support/Wait.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class CloudThread
{
public:
    // `setUp` runs on the cloud's thread and returns what must live as long as
    // the cloud (the fake services made over it).
    explicit CloudThread(std::function<std::shared_ptr<void>(Corvane::Fakes::FakeCloud &)> setUp)
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        onCloudThread([this, &setUp] {
            m_cloud = std::make_unique<Corvane::Fakes::FakeCloud>();
            m_services = setUp(*m_cloud);
        });
    }

    ~CloudThread()
    {
        onCloudThread([this] {
            m_services.reset();
            m_cloud.reset();
            m_context.moveToThread(QCoreApplication::instance()->thread());
        });
        m_thread.quit();
        m_thread.wait();
    }

    // Runs `work` on the cloud's thread and waits for it: the only safe way to
    // read the cloud's counters while it serves.
    void onCloudThread(const std::function<void()> &work)
    {
        QMetaObject::invokeMethod(&m_context, work, Qt::BlockingQueuedConnection);
    }

    Corvane::Fakes::FakeCloud &cloud() { return *m_cloud; }

private:
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<Corvane::Fakes::FakeCloud> m_cloud;
    std::shared_ptr<void> m_services;
};

// The client side of a benchmark, on the main thread: the network manager set up
// as the application sets it up, and a vault service that signs in with a fake
// credential and reaches the cloud served by `served`.
struct BenchClient
{
    explicit BenchClient(CloudThread &served)
        : service(std::make_shared<Corvane::Fakes::FakeCredential>(), Corvane::Core::Http::HttpClient(&network),
                  Corvane::Core::AzureEndpoints::testCloud(served.cloud().url().toString()))
    {
        Corvane::Core::Http::HttpClient::configure(network);
    }

    QNetworkAccessManager network;
    Corvane::Vault::VaultService service;
};

// A precise timer ticking on the UI thread beside some work, as a screen's
// frames would: how late a tick comes after its due time is how long the work
// held the event loop just then. (Qt schedules each tick one interval after
// the last one was due, or after the last one fired when that was late by
// more than an interval.) On a busy machine a tick also comes late when the
// thread merely waited for a processor; the thread's own processor time since
// the tick before bounds how much of a pause was spent running.
class Ticker
{
public:
    explicit Ticker(std::chrono::milliseconds interval)
        : m_interval(std::chrono::duration_cast<std::chrono::nanoseconds>(interval).count())
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(interval);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ticked(m_clock.nsecsElapsed(), threadTime()); });
    }

    void start()
    {
        m_longestLate = m_longestRunningLate = m_longestGap = 0;
        m_ticks = 0;
        m_clock.start();
        m_last = 0;
        m_lastRun = threadTime();
        m_due = m_interval;
        m_timer.start();
    }

    void stop()
    {
        ticked(m_clock.nsecsElapsed(), threadTime());
        m_timer.stop();
        --m_ticks;
    }

    // The most a tick came after its due time: the longest pause.
    double longestPauseMs() const { return double(m_longestLate) / 1e6; }
    // The most of a pause the thread can have spent running rather than waiting.
    double longestRunningPauseMs() const { return double(m_longestRunningLate) / 1e6; }
    double longestGapMs() const { return double(m_longestGap) / 1e6; }
    int ticks() const { return m_ticks; }

private:
    static qint64 threadTime()
    {
        timespec spent{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
        return qint64(spent.tv_sec) * 1000000000 + spent.tv_nsec;
    }

    void ticked(qint64 now, qint64 run)
    {
        ++m_ticks;
        const qint64 late = now - m_due;
        m_longestLate = std::max(m_longestLate, late);
        m_longestRunningLate = std::max(m_longestRunningLate, std::min(late, run - m_lastRun));
        m_longestGap = std::max(m_longestGap, now - m_last);
        m_last = now;
        m_lastRun = run;
        m_due += m_interval;
        if (m_due < now)
            m_due = now + m_interval;
    }

    qint64 m_interval;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_lastRun = 0;
    qint64 m_due = 0;
    qint64 m_longestLate = 0;
    qint64 m_longestRunningLate = 0;
    qint64 m_longestGap = 0;
    int m_ticks = 0;
};

// The exchanges a benchmark's work consists of at one origin of the cloud:
// some requests one after another, then lanes side by side, each lane's
// requests one after another. The peers below send exactly these, so the
// cloud does the same work for them as for the vault service.
struct RequestPlan
{
    struct Request
    {
        QByteArray target;    // path and query
        bool signedIn = true; // with a bearer token (without one, a vault answers its challenge)
    };

    QString origin;
    QList<Request> sequential;
    QList<QList<Request>> lanes;

    // A vault's reads of `names` (latest versions), `laneCount` at a time, after
    // `before` (the challenge probe, listing pages).
    static RequestPlan reads(QString origin, QList<Request> before, const QStringList &names, int laneCount)
    {
        RequestPlan plan{std::move(origin), std::move(before), QList<QList<Request>>(laneCount)};
        for (qsizetype i = 0; i < names.size(); ++i)
            plan.lanes[i % laneCount].append({"/secrets/" + QUrl::toPercentEncoding(names[i]) + "?api-version=7.5"});
        return plan;
    }
};

// The first peer: the plan's requests through the same HTTP client the vault
// service uses (Qt's network stack), with nothing of the service around them.
// What the service adds is its ratio to this peer.
class PlainPeer
{
public:
    PlainPeer(CloudThread &served, QList<RequestPlan> plans)
        : m_plans(std::move(plans))
    {
        served.onCloudThread([&] {
            for (const RequestPlan &plan : m_plans)
                m_origins.append(served.cloud().url(plan.origin));
        });
    }

    // Milliseconds for every plan to run, the origins side by side.
    qint64 time(Corvane::Core::Http::HttpClient client)
    {
        QElapsedTimer timer;
        timer.start();
        std::vector<QCoro::Task<void>> work;
        for (qsizetype i = 0; i < m_plans.size(); ++i)
            work.push_back(originAsync(client, m_origins[i], m_plans[i]));
        CorvaneTest::wait(Corvane::Core::Async::whenAllAsync(std::move(work)), 600000);
        return timer.elapsed();
    }

private:
    static QCoro::Task<void> laneAsync(Corvane::Core::Http::HttpClient client, QUrl origin,
                                       QList<RequestPlan::Request> requests)
    {
        for (const RequestPlan::Request &request : requests) {
            Corvane::Core::Http::HttpRequest sent("GET", QUrl(origin.toString() + QString::fromLatin1(request.target)));
            if (request.signedIn)
                sent.setBearerToken(QStringLiteral("bench-token"));
            co_await client.sendAsync(std::move(sent));
        }
    }

    static QCoro::Task<void> originAsync(Corvane::Core::Http::HttpClient client, QUrl origin, RequestPlan plan)
    {
        co_await laneAsync(client, origin, plan.sequential);
        std::vector<QCoro::Task<void>> lanes;
        for (const auto &lane : plan.lanes)
            lanes.push_back(laneAsync(client, origin, lane));
        co_await Corvane::Core::Async::whenAllAsync(std::move(lanes));
    }

    QList<RequestPlan> m_plans;
    QList<QUrl> m_origins;
};

// The second peer: the plan's requests through plain blocking sockets, one
// thread per lane, with no Qt network stack and no event loop, as a small
// script with a few threads would send them. Its ratio to the floor is the
// test cloud's own share (its timers, its parsing, the loopback); the service's
// ratio to it is the client's share.
class SocketPeer
{
public:
    SocketPeer(CloudThread &served, QList<RequestPlan> plans)
        : m_plans(std::move(plans))
    {
        served.onCloudThread([&] {
            for (const RequestPlan &plan : m_plans)
                m_ports.append(served.cloud().port(plan.origin));
        });
    }

    // Milliseconds for every plan to run, the origins side by side; -1 when an
    // exchange failed.
    qint64 time()
    {
        std::atomic<bool> failed = false;
        QElapsedTimer timer;
        timer.start();
        std::vector<std::thread> origins;
        for (qsizetype i = 0; i < m_plans.size(); ++i) {
            origins.emplace_back([this, i, &failed] {
                const RequestPlan &plan = m_plans[i];
                if (!runLane(m_ports[i], plan.sequential))
                    failed = true;
                std::vector<std::thread> lanes;
                for (const auto &lane : plan.lanes)
                    lanes.emplace_back([this, i, &lane, &failed] {
                        if (!runLane(m_ports[i], lane))
                            failed = true;
                    });
                for (auto &lane : lanes)
                    lane.join();
            });
        }
        for (auto &origin : origins)
            origin.join();
        return failed ? -1 : timer.elapsed();
    }

private:
    // One connection, kept alive, for the lane's requests one after another.
    static bool runLane(quint16 port, const QList<RequestPlan::Request> &requests)
    {
        if (requests.isEmpty())
            return true;
        const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        if (socket < 0)
            return false;
        const int on = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool ok = ::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
        const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
        for (qsizetype i = 0; ok && i < requests.size(); ++i) {
            QByteArray sent = "GET " + requests[i].target + " HTTP/1.1\r\n" + host;
            if (requests[i].signedIn)
                sent += "Authorization: Bearer bench-token\r\n";
            sent += "Connection: keep-alive\r\n\r\n";
            ok = ::send(socket, sent.constData(), size_t(sent.size()), MSG_NOSIGNAL) == sent.size()
                && readAnswer(socket);
        }
        ::close(socket);
        return ok;
    }

    // Reads one answer with a Content-Length to its last byte.
    static bool readAnswer(int socket)
    {
        QByteArray received;
        char chunk[16384];
        qsizetype headEnd = -1;
        qsizetype total = -1;
        while (total < 0 || received.size() < total) {
            const ssize_t got = ::recv(socket, chunk, sizeof chunk, 0);
            if (got <= 0)
                return false;
            received.append(chunk, got);
            if (headEnd < 0 && (headEnd = received.indexOf("\r\n\r\n")) >= 0) {
                qsizetype length = 0;
                for (const QByteArray &line : received.left(headEnd).split('\n')) {
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                }
                total = headEnd + 4 + length;
            }
        }
        return true;
    }

    QList<RequestPlan> m_plans;
    QList<quint16> m_ports;
};

// The peers' lines under a benchmark's own: how far each comes from the floor,
// and the shares they tell apart.
inline void printPeers(double floor, qint64 service, qint64 plain, qint64 sockets)
{
    std::printf("the same requests through the same HTTP client (Qt's network stack), nothing around them: %lld ms, "
                "ratio to floor %.3f\n",
                static_cast<long long>(plain), double(plain) / floor);
    std::printf("the same requests through plain sockets on threads (no Qt network stack): %lld ms, ratio to floor "
                "%.3f (the test cloud's share)\n",
                static_cast<long long>(sockets), double(sockets) / floor);
    std::printf("service / sockets %.3f (the client's share), of which service / HTTP client %.3f (the service's "
                "code) and HTTP client / sockets %.3f (Qt's network stack)\n",
                double(service) / double(sockets), double(service) / double(plain), double(plain) / double(sockets));
}
