#include "App.h"

#include <CorvaneKeyVault/Services/KeyVaultServices.h>
#include <CorvaneKeyVault/ViewModels/MainViewModel.h>
#include <CorvaneKeyVault/Views/KeyVaultWindows.h>

#include <Corvane.Assistant/AssistantSecrets.h>
#include <Corvane.Assistant/AssistantService.h>
#include <Corvane.Assistant/AssistantSettingsStore.h>
#include <Corvane.Core/Apps/WebAppService.h>
#include <Corvane.Core/Async/Spawn.h>
#include <Corvane.Core/Clipboard/ClipboardWriter.h>
#include <Corvane.Core/CorvanePaths.h>
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/Error.h>
#include <Corvane.Core/Http/HttpClient.h>
#include <Corvane.Core/Identity/BrowserCredentialFactory.h>
#include <Corvane.Core/Identity/OsSecretStore.h>
#include <Corvane.Core/Identity/SignInService.h>
#include <Corvane.Core/PrivateFolder.h>
#include <Corvane.Desktop/Diagnostics/CrashHandler.h>
#include <Corvane.Desktop/Diagnostics/CrashReport.h>
#include <Corvane.Desktop/Diagnostics/DiagnosticsSwitch.h>
#include <Corvane.Desktop/Dialogs/DialogService.h>
#include <Corvane.Desktop/Settings/SettingsStore.h>
#include <Corvane.Desktop/Themes/Theme.h>
#include <Corvane.Desktop/Themes/ThemeSwitcher.h>
#include <Corvane.Desktop/ViewModels/AccountViewModel.h>
#include <Corvane.Desktop/ViewModels/CrashViewModel.h>
#include <Corvane.Desktop/Views/OwnedWindow.h>
#include <Corvane.Desktop/Views/PlainToolTips.h>
#include <Corvane.Vault/VaultService.h>

#include <QDateTime>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QScreen>

#include <cstdio>

namespace CorvaneKeyVault {

using namespace Corvane;
using Desktop::Diagnostics::CrashHandler;

App::App(QObject *parent)
    : App(ViewModels::RestartWaits{}, parent)
{
}

App::App(ViewModels::RestartWaits restartWaits, QObject *parent)
    : QObject(parent)
    , m_restartWaits(restartWaits)
{
    m_engine.addImportPath(QStringLiteral("qrc:/"));
}

App::~App()
{
    // The window reads the main view model until it goes.
    if (m_window) {
        disconnect(m_window, nullptr, this, nullptr);
        delete m_window;
    }
    // Closed windows delete themselves later; the engine they were made in must
    // outlive them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool App::start()
{
    if (m_started || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    m_started = true;
    const QString data = Core::CorvanePaths::appDataFolder();
    // Before anything is read or written there: the folders and files an earlier
    // version left readable to others become the user's alone.
    Core::PrivateFolder::tighten(data);
    Desktop::Views::PlainToolTips::apply(&m_engine);
    // A folder that another user owns, or may still write to, is not used at all:
    // its settings could be anyone's, and nothing of this run, not even the report
    // of why it stopped, goes there.
    try {
        Core::PrivateFolder::requireOwn(data);
    } catch (...) {
        reportStartFailure(std::current_exception(), false);
        return false;
    }
    // Attached before anything is read, so that a settings file that exists but
    // cannot be read is shown in the crash window instead of ending the start
    // without a word. The handler asks for the main window at each use; it may
    // outlive this object.
    const QPointer<App> self(this);
    CrashHandler::attach(displayName, [self]() -> QWindow * { return self ? self->m_window.data() : nullptr; });
    try {
        compose();
    } catch (...) {
        reportStartFailure(std::current_exception());
        return false;
    }
    return true;
}

void App::compose()
{
    const QString folder = Core::CorvanePaths::appDataFolder() + u'/';
    m_settings = std::make_unique<Desktop::Settings::SettingsStore>(folder + QStringLiteral("desktop.json"));
    Desktop::Themes::ThemeSwitcher::follow(Desktop::Themes::Theme::instance(), *m_settings);
    Desktop::Diagnostics::DiagnosticsSwitch::follow(*m_settings);

    // Azure's public cloud, or the loopback test cloud that CORVANE_TEST_CLOUD
    // names (anything else there stops the start).
    const Core::AzureEndpoints endpoints = Core::AzureEndpoints::fromEnvironment();
    Core::Http::HttpClient::configure(m_network);
    const Core::Http::HttpClient http(&m_network);

    // A browser opens only when the user signs in, never by itself.
    auto browser = std::make_shared<Core::Identity::BrowserCredentialFactory>(
        http, endpoints, [](const QUrl &address) { QDesktopServices::openUrl(address); });
    auto signIn = std::make_shared<Core::Identity::SignInService>(folder + QStringLiteral("account.json"), false,
                                                                   endpoints.resourceManagerScope, std::move(browser));
    m_account = std::make_unique<Desktop::ViewModels::AccountViewModel>(std::move(signIn), *m_settings);

    QNetworkAccessManager *network = &m_network;
    const auto vaultFactory = [http, endpoints](Services::KeyVaultServices::Credential credential) {
        return std::shared_ptr<Vault::IVaultService>(
            std::make_shared<Vault::VaultService>(std::move(credential), http, endpoints));
    };
    const auto webAppFactory = [network, endpoints](Services::KeyVaultServices::Credential credential) {
        return std::shared_ptr<Core::Apps::IWebAppService>(
            std::make_shared<Core::Apps::WebAppService>(std::move(credential), network, endpoints));
    };

    // Every confirmation and secondary window asks for the main window when it
    // opens, so each is owned by it.
    const QPointer<App> self(this);
    const auto mainWindow = [self]() -> QQuickWindow * { return self ? self->m_window.data() : nullptr; };
    auto dialogs = std::make_shared<Desktop::Dialogs::DialogService>(mainWindow);
    auto windows = std::make_shared<Views::KeyVaultWindows>(mainWindow, &m_engine);

    m_secretStore = std::make_unique<Core::Identity::OsSecretStore>();
    auto assistant = std::make_shared<Assistant::AssistantService>(
        Assistant::AssistantSettingsStore(folder + QStringLiteral("assistant.json")),
        Assistant::AssistantSecrets(*m_secretStore));

    m_services = std::make_shared<Services::KeyVaultServices>(
        Services::KeyVaultServices::Members{.vaultFactory = vaultFactory,
                                            .webAppFactory = webAppFactory,
                                            .account = m_account.get(),
                                            .assistant = std::move(assistant),
                                            .settings = m_settings.get(),
                                            .dialogs = std::move(dialogs),
                                            .clipboard = &Core::Clipboard::ClipboardWriter::setText,
                                            .windows = std::move(windows)});
    m_main = std::make_unique<ViewModels::MainViewModel>(m_services, m_restartWaits);
    QQmlEngine::setObjectOwnership(m_main.get(), QQmlEngine::CppOwnership);

    m_window = createMainWindow();
    centreOnScreen(m_window);
    // Closed by its close button or "Exit" (minimising keeps it visible): the
    // windows it owns close with it, and the run ends.
    connect(m_window, &QWindow::visibleChanged, this, [self](bool visible) {
        if (!self || visible)
            return;
        for (QWindow *window : QGuiApplication::topLevelWindows())
            if (window->transientParent() == self->m_window && window->isVisible())
                window->close();
        Q_EMIT self->finished(0);
    });
    m_window->show();

    // After the window's first frames: the account starts signed out, and the
    // refresh signs it in when it finds the user remembered.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                Core::Async::spawn(self->m_main->startAsync(), QStringLiteral("Refreshing the account"));
        },
        Qt::QueuedConnection);
}

QQuickWindow *App::createMainWindow()
{
    QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/CorvaneKeyVault/Views/MainWindow.qml")));
    // Qt 6.4 crashes when asked to create from a component that failed to load.
    if (!component.isReady())
        throw Core::InvalidOperationException(
            QStringLiteral("The main window cannot be made: %1").arg(component.errorString()));
    std::unique_ptr<QObject> object(
        component.createWithInitialProperties({{QStringLiteral("vm"), QVariant::fromValue(m_main.get())}}));
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    if (!window)
        throw Core::InvalidOperationException(
            QStringLiteral("The main window cannot be made: %1").arg(component.errorString()));
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    object.release();
    return window;
}

void App::centreOnScreen(QWindow *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // A screen smaller than the window gets its top left corner.
    window->setPosition(area.x() + qMax(0, (area.width() - window->width()) / 2),
                        area.y() + qMax(0, (area.height() - window->height()) / 2));
}

void App::reportStartFailure(const std::exception_ptr &error, bool keepReport)
{
    const QString what = Core::Diagnostics::DiagnosticLog::describe(error);
    std::fprintf(stderr, "%s could not start: %s\n", qPrintable(displayName), qPrintable(what));
    // The report stays in the logs folder; it is shown now, so the next start
    // does not show it again.
    const QString report = keepReport ? CrashHandler::saveStartFailure(displayName, error)
                                      : Desktop::Diagnostics::CrashReport::build(displayName, what,
                                                                                 QDateTime::currentDateTime(),
                                                                                 Desktop::Diagnostics::CrashReport::Where::StartUp);
    QPointer<QQuickWindow> window;
    try {
        auto viewModel = std::make_unique<Desktop::ViewModels::CrashViewModel>(
            displayName, report, Desktop::ViewModels::CrashViewModel::Moment::Start);
        QQmlEngine::setObjectOwnership(viewModel.get(), QQmlEngine::CppOwnership);
        window = Desktop::Views::OwnedWindow::create(&m_engine, QStringLiteral("Views/CrashWindow.qml"),
                                                     {{QStringLiteral("vm"), QVariant::fromValue(viewModel.get())}});
        viewModel.release()->setParent(window);
    } catch (...) {
        Core::Diagnostics::DiagnosticLog::error(QStringLiteral("Crash"), QStringLiteral("Showing the crash window"),
                                                std::current_exception());
    }
    const QPointer<App> self(this);
    if (!window) {
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    Q_EMIT self->finished(1);
            },
            Qt::QueuedConnection);
        return;
    }
    connect(window, &QWindow::visibleChanged, this, [self, window](bool visible) {
        if (visible)
            return;
        window->deleteLater();
        if (self)
            Q_EMIT self->finished(1);
    });
    centreOnScreen(window);
    window->show();
    window->requestActivate();
}

} // namespace CorvaneKeyVault
