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

#include <functional>
#include <memory>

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

// The peer a benchmark compares the vault service with: the same number of plain
// GET requests, in the same shape (first some one after another, then a few
// lanes side by side), through the same HTTP client to the same test cloud with
// the same latency, but with nothing of ours around them. What the service adds
// is its ratio to this peer; what the transport adds shows in the peer's own
// ratio to the floor.
class PlainPeer
{
public:
    struct Shape
    {
        int sequential = 0; // requests one after another before the lanes start
        int lanes = 4;
        int perLane = 0;
    };

    PlainPeer(CloudThread &served, QStringList origins, std::chrono::milliseconds latency)
        : m_origins(std::move(origins))
    {
        served.onCloudThread([&] {
            for (const QString &origin : m_origins) {
                served.cloud().route(
                    "GET", QStringLiteral("/bench-peer"),
                    [latency](const Corvane::Fakes::FakeRequest &) {
                        return Corvane::Fakes::FakeResponse::text(200, "{}").withLatency(latency);
                    },
                    origin);
                QUrl url = served.cloud().url(origin);
                url.setPath(QStringLiteral("/bench-peer"));
                m_urls.append(url);
            }
        });
    }

    // Milliseconds for every origin to serve `shape`, the origins side by side.
    qint64 time(Corvane::Core::Http::HttpClient client, Shape shape)
    {
        QElapsedTimer timer;
        timer.start();
        std::vector<QCoro::Task<void>> work;
        for (const QUrl &url : m_urls)
            work.push_back(originAsync(client, url, shape));
        CorvaneTest::wait(Corvane::Core::Async::whenAllAsync(std::move(work)), 600000);
        return timer.elapsed();
    }

private:
    static QCoro::Task<void> laneAsync(Corvane::Core::Http::HttpClient client, QUrl url, int count)
    {
        for (int i = 0; i < count; ++i)
            co_await client.sendAsync(Corvane::Core::Http::HttpRequest("GET", url));
    }

    static QCoro::Task<void> originAsync(Corvane::Core::Http::HttpClient client, QUrl url, Shape shape)
    {
        co_await laneAsync(client, url, shape.sequential);
        std::vector<QCoro::Task<void>> lanes;
        for (int i = 0; i < shape.lanes; ++i)
            lanes.push_back(laneAsync(client, url, shape.perLane));
        co_await Corvane::Core::Async::whenAllAsync(std::move(lanes));
    }

    QStringList m_origins;
    QList<QUrl> m_urls;
};
