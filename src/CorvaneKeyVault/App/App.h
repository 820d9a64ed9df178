#pragma once

#include <Corvane.Core/AzureEndpoints.h>
#include <CorvaneKeyVault/ViewModels/RestartWaits.h>

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>

#include <exception>
#include <memory>

namespace Corvane::Core::Identity {
class OsSecretStore;
}
namespace Corvane::Desktop::Settings {
class SettingsStore;
}
namespace Corvane::Desktop::ViewModels {
class AccountViewModel;
}
namespace CorvaneKeyVault::Services {
class KeyVaultServices;
}
namespace CorvaneKeyVault::ViewModels {
class MainViewModel;
}

namespace CorvaneKeyVault {

// The composition root: builds every long-lived object of the application once,
// in one go, on the UI thread, shows the main window (signed out at first) and
// then starts the first account refresh, which loads the vaults when it finds
// the user signed in. Nothing is torn down before the run ends; closing the main
// window ends it.
//
// The process itself (style, font, icon, Qt's log) is set up by main() before the
// application object exists; App needs a QGuiApplication.
class App : public QObject
{
    Q_OBJECT

public:
    static inline const QString displayName = QStringLiteral("Corvane Key Vault");
    // The window icon, and the icon the desktop entry installs.
    static inline const QString iconResource = QStringLiteral(":/Corvane/Desktop/Assets/corvane.svg");

    explicit App(QObject *parent = nullptr);
    // With the Apps tab's health-check waits shortened (a test's).
    explicit App(ViewModels::RestartWaits restartWaits, QObject *parent = nullptr);
    ~App() override;

    // Builds everything and shows the main window; false when the start failed
    // (then the failure is on screen in the crash window, and `finished` follows
    // its closing) or when the process has no graphical application object (then
    // nothing is built or shown). Once only.
    bool start();

    QQuickWindow *mainWindow() const { return m_window; }
    ViewModels::MainViewModel *mainViewModel() const { return m_main.get(); }
    QQmlEngine &engine() { return m_engine; }
    QNetworkAccessManager &network() { return m_network; }

Q_SIGNALS:
    // The run is over: the main window was closed (0), or the crash window of a
    // failed start was (1).
    void finished(int exitCode);

private:
    void compose();
    QQuickWindow *createMainWindow();
    // keepReport: false when the report may not be saved in the data folder.
    void reportStartFailure(const std::exception_ptr &error, bool keepReport = true);
    static void centreOnScreen(QWindow *window);

    // Declared first, destroyed last: the windows it made go before it.
    QQmlEngine m_engine;
    QNetworkAccessManager m_network;
    std::unique_ptr<Corvane::Desktop::Settings::SettingsStore> m_settings;
    std::unique_ptr<Corvane::Desktop::ViewModels::AccountViewModel> m_account;
    // The assistant's keys read from it for the whole run.
    std::unique_ptr<Corvane::Core::Identity::OsSecretStore> m_secretStore;
    std::shared_ptr<Services::KeyVaultServices> m_services;
    std::unique_ptr<ViewModels::MainViewModel> m_main;
    QPointer<QQuickWindow> m_window;
    ViewModels::RestartWaits m_restartWaits;
    bool m_started = false;
};

} // namespace CorvaneKeyVault
