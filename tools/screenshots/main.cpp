// corvane-screenshots [folder]: renders the README's pictures from the demo
// cloud, so that they can be made again after a change to a view:
//   main-window.png  the main window with kv-demo-dev open, light theme;
//   compare.png      the Compare tab, the three demo vaults compared by value,
//                    dark theme;
// both at the main window's default size, into the folder given (docs/ of the
// source tree by default). The real application is started in-process as
// main() starts it, against the demo cloud, signed in through the stand-in az,
// with the demo's rules file; it is driven through its view models. Rendering
// is as in the view tests' screenshots (software renderer, Inter), so the
// pictures do not depend on the machine. Needs a display and a secret service:
// scripts/screenshots runs it inside the test session.

#include <Corvane.Core/CorvanePaths.h>
#include <Corvane.Desktop/Settings/SettingsStore.h>
#include <Corvane.Desktop/Themes/Theme.h>
#include <CorvaneKeyVault/App/App.h>
#include <CorvaneKeyVault/ViewModels/MainViewModel.h>
#include <CorvaneKeyVault/ViewModels/VaultChoiceViewModel.h>
#include <fakes/DemoCloud.h>
#include <support/KeyVaultDesktop.h>

#include <QCursor>
#include <QDir>
#include <QImage>

#include <cstdio>

using CorvaneKeyVault::ViewModels::MainViewModel;
using CorvaneKeyVault::ViewModels::VaultChoiceViewModel;
using CorvaneKeyVault::ViewModels::VaultItemViewModel;
using Corvane::Desktop::Themes::Theme;

namespace {

constexpr int waitLimitMs = 60000;

// Waits until the condition holds; false, with a line saying what never came,
// when it does not within the limit.
bool waitFor(const std::function<bool()> &condition, const char *what)
{
    if (QTest::qWaitFor(condition, waitLimitMs))
        return true;
    std::fprintf(stderr, "corvane-screenshots: %s did not happen within %d seconds.\n", what, waitLimitMs / 1000);
    return false;
}

bool save(QQuickWindow *window, const QString &path)
{
    // Layout, polish and the last answers' bindings settle first.
    QTest::qWait(300);
    const QImage image = window->grabWindow();
    if (image.isNull() || !image.save(path)) {
        std::fprintf(stderr, "corvane-screenshots: cannot write %s.\n", qPrintable(path));
        return false;
    }
    std::printf("%s (%d x %d)\n", qPrintable(path), image.width(), image.height());
    return true;
}

int run(const QString &folder)
{
    Corvane::Fakes::DemoCloud demo;
    qputenv(Corvane::Core::AzureEndpoints::testCloudVariable, demo.cloud.url().toString().toUtf8());
    // Signed in through "az login", with the demo's rules file, in the light theme.
    Corvane::Desktop::Settings::SettingsStore(Corvane::Core::CorvanePaths::appDataFolder()
                                              + QStringLiteral("/desktop.json"))
        .save({.rulesFile = QStringLiteral(CORVANE_SOURCE_DIR "/scripts/demo/corvane.json"),
               .useAzureCli = true,
               .theme = Corvane::Desktop::Settings::ThemeChoice::Light});

    CorvaneKeyVault::App app;
    if (!app.start() || !app.mainWindow()) {
        std::fprintf(stderr, "corvane-screenshots: the application did not start.\n");
        return 1;
    }
    QQuickWindow *window = app.mainWindow();
    MainViewModel *main = app.mainViewModel();

    // Every vault listed with its count of secrets, then kv-demo-dev opened.
    const auto vaultItems = [main] { return main->vaults()->vaults()->rowsAs<VaultItemViewModel>(); };
    if (!waitFor(
            [&] {
                const auto items = vaultItems();
                return items.size() == Corvane::Fakes::DemoCloud::vaultNames.size()
                       && std::ranges::all_of(items, [](const auto &item) { return !item->secretsText().isEmpty(); });
            },
            "The vault list"))
        return 1;
    for (const auto &item : vaultItems())
        if (item->name() == QLatin1String("kv-demo-dev"))
            main->openInEditor(item->vault(), QString());
    if (!waitFor([main] { return main->editor() && !main->editor()->isLoading() && main->editor()->secrets()->count() > 0; },
                 "Opening kv-demo-dev"))
        return 1;
    if (!save(window, folder + QStringLiteral("/main-window.png")))
        return 1;

    // The three vaults compared by value, with the rules applied, in the dark theme.
    Theme::instance()->setRequestedVariant(Theme::Variant::Dark);
    main->setSelectedTab(MainViewModel::CompareTab);
    auto *compare = main->compare();
    for (const auto &choice : compare->choices()->rowsAs<VaultChoiceViewModel>())
        choice->setIsChecked(true);
    compare->setCompareValues(true);
    compare->compareCommand()->execute();
    if (!waitFor([compare] { return !compare->isBusy() && compare->columns().size() == 3 && compare->rows()->count() > 0; },
                 "The comparison"))
        return 1;
    if (!save(window, folder + QStringLiteral("/compare.png")))
        return 1;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(CORVANE_SOURCE_DIR "/docs");
    // Settings, logs and the remembered account in a throw-away home.
    CorvaneTest::TemporaryHome home;
    qputenv("PATH", QByteArrayLiteral(CORVANE_SOURCE_DIR "/tests/fakes/az:") + qgetenv("PATH"));
    const QByteArray noProxy = qgetenv("no_proxy");
    qputenv("no_proxy", "127.0.0.1,localhost" + (noProxy.isEmpty() ? QByteArray() : ',' + noProxy));
    CorvaneTest::prepareDesktopProcess();
    QGuiApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    CorvaneTest::prepareDesktopApplication();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // The pointer off the window, so that no row shows its hover colour.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        QCursor::setPos(screen->geometry().bottomRight());
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "corvane-screenshots: cannot make %s.\n", qPrintable(folder));
        return 1;
    }
    return run(folder);
}
