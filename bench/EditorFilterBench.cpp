// How the vault editor copes with a large vault: open one of 5,000 secrets from
// the test cloud, then type a five-letter filter one key at a time. The opening
// is set against the plain listing of the same vault through the vault service
// (the floor: the editor cannot open sooner than its secrets are listed); each
// keystroke (the filter and the list model's update) against a frame of a 120 Hz
// screen, 8 ms, so that typing never drops a frame.
#include "BenchHub.h"

#include <CorvaneKeyVault/ViewModels/VaultEditorViewModel.h>
#include <fakes/FakeKeyVault.h>
#include <support/Wait.h>

#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>

using namespace Corvane::Fakes;
using CorvaneKeyVault::ViewModels::VaultEditorViewModel;

namespace {

double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    constexpr int secrets = 5000;
    constexpr double frameBudget = 8.0;
    const QStringList words{"database", "storage", "api", "service", "queue", "cache", "search", "identity",
                            "payments", "mail", "report", "audit", "gateway", "ledger", "billing", "profile"};
    const QStringList stages{"dev", "test", "prod", "staging", "qa"};

    // The vault answers from a thread of its own, as a real one answers from
    // elsewhere: what is timed here is the client.
    Corvane::Vault::VaultInfo info;
    CloudThread served([&](FakeCloud &cloud) {
        auto vault = std::make_shared<FakeKeyVault>(cloud, QStringLiteral("kv-bench"));
        for (int i = 0; i < secrets; ++i)
            vault->setSecret(
                QStringLiteral("%1-%2-secret-%3").arg(words[i % words.size()], stages[i % stages.size()]).arg(i),
                QStringLiteral("value-%1").arg(i));
        info = {QStringLiteral("kv-bench"), vault->vaultUri(), QStringLiteral("westeurope"), QStringLiteral("rg"),
                QStringLiteral("s1"), QStringLiteral("Bench subscription"), FakeKeyVault::tenantId, QString()};
        return vault;
    });
    BenchClient client(served);

    // The application's hub, its vault services reaching the served vault.
    CorvaneTest::KeyVaultTestHub hub;
    const auto services = benchServices(hub, served, client);

    // The floor, measured before and after so that a warm-up favours neither.
    const auto listOnce = [&] {
        QElapsedTimer timer;
        timer.start();
        const auto service = CorvaneTest::wait(services->getVaultServiceAsync());
        const auto listed = CorvaneTest::wait(service->getSecretsAsync(info.vaultUri, false), 600000);
        if (listed.size() != size_t(secrets))
            std::fprintf(stderr, "listed %d secrets, not %d\n", int(listed.size()), secrets);
        return milliseconds(timer);
    };
    const double floorBefore = listOnce();
    const auto editor = VaultEditorViewModel::create(info, services, [info] { return std::vector{info}; });
    QElapsedTimer opening;
    opening.start();
    CorvaneTest::wait(editor->loadAsync(), 600000);
    const double open = milliseconds(opening);
    const double floorAfter = listOnce();
    const double floor = std::min(floorBefore, floorAfter);
    std::printf("opened %d secrets in %.1f ms; plain listing %.1f ms (%.1f, %.1f); ratio %.3f\n",
                editor->secrets()->count(), open, floor, floorBefore, floorAfter, open / floor);

    const QString typed = QStringLiteral("datab");
    double worst = 0;
    double total = 0;
    for (qsizetype i = 1; i <= typed.size(); ++i) {
        QElapsedTimer key;
        key.start();
        editor->setFilter(typed.left(i));
        const double spent = milliseconds(key);
        worst = std::max(worst, spent);
        total += spent;
        std::printf("  \"%s\": %d rows shown, %.3f ms (%.3f of the frame)\n", qPrintable(typed.left(i)),
                    editor->secrets()->count(), spent, spent / frameBudget);
    }
    std::printf("keystroke: mean %.3f ms, worst %.3f ms; worst / %.0f ms budget %.3f (goal < 1)\n",
                total / double(typed.size()), worst, frameBudget, worst / frameBudget);
    return 0;
}
