// How close the value comparison comes to its floor: three vaults of 300
// secrets each, every answer 20 ms late. Each vault lists its secrets page by
// page and then reads at most 4 values at a time, and the vaults run side by
// side, so no comparison can end sooner than one vault's listing pages plus
// 300 / 4 x 20 ms. The same requests are also sent by the two peers of
// BenchCloud.h (the HTTP client alone, and plain sockets on threads).
//
// Then how long the comparison holds the UI thread at a stretch: the compare
// tab compares two vaults of 300 secrets by value against the cloud answering
// at once, with a precise 4 ms timer ticking beside it; the longest pause is
// the most a tick came after its due time.
#include "BenchHub.h"

#include <CorvaneKeyVault/ViewModels/CompareViewModel.h>
#include <fakes/FakeKeyVault.h>
#include <support/VaultTicks.h>
#include <support/Wait.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Corvane::Fakes;
using namespace std::chrono_literals;
using CorvaneKeyVault::ViewModels::CompareViewModel;

namespace {

constexpr auto tick = 4ms;

struct Pause
{
    double longest = 0; // the most a tick came late
    double running = 0; // the most of that the UI thread can have spent running
};

// The compare tab over the served vaults, as the application sets it up,
// comparing them `rounds` times with the timer ticking beside it.
std::vector<Pause> uiPauses(CloudThread &served, BenchClient &client, const std::vector<Corvane::Vault::VaultInfo> &vaults,
                            int rounds, int &rows)
{
    CorvaneTest::KeyVaultTestHub hub;
    CompareViewModel compare(benchServices(hub, served, client), [&vaults] { return vaults; });
    compare.syncChoices();
    QStringList names;
    for (const auto &vault : vaults)
        names.append(vault.name);
    CorvaneTest::tickVaults(*compare.choices(), names);
    compare.setCompareValues(true);
    compare.setShowAll(true);

    std::vector<Pause> pauses;
    Ticker ticker(tick);
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        ticker.start();
        CorvaneTest::wait(compare.compareAsync(), 120000);
        ticker.stop();
        if (compare.hasError())
            std::fprintf(stderr, "the comparison failed: %s\n", qPrintable(compare.error()));
        rows = compare.rows()->count();
        std::printf("  round %d: %lld ms, %d ticks, longest gap between ticks %.2f ms, longest pause %.2f ms "
                    "(running at most %.2f ms of it)\n",
                    round + 1, static_cast<long long>(timer.elapsed()), ticker.ticks(), ticker.longestGapMs(),
                    ticker.longestPauseMs(), ticker.longestRunningPauseMs());
        pauses.push_back({ticker.longestPauseMs(), ticker.longestRunningPauseMs()});
    }
    return pauses;
}

// The same timer beside an event loop with nothing to do: the machine's own
// share of a pause (the thread waking late, or waiting for a processor).
double idlePause(std::chrono::milliseconds length)
{
    Ticker ticker(tick);
    QEventLoop idle;
    QTimer::singleShot(length, &idle, &QEventLoop::quit);
    ticker.start();
    idle.exec();
    ticker.stop();
    return ticker.longestPauseMs();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr int vaultCount = 3;
    constexpr int secrets = 300;
    constexpr int pageSize = 25;
    constexpr auto latency = 20ms;
    constexpr int lanes = Corvane::Vault::VaultService::maxParallelReads;

    std::vector<std::unique_ptr<FakeKeyVault>> *vaults = nullptr;
    QList<Corvane::Vault::VaultReference> references;
    std::vector<Corvane::Vault::VaultInfo> infos;
    QStringList names;
    for (int i = 0; i < secrets; ++i)
        names.append(QStringLiteral("secret-%1").arg(i));
    CloudThread served([&](FakeCloud &cloud) {
        auto made = std::make_shared<std::vector<std::unique_ptr<FakeKeyVault>>>();
        for (int v = 0; v < vaultCount; ++v) {
            auto vault = std::make_unique<FakeKeyVault>(cloud, QStringLiteral("kv-bench-%1").arg(v));
            for (int i = 0; i < secrets; ++i)
                vault->setSecret(names[i], QStringLiteral("value-%1").arg(i % (v + 1)));
            vault->setPageSize(pageSize);
            vault->setLatency(latency);
            references.append({vault->name(), vault->vaultUri()});
            infos.push_back({vault->name(), vault->vaultUri(), QStringLiteral("westeurope"), QStringLiteral("rg"),
                             QStringLiteral("s1"), QStringLiteral("Bench subscription"), FakeKeyVault::tenantId,
                             QString()});
            made->push_back(std::move(vault));
        }
        vaults = made.get();
        return made;
    });

    BenchClient client(served);
    Ticker ticker(tick);
    QElapsedTimer timer;
    timer.start();
    ticker.start();
    const auto report = CorvaneTest::wait(client.service.getValueDriftAsync(references, true), 120000);
    ticker.stop();
    const qint64 elapsed = timer.elapsed();

    const int pages = (secrets + pageSize - 1) / pageSize;
    const double floor = (pages + double(secrets) / lanes) * double(latency.count());
    std::printf("compared %d vaults x %d secrets by value in %lld ms; floor %.0f ms; ratio %.3f (goal <= 1.10); "
                "longest pause of the UI thread %.2f ms\n",
                vaultCount, int(report.rows().size()), static_cast<long long>(elapsed), floor,
                double(elapsed) / floor, ticker.longestPauseMs());

    // Each vault's exchanges, the vaults side by side: the sign-in challenge and
    // the listing pages one after another, then 4 lanes of reads.
    QList<RequestPlan> plans;
    for (const auto &reference : references) {
        QList<RequestPlan::Request> listing{{"/secrets?api-version=7.5", false}, {"/secrets?api-version=7.5"}};
        for (int page = 1; page < pages; ++page)
            listing.append({"/secrets?api-version=7.5&$skiptoken=" + QByteArray::number(page * pageSize)});
        plans.append(RequestPlan::reads(reference.name, listing, names, lanes));
    }
    const qint64 plain = PlainPeer(served, plans).time(Corvane::Core::Http::HttpClient(&client.network));
    const qint64 sockets = SocketPeer(served, plans).time();
    printPeers(floor, elapsed, plain, sockets);

    served.onCloudThread([&] {
        for (const auto &vault : *vaults)
            std::printf("peak reads in flight at %s: %d\n", qPrintable(vault->name()),
                        served.cloud().peakInFlight(vault->name()));
        std::printf("peak requests in flight in all: %d\n", served.cloud().peakInFlight());
        for (const auto &vault : *vaults)
            vault->setLatency(0ms);
    });

    // The UI thread: two of the vaults, answering at once, compared by the tab.
    constexpr int rounds = 5;
    std::printf("the compare tab, 2 vaults x %d secrets by value, no latency, a %lld ms timer ticking beside it:\n",
                secrets, static_cast<long long>(tick.count()));
    int rows = 0;
    std::vector<Pause> pauses = uiPauses(served, client, {infos[0], infos[1]}, rounds, rows);
    const double idle = idlePause(300ms);
    std::sort(pauses.begin(), pauses.end(), [](const Pause &a, const Pause &b) { return a.longest < b.longest; });
    const double running = std::max_element(pauses.begin(), pauses.end(), [](const Pause &a, const Pause &b) {
                               return a.running < b.running;
                           })->running;
    std::printf("longest pause of the UI thread: median of %d rounds %.2f ms, worst %.2f ms (goal < %lld ms); "
                "running at most %.2f ms of a pause; an idle event loop's longest pause here %.2f ms\n",
                rounds, pauses[pauses.size() / 2].longest, pauses.back().longest,
                static_cast<long long>(tick.count()), running, idle);
    return report.rows().size() == secrets && sockets > 0 && rows == secrets ? 0 : 1;
}
