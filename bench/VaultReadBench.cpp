// How close the vault service comes to the floor when it reads many values
// from one vault: 400 secrets, every answer 20 ms late, at most 4 reads at a
// time, so no client can finish sooner than 400 / 4 x 20 ms.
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

    // The peer: the service's own exchanges as plain requests (one sign-in
    // challenge, then 4 lanes of reads).
    PlainPeer peer(served, {QStringLiteral("kv-bench")}, latency);
    const int lanes = Corvane::Vault::VaultService::maxParallelReads;
    const qint64 plain = peer.time(Corvane::Core::Http::HttpClient(&client.network), {1, lanes, secrets / lanes});

    const double floor = double(secrets) / lanes * double(latency.count());
    std::printf("read %d values in %lld ms; floor %.0f ms; ratio %.3f (goal <= 1.10)\n", int(values.size()),
                static_cast<long long>(elapsed), floor, double(elapsed) / floor);
    std::printf("plain requests of the same shape: %lld ms, ratio to floor %.3f; service / plain requests %.3f\n",
                static_cast<long long>(plain), double(plain) / floor, double(elapsed) / double(plain));
    return values.size() == size_t(secrets) ? 0 : 1;
}
