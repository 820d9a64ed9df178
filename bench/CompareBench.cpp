// How close the value comparison comes to its floor: three vaults of 300
// secrets each, every answer 20 ms late. Each vault lists its secrets page by
// page and then reads at most 4 values at a time, and the vaults run side by
// side, so no comparison can end sooner than one vault's listing pages plus
// 300 / 4 x 20 ms.
#include <Corvane.Vault/VaultService.h>
#include <fakes/FakeAzure.h>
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

    FakeAzure azure;
    std::vector<std::unique_ptr<FakeKeyVault>> vaults;
    QList<Corvane::Vault::VaultReference> references;
    for (int v = 0; v < vaultCount; ++v) {
        auto vault = std::make_unique<FakeKeyVault>(azure.cloud, QStringLiteral("kv-bench-%1").arg(v));
        for (int i = 0; i < secrets; ++i)
            vault->setSecret(QStringLiteral("secret-%1").arg(i), QStringLiteral("value-%1").arg(i % (v + 1)));
        vault->setPageSize(pageSize);
        vault->setLatency(latency);
        references.append({vault->name(), vault->vaultUri()});
        vaults.push_back(std::move(vault));
    }

    Corvane::Vault::VaultService service(azure.credential, azure.http(), azure.endpoints());
    QElapsedTimer timer;
    timer.start();
    const auto report = CorvaneTest::wait(service.getValueDriftAsync(references, true), 120000);
    const qint64 elapsed = timer.elapsed();

    const int pages = (secrets + pageSize - 1) / pageSize;
    const double floor = (pages + double(secrets) / Corvane::Vault::VaultService::maxParallelReads)
        * double(latency.count());
    std::printf("compared %d vaults x %d secrets by value in %lld ms; floor %.0f ms; ratio %.3f (goal <= 1.10)\n",
                vaultCount, int(report.rows().size()), static_cast<long long>(elapsed), floor,
                double(elapsed) / floor);
    for (const auto &vault : vaults)
        std::printf("peak reads in flight at %s: %d\n", qPrintable(vault->name()),
                    azure.cloud.peakInFlight(vault->name()));
    std::printf("peak requests in flight in all: %d\n", azure.cloud.peakInFlight());
    return report.rows().size() == secrets ? 0 : 1;
}
