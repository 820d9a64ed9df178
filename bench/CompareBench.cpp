// How close the value comparison comes to its floor: three vaults of 300
// secrets each, every answer 20 ms late. Each vault lists its secrets page by
// page and then reads at most 4 values at a time, and the vaults run side by
// side, so no comparison can end sooner than one vault's listing pages plus
// 300 / 4 x 20 ms.
#include "BenchCloud.h"

#include <fakes/FakeKeyVault.h>
#include <support/Wait.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <memory>
#include <vector>

using namespace Corvane::Fakes;
using namespace std::chrono_literals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr int vaultCount = 3;
    constexpr int secrets = 300;
    constexpr int pageSize = 25;
    constexpr auto latency = 20ms;

    std::vector<std::unique_ptr<FakeKeyVault>> *vaults = nullptr;
    QList<Corvane::Vault::VaultReference> references;
    CloudThread served([&](FakeCloud &cloud) {
        auto made = std::make_shared<std::vector<std::unique_ptr<FakeKeyVault>>>();
        for (int v = 0; v < vaultCount; ++v) {
            auto vault = std::make_unique<FakeKeyVault>(cloud, QStringLiteral("kv-bench-%1").arg(v));
            for (int i = 0; i < secrets; ++i)
                vault->setSecret(QStringLiteral("secret-%1").arg(i), QStringLiteral("value-%1").arg(i % (v + 1)));
            vault->setPageSize(pageSize);
            vault->setLatency(latency);
            references.append({vault->name(), vault->vaultUri()});
            made->push_back(std::move(vault));
        }
        vaults = made.get();
        return made;
    });

    BenchClient client(served);
    QElapsedTimer timer;
    timer.start();
    const auto report = CorvaneTest::wait(client.service.getValueDriftAsync(references, true), 120000);
    const qint64 elapsed = timer.elapsed();

    const int pages = (secrets + pageSize - 1) / pageSize;
    const int lanes = Corvane::Vault::VaultService::maxParallelReads;
    const double floor = (pages + double(secrets) / lanes) * double(latency.count());
    std::printf("compared %d vaults x %d secrets by value in %lld ms; floor %.0f ms; ratio %.3f (goal <= 1.10)\n",
                vaultCount, int(report.rows().size()), static_cast<long long>(elapsed), floor,
                double(elapsed) / floor);

    // The peer: each vault's exchanges as plain requests, the vaults side by
    // side (one sign-in challenge and the listing pages one after another, then
    // 4 lanes of reads).
    QStringList origins;
    served.onCloudThread([&] {
        for (const auto &vault : *vaults)
            origins.append(vault->name());
    });
    PlainPeer peer(served, origins, latency);
    const qint64 plain =
        peer.time(Corvane::Core::Http::HttpClient(&client.network), {1 + pages, lanes, secrets / lanes});
    std::printf("plain requests of the same shape: %lld ms, ratio to floor %.3f; service / plain requests %.3f\n",
                static_cast<long long>(plain), double(plain) / floor, double(elapsed) / double(plain));

    served.onCloudThread([&] {
        for (const auto &vault : *vaults)
            std::printf("peak reads in flight at %s: %d\n", qPrintable(vault->name()),
                        served.cloud().peakInFlight(vault->name()));
        std::printf("peak requests in flight in all: %d\n", served.cloud().peakInFlight());
    });
    return report.rows().size() == secrets ? 0 : 1;
}
