#include "support/KeyVaultDesktop.h"

#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Desktop/Diagnostics/CrashHandler.h>
#include <Corvane.Desktop/Dialogs/AboutWindow.h>
#include <Corvane.Desktop/Diagnostics/ScreenErrors.h>
#include <Corvane.Desktop/Settings/SettingsStore.h>
#include <Corvane.Desktop/ViewModels/CrashViewModel.h>
#include <CorvaneKeyVault/App/App.h>
#include <CorvaneKeyVault/Services/KeyVaultServices.h>
#include <CorvaneKeyVault/ViewModels/MainViewModel.h>
#include <support/Files.h>
#include <support/KeyVaultTestHub.h>
#include <support/Screenshots.h>
#include <support/ScrollBars.h>
#include <support/SignedInMain.h>

#include <QDesktopServices>
#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QQuickItem>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <optional>

#include <unistd.h>

using CorvaneKeyVault::App;
using Corvane::Desktop::Diagnostics::CrashHandler;
using Corvane::Desktop::Settings::DesktopSettings;
using Corvane::Desktop::ViewModels::CrashViewModel;

namespace {

QQuickWindow *visibleWindow(const char *name)
{
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && window->objectName() == QLatin1String(name))
            return qobject_cast<QQuickWindow *>(window);
    return nullptr;
}

} // namespace

// The whole application composed in this process, as main() composes it, over
// the loopback test cloud, with the stand-in `az` on PATH and a data folder of
// its own for each test.
class StartUpTest : public QObject
{
    Q_OBJECT

    std::optional<QTemporaryDir> m_data;
    std::optional<CorvaneTest::KeyVaultTestHub> m_cloud;
    QList<QUrl> m_browsed;

    QString settingsFile() const { return m_data->filePath(QStringLiteral("Corvane/desktop.json")); }

    void writeSettings(const DesktopSettings &settings)
    {
        Corvane::Desktop::Settings::SettingsStore(settingsFile()).save(settings);
    }

public Q_SLOTS:
    void browse(const QUrl &url) { m_browsed.append(url); }

private Q_SLOTS:
    void initTestCase()
    {
        const QByteArray fakes = QByteArrayLiteral(CORVANE_TEST_SOURCE_DIR "/fakes/az");
        qputenv("PATH", fakes + ':' + qgetenv("PATH"));
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "browse");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "browse");
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    void init()
    {
        m_data.emplace();
        qputenv("XDG_DATA_HOME", m_data->path().toUtf8());
        m_cloud.emplace();
        m_cloud->addVault(QStringLiteral("kv-start-dev")).setSecret(QStringLiteral("Api--Key"), QStringLiteral("dev"));
        m_cloud->addVault(QStringLiteral("kv-start-prod")).setSecret(QStringLiteral("Api--Key"), QStringLiteral("prod"));
        qputenv(Corvane::Core::AzureEndpoints::testCloudVariable, m_cloud->azure.cloud.url().toString().toUtf8());
        m_browsed.clear();
    }

    void cleanup()
    {
        // The crash handler stays attached for the process: errors go back to the log.
        Corvane::Desktop::Diagnostics::ScreenErrors::setHandler({});
        m_cloud.reset();
        m_data.reset();
    }

    // Nobody remembered: the window shows the sign-in panel, the settings are
    // the defaults, and no browser opens by itself.
    void signedOutStartOpensNoBrowser()
    {
        App app;
        QVERIFY(app.start());
        QQuickWindow *window = app.mainWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->title(), QStringLiteral("Corvane Key Vault"));
        QCOMPARE(window->size(), QSize(1280, 780));
        QCOMPARE(window->minimumSize(), QSize(720, 420));
        // main() gives every window the application's icon, which renders.
        const QPixmap icon = QIcon(App::iconResource).pixmap(128, 128);
        QVERIFY(!icon.isNull());
        QVERIFY(icon.save(CorvaneTest::screenshotFolder() + QStringLiteral("/app-icon.png")));
        const QRect screen = window->screen()->availableGeometry();
        QCOMPARE(window->position(), QPoint(screen.x() + qMax(0, (screen.width() - 1280) / 2),
                                            screen.y() + qMax(0, (screen.height() - 780) / 2)));

        auto *account = app.mainViewModel()->account();
        QVERIFY(CorvaneTest::namedItem(window, "SignInPanel")->isVisible());
        CorvaneTest::pump(300);
        QVERIFY(!account->isSignedIn());
        QVERIFY(!account->hasError());
        QVERIFY(CorvaneTest::namedItem(window, "SignInPanel")->isVisible());
        QCOMPARE(app.mainViewModel()->services()->settings().current(), DesktopSettings());
        QVERIFY(m_browsed.isEmpty());
    }

    // A remembered Azure CLI sign-in lists the vaults with no user action.
    void rememberedCliSignInListsTheVaults()
    {
        writeSettings({.useAzureCli = true});
        App app;
        QVERIFY(app.start());
        auto *main = app.mainViewModel();
        QTRY_VERIFY_WITH_TIMEOUT(main->account()->isSignedIn(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(main->vaults()->vaults()->count(), 2, 20000);
        CorvaneTest::settle(*main);
        QVERIFY(CorvaneTest::namedItem(app.mainWindow(), "Tabs")->isVisible());
        QVERIFY(!CorvaneTest::namedItem(app.mainWindow(), "SignInPanel")->isVisible());
        QVERIFY(m_browsed.isEmpty());
    }

    // CORVANE_DIAGNOSTICS (set to "yes" for this whole process) keeps the log on
    // although the settings say off.
    void diagnosticsVariableKeepsTheLogOn()
    {
        writeSettings({.diagnostics = false});
        App app;
        QVERIFY(app.start());
        QVERIFY(Corvane::Core::Diagnostics::DiagnosticLog::isOn());
        QVERIFY(Corvane::Core::Diagnostics::DiagnosticLog::path());
    }

    void closingTheMainWindowEndsTheRun()
    {
        App app;
        QSignalSpy finished(&app, &App::finished);
        QVERIFY(app.start());
        QVERIFY(QTest::qWaitForWindowExposed(app.mainWindow()));
        // A window it owns closes with it.
        QPointer<QQuickWindow> about = Corvane::Desktop::Dialogs::AboutWindow::show(
            app.mainWindow(), QStringLiteral("Corvane Key Vault"), QStringLiteral("A note."));
        QVERIFY(about->isVisible());
        app.mainWindow()->close();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), 0);
        QTRY_VERIFY(!about);
    }

    // Files and folders an earlier version left readable to other users are the
    // user's alone once the application has started; nothing gains a permission,
    // and nothing a link in the folder points at changes.
    void startMakesAnEarlierRunsFilesPrivate()
    {
        const QString data = m_data->filePath(QStringLiteral("Corvane"));
        const QTemporaryDir elsewhere;
        const QString outside = elsewhere.filePath(QStringLiteral("someone-elses.txt"));
        CorvaneTest::writeFile(outside, "keep me");
        CorvaneTest::setMode(outside, 0644);
        writeSettings({});
        QVERIFY(QDir().mkpath(data + QStringLiteral("/logs")));
        CorvaneTest::writeFile(data + QStringLiteral("/assistant-dock.txt"), "420");
        CorvaneTest::writeFile(data + QStringLiteral("/logs/crash-corvane-1.log"), "an old report");
        CorvaneTest::writeFile(data + QStringLiteral("/secrets.bin"), "");
        QVERIFY(QFile::link(outside, data + QStringLiteral("/notes.txt")));
        const QList<std::pair<QString, int>> before{
            {data, 0755},
            {data + QStringLiteral("/logs"), 0777},
            {settingsFile(), 0644},
            {data + QStringLiteral("/assistant-dock.txt"), 0666},
            {data + QStringLiteral("/logs/crash-corvane-1.log"), 0644},
            {data + QStringLiteral("/secrets.bin"), 0400},
        };
        for (const auto &[path, mode] : before)
            CorvaneTest::setMode(path, mode);

        App app;
        QVERIFY(app.start());

        QCOMPARE(CorvaneTest::modeOf(data), 0700);
        QCOMPARE(CorvaneTest::modeOf(data + QStringLiteral("/logs")), 0700);
        QCOMPARE(CorvaneTest::modeOf(settingsFile()), 0600);
        QCOMPARE(CorvaneTest::modeOf(data + QStringLiteral("/assistant-dock.txt")), 0600);
        QCOMPARE(CorvaneTest::modeOf(data + QStringLiteral("/logs/crash-corvane-1.log")), 0600);
        QCOMPARE(CorvaneTest::modeOf(data + QStringLiteral("/secrets.bin")), 0400);
        QVERIFY(CorvaneTest::isLink(data + QStringLiteral("/notes.txt")));
        QCOMPARE(CorvaneTest::modeOf(outside), 0644);
        QCOMPARE(CorvaneTest::contentOf(outside), QByteArray("keep me"));
    }

    // What stops the start is shown in the crash window; closing it ends the run.
    // A settings file that exists but cannot be read (reading the process's own
    // memory file at offset 0 fails, even for root), a data folder that another
    // user owns (its settings are not read, nor anything written there), and a
    // test cloud that is not on this machine.
    void aFailedStartReachesTheCrashWindow_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("said");
        QTest::newRow("unreadable settings") << "settings" << "could not be read";
        QTest::newRow("another user's data folder") << "owner" << "belongs to another user";
        QTest::newRow("test cloud elsewhere") << "cloud" << "CORVANE_TEST_CLOUD";
    }

    void aFailedStartReachesTheCrashWindow()
    {
        QFETCH(QString, cause);
        QFETCH(QString, said);
        if (cause == QLatin1String("settings")) {
            QVERIFY(QDir().mkpath(m_data->filePath(QStringLiteral("Corvane"))));
            QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), settingsFile()));
        } else if (cause == QLatin1String("owner")) {
            // The tests run as root, who may read anything: only the owner tells.
            writeSettings({});
            QCOMPARE(::chown(QFile::encodeName(m_data->filePath(QStringLiteral("Corvane"))).constData(), 65534, 65534),
                     0);
        } else {
            qputenv(Corvane::Core::AzureEndpoints::testCloudVariable, "http://example.com:8080");
        }

        App app;
        QSignalSpy finished(&app, &App::finished);
        QVERIFY(!app.start());
        QVERIFY(!app.mainWindow());
        QTRY_VERIFY(visibleWindow("CrashWindow"));
        QQuickWindow *crash = visibleWindow("CrashWindow");
        auto *report = crash->property("vm").value<CrashViewModel *>();
        QVERIFY(report);
        QVERIFY2(report->report().contains(said), qPrintable(report->report()));
        QCOMPARE(report->heading(), QStringLiteral("Corvane Key Vault could not start"));
        // The report says where it stopped, as the heading does.
        QVERIFY2(report->report().contains(QStringLiteral("\nWhere: start-up; the app could not start\n")),
                 qPrintable(report->report()));
        QVERIFY(report->note().startsWith(QStringLiteral("Here is what stopped it. Closing this window closes the app.")));
        // Shown now, so the next start does not show it again.
        QVERIFY(!QFile::exists(CrashHandler::lastCrashFile()));
        if (cause == QLatin1String("owner")) {
            QVERIFY2(report->report().contains(m_data->filePath(QStringLiteral("Corvane"))), qPrintable(report->report()));
            // Nothing of this run is left in a folder someone else controls.
            QCOMPARE(QDir(m_data->filePath(QStringLiteral("Corvane"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                     QStringList{QStringLiteral("desktop.json")});
        }
        // The line that says why is longer than the details box: its scroll bar says so.
        QQuickItem *details = CorvaneTest::namedItem(crash, "detailsView");
        QTRY_VERIFY(CorvaneTest::scrollBarShows(CorvaneTest::scrollBar(details, Qt::Horizontal)));
        if (cause == QLatin1String("settings"))
            CORVANE_VERIFY_EMPTY(CorvaneTest::saveScreenshots(crash, QStringLiteral("start-up-failed")));

        crash->close();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), 1);
    }
};

CORVANE_DESKTOP_TEST_MAIN_LOGGED(StartUpTest)

#include "StartUpTest.moc"
