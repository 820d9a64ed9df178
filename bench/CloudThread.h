#pragma once

// Serves the test cloud from a thread of its own, as a real service answers from
// a machine of its own: its latency timers then fire on time however busy the
// client's event loop is, and a benchmark measures the client, not the two
// sharing one loop. The set-up runs on that thread, so everything it makes
// (the cloud's sockets and timers, the fake vaults) lives there.

#include <Corvane.Core/AzureEndpoints.h>
#include <Corvane.Core/Http/HttpClient.h>
#include <Corvane.Vault/VaultService.h>
#include <fakes/FakeCloud.h>
#include <fakes/FakeCredential.h>

#include <QCoreApplication>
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
