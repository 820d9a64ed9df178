// How close the vault service comes to the floor when it reads many values
// from one vault: 400 secrets, every answer 20 ms late, at most 4 reads at a
// time, so no client can finish sooner than 400 / 4 x 20 ms.
//
// The same requests are also sent by two peers: plainly through the HTTP
// client the service uses (Qt's network stack), and through plain sockets on
// four threads (no Qt network stack at all). The socket peer's ratio to the
// floor is the test cloud's share; the service's ratio to it is the client's.
#include "BenchCloud.h"

#include <fakes/FakeKeyVault.h>
#include <support/Wait.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace Corvane::Fakes;
using namespace std::chrono_literals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr int secrets = 400;
    constexpr auto latency = 20ms;
    constexpr int lanes = Corvane::Vault::VaultService::maxParallelReads;

    QStringList names;
    QUrl vaultUri;
    CloudThread served([&](FakeCloud &cloud) {
        auto vault = std::make_shared<FakeKeyVault>(cloud, QStringLiteral("kv-bench"));
        for (int i = 0; i < secrets; ++i) {
            names.append(QStringLiteral("secret-%1").arg(i));
            vault->setSecret(names.last(), QStringLiteral("value-%1").arg(i));
        }
        vault->setLatency(latency);
        vaultUri = vault->vaultUri();
        return vault;
    });
    BenchClient client(served);
    QElapsedTimer timer;
    timer.start();
    const auto values = CorvaneTest::wait(client.service.getSecretValuesAsync(vaultUri, names), 120000);
    const qint64 elapsed = timer.elapsed();

    // The service's own exchanges: the sign-in challenge, then 4 lanes of reads.
    const QList<RequestPlan> plans{RequestPlan::reads(
        QStringLiteral("kv-bench"), {{"/secrets/secret-0?api-version=7.5", false}}, names, lanes)};
    const qint64 plain = PlainPeer(served, plans).time(Corvane::Core::Http::HttpClient(&client.network));
    const qint64 sockets = SocketPeer(served, plans).time();

    const double floor = double(secrets) / lanes * double(latency.count());
    std::printf("read %d values in %lld ms; floor %.0f ms; ratio %.3f (goal <= 1.10)\n", int(values.size()),
                static_cast<long long>(elapsed), floor, double(elapsed) / floor);
    printPeers(floor, elapsed, plain, sockets);
    return values.size() == size_t(secrets) && sockets > 0 ? 0 : 1;
}
