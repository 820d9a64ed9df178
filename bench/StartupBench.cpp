// How quickly corvane-keyvault starts and how much memory it holds, each set
// against the smallest Qt Quick window of our own started the same way
// (corvane-minimal-window), measured in one run on the display of $DISPLAY
// (Xvfb):
//   1. cold start: from the process's launch until its window is mapped on the
//      display (goal: within 1.3 times the minimal window's);
//   2. start to the vault list loaded, signed in through a remembered az login,
//      against the minimal window's cold start plus the test cloud's own listing
//      time (Resource Graph and each vault's secrets, read directly);
//   3. resident memory after opening a vault of 5,000 secrets and revealing 100
//      values, against the minimal window's (goal: no more than 40 MB above it).
// The measured runs of 2 and 3 are this program again, in a process of its own
// each ("--list", "--memory"). The listing run serves the test cloud from a
// thread of its own; the memory run uses a cloud served by this parent, so that
// the 5,000 fake secrets and the cloud's answers are not counted as the app's.
#include "BenchCloud.h"

#include <Corvane.Desktop/Settings/SettingsStore.h>
#include <CorvaneKeyVault/App/App.h>
#include <CorvaneKeyVault/Services/KeyVaultServices.h>
#include <CorvaneKeyVault/ViewModels/MainViewModel.h>
#include <CorvaneKeyVault/ViewModels/SecretRowViewModel.h>
#include <CorvaneKeyVault/ViewModels/VaultEditorViewModel.h>
#include <CorvaneKeyVault/ViewModels/VaultItemViewModel.h>
#include <fakes/FakeKeyVault.h>
#include <fakes/FakeResourceGraph.h>

#include "ResidentMemory.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#ifdef CORVANE_STATIC_QML_PLUGINS
Q_IMPORT_QML_PLUGIN(Corvane_DesktopPlugin)
Q_IMPORT_QML_PLUGIN(CorvaneKeyVaultPlugin)
#endif

using namespace Corvane::Fakes;
using CorvaneKeyVault::ViewModels::MainViewModel;
using CorvaneKeyVault::ViewModels::SecretRowViewModel;
using CorvaneKeyVault::ViewModels::VaultItemViewModel;

namespace {

constexpr int runs = 5;

// The monotonic clock, the same in every process of the machine.
qint64 nowNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A home of its own for each run, so no run finds what another left.
QProcessEnvironment freshEnvironment(const QTemporaryDir &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.remove(QStringLiteral("CORVANE_DIAGNOSTICS"));
    environment.insert(QStringLiteral("PATH"),
                       QStringLiteral(CORVANE_TEST_SOURCE_DIR "/fakes/az:") + environment.value(QStringLiteral("PATH")));
    return environment;
}

// Milliseconds from the launch of the program until a top-level window is
// mapped on the display; the program is ended then. Negative when it never was.
double timeToMap(const QString &program, const QStringList &arguments = {})
{
    xcb_connection_t *display = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(display)) {
        std::fprintf(stderr, "no X display\n");
        return -1;
    }
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(display)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(display, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(display);

    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(freshEnvironment(home));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 launched = nowNanoseconds();
    process.start(program, arguments);
    double mapped = -1;
    const qint64 deadline = launched + 60LL * 1000000000;
    while (mapped < 0 && nowNanoseconds() < deadline) {
        if (xcb_generic_event_t *event = xcb_poll_for_event(display)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY)
                mapped = double(nowNanoseconds() - launched) / 1e6;
            free(event);
        } else {
            QThread::usleep(200);
        }
    }
    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
    process.waitForFinished(10000);
    xcb_disconnect(display);
    return mapped;
}

// One line of numbers printed by a measured run of this program; empty when it failed.
QList<double> measuredRun(const QStringList &arguments)
{
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(freshEnvironment(home));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    if (!process.waitForFinished(300000) || process.exitCode() != 0)
        return {};
    QList<double> numbers;
    for (const QByteArray &word : process.readAllStandardOutput().trimmed().split(' '))
        numbers.append(word.toDouble());
    return numbers;
}

// The test cloud of a measured run, on a thread of its own: Resource Graph lists
// the vaults, each on an origin of its own.
struct ServedVaults
{
    struct Vault
    {
        QString name;
        int secrets;
    };

    explicit ServedVaults(const std::vector<Vault> &vaults)
        : served([&](FakeCloud &cloud) {
            struct Held
            {
                std::unique_ptr<FakeResourceGraph> graph;
                std::vector<std::unique_ptr<FakeKeyVault>> vaults;
            };
            auto held = std::make_shared<Held>();
            held->graph = std::make_unique<FakeResourceGraph>(cloud);
            for (const auto &wanted : vaults) {
                auto &vault = *held->vaults.emplace_back(std::make_unique<FakeKeyVault>(cloud, wanted.name));
                for (int i = 0; i < wanted.secrets; ++i)
                    vault.setSecret(QStringLiteral("service-%1--setting-%2").arg(i % 40).arg(i),
                                    QStringLiteral("value-%1-of-%2").arg(i).arg(wanted.name));
                held->graph->addRow(
                    {{"id", "/subscriptions/s1/resourceGroups/rg/providers/Microsoft.KeyVault/vaults/" + wanted.name.toStdString()},
                     {"name", wanted.name.toStdString()},
                     {"type", "microsoft.keyvault/vaults"},
                     {"location", "westeurope"},
                     {"resourceGroup", "rg"},
                     {"subscriptionId", "s1"},
                     {"subscriptionName", "Bench subscription"},
                     {"tenantId", FakeKeyVault::tenantId.toStdString()},
                     {"vaultUri", vault.vaultUri().toString().toStdString()}});
            }
            return held;
        })
    {}

    QString origin() { return served.cloud().url().toString(); }

    CloudThread served;
};

// This process's app signs in through the remembered az login (the stand-in az
// on PATH) against the test cloud at `origin`.
void useTestCloud(const QString &origin)
{
    qputenv(Corvane::Core::AzureEndpoints::testCloudVariable, origin.toUtf8());
    Corvane::Desktop::Settings::SettingsStore(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"))
                                              + QStringLiteral("/Corvane/desktop.json"))
        .save({.useAzureCli = true});
}

// Every vault listed and counted.
bool listed(const MainViewModel &main, int vaults)
{
    if (main.vaults()->isLoading() || main.vaults()->vaults()->count() != vaults)
        return false;
    for (const auto &item : main.vaults()->vaults()->rowsAs<VaultItemViewModel>())
        if (item->secretsText() == QStringLiteral("Counting..."))
            return false;
    return true;
}

void setUpProcess(QGuiApplication &application)
{
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    Q_UNUSED(application);
}

// "--list LAUNCHED": prints the milliseconds from LAUNCHED (the monotonic clock
// when the parent launched this process) until the vault list was loaded, the
// milliseconds the cloud set-up took in between, and the cloud's own listing
// time: Resource Graph's answer and every vault's secrets, read directly.
int listRun(QGuiApplication &application, qint64 launched)
{
    setUpProcess(application);
    const qint64 setUpStart = nowNanoseconds();
    const std::vector<ServedVaults::Vault> vaults{{"kv-bench-a", 40}, {"kv-bench-b", 40}, {"kv-bench-c", 40}};
    ServedVaults cloud(vaults);
    useTestCloud(cloud.origin());
    const qint64 setUp = nowNanoseconds() - setUpStart;

    CorvaneKeyVault::App app;
    if (!app.start())
        return 1;
    if (!QTest::qWaitFor([&] { return listed(*app.mainViewModel(), int(vaults.size())); }, 120000))
        return 2;
    const double loaded = double(nowNanoseconds() - launched - setUp) / 1e6;

    // The floor: the same listing and counting, straight from the vault service.
    BenchClient client(cloud.served);
    QElapsedTimer listing;
    listing.start();
    const auto infos = CorvaneTest::wait(client.service.getVaultsAsync(std::nullopt));
    std::vector<QCoro::Task<std::vector<Corvane::Vault::SecretSummary>>> reads;
    for (const auto &info : infos)
        reads.push_back(client.service.getSecretsAsync(info.vaultUri, false));
    CorvaneTest::wait(Corvane::Core::Async::whenAllAsync(std::move(reads)));
    const double floor = double(listing.nsecsElapsed()) / 1e6;
    std::printf("%.2f %.2f %.2f\n", loaded, double(setUp) / 1e6, floor);
    app.mainWindow()->close();
    return 0;
}

// "--memory ORIGIN": opens the vault of 5,000 secrets that the test cloud at
// ORIGIN serves, reveals 100 values and prints the resident memory (kB).
int memoryRun(QGuiApplication &application, const QString &origin)
{
    setUpProcess(application);
    useTestCloud(origin);
    CorvaneKeyVault::App app;
    if (!app.start())
        return 1;
    MainViewModel &main = *app.mainViewModel();
    if (!QTest::qWaitFor([&] { return listed(main, 1); }, 120000))
        return 2;
    main.vaults()->setSelected(main.vaults()->vaults()->rowsAs<VaultItemViewModel>().first().get());
    if (!QTest::qWaitFor([&] { return main.editor() && !main.editor()->isLoading()
                                      && main.editor()->secrets()->count() == 5000; }, 120000))
        return 3;
    const auto rows = main.editor()->secrets()->rowsAs<SecretRowViewModel>();
    for (int i = 0; i < 100; ++i)
        CorvaneTest::wait(rows[i]->toggleValueCommand()->executeAsync());
    if (!std::all_of(rows.begin(), rows.begin() + 100, [](const auto &row) { return row->isShown(); }))
        return 4;
    // Settled: the window drawn with what it now shows.
    QTest::qWait(500);
    std::printf("%ld\n", residentKilobytes());
    app.mainWindow()->close();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QQuickStyle::setStyle(QStringLiteral("Universal"));
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() > 2 && arguments[1] == QLatin1String("--list"))
        return listRun(application, arguments[2].toLongLong());
    if (arguments.size() > 2 && arguments[1] == QLatin1String("--memory"))
        return memoryRun(application, arguments[2]);

    const QString app = QStringLiteral(CORVANE_KEYVAULT_EXECUTABLE);
    const QString minimal = QStringLiteral(CORVANE_MINIMAL_WINDOW_EXECUTABLE);

    // 1. Cold start, the two taking turns so that neither gets the warmer machine.
    std::vector<double> appStarts, minimalStarts;
    timeToMap(minimal); // Warms the disk cache for both: what is measured is the start, not the first read of Qt.
    timeToMap(app);
    for (int i = 0; i < runs; ++i) {
        minimalStarts.push_back(timeToMap(minimal));
        appStarts.push_back(timeToMap(app));
    }
    const double appStart = median(appStarts), minimalStart = median(minimalStarts);
    std::printf("cold start to a mapped window: corvane-keyvault %.1f ms, minimal window %.1f ms; ratio %.3f (goal <= 1.3)\n",
                appStart, minimalStart, appStart / minimalStart);

    // 2. Start to the vault list loaded.
    std::vector<double> loads, floors;
    for (int i = 0; i < runs; ++i) {
        const QList<double> figures = measuredRun({QStringLiteral("--list"), QString::number(nowNanoseconds())});
        if (figures.size() != 3) {
            std::fprintf(stderr, "a --list run failed\n");
            return 1;
        }
        loads.push_back(figures[0]);
        floors.push_back(figures[2]);
    }
    const double load = median(loads), listing = median(floors);
    std::printf("start to the vault list loaded (remembered az login, 3 vaults): %.1f ms; minimal window %.1f ms + "
                "the cloud's listing %.1f ms = %.1f ms; ratio %.3f\n",
                load, minimalStart, listing, minimalStart + listing, load / (minimalStart + listing));

    // 3. Resident memory.
    std::vector<double> appMemory, minimalMemory;
    ServedVaults large({{"kv-bench-large", 5000}});
    for (int i = 0; i < 3; ++i) {
        const QList<double> app = measuredRun({QStringLiteral("--memory"), large.origin()});
        QTemporaryDir home;
        QProcess floor;
        floor.setProcessEnvironment(freshEnvironment(home));
        floor.start(minimal, {QStringLiteral("--rss")});
        floor.waitForFinished(60000);
        const double floorKb = floor.readAllStandardOutput().trimmed().toDouble();
        if (app.size() != 1 || floorKb <= 0) {
            std::fprintf(stderr, "a memory run failed\n");
            return 1;
        }
        appMemory.push_back(app[0]);
        minimalMemory.push_back(floorKb);
    }
    const double appMb = median(appMemory) / 1024, minimalMb = median(minimalMemory) / 1024;
    std::printf("resident memory, a vault of 5,000 secrets open and 100 values shown: %.1f MB; minimal window %.1f MB; "
                "%.1f MB above it (goal <= 40), ratio %.3f\n",
                appMb, minimalMb, appMb - minimalMb, appMb / minimalMb);
    return 0;
}
