// How close the vault service comes to the floor when it reads many values
// from one vault: 400 secrets, every answer 20 ms late, at most 4 reads at a
// time, so no client can finish sooner than 400 / 4 x 20 ms.
#include <Corvane.Vault/VaultService.h>
#include <fakes/FakeAzure.h>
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

    FakeAzure azure;
    FakeKeyVault vault(azure.cloud, QStringLiteral("kv-bench"));
    QStringList names;
    for (int i = 0; i < secrets; ++i) {
        names.append(QStringLiteral("secret-%1").arg(i));
        vault.setSecret(names.last(), QStringLiteral("value-%1").arg(i));
    }
    vault.setLatency(latency);

    Corvane::Vault::VaultService service(azure.credential, azure.http(), azure.endpoints());
    QElapsedTimer timer;
    timer.start();
    const auto values = CorvaneTest::wait(service.getSecretValuesAsync(vault.vaultUri(), names), 120000);
    const qint64 elapsed = timer.elapsed();

    const double floor = double(secrets) / Corvane::Vault::VaultService::maxParallelReads * double(latency.count());
    std::printf("read %d values in %lld ms; floor %.0f ms; ratio %.3f (goal <= 1.10)\n", int(values.size()),
                static_cast<long long>(elapsed), floor, double(elapsed) / floor);
    return values.size() == size_t(secrets) ? 0 : 1;
}
