// corvane-keyvault: the desktop application. Sets up the process (style, font,
// icon, Qt's own log), lets App build everything, and runs until the main window
// closes. There are no command-line options.

#include "App/App.h"

#include <Corvane.Desktop/Diagnostics/ProcessPrivacy.h>
#include <Corvane.Desktop/Diagnostics/ScrubbedQtMessages.h>

#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QLoggingCategory>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

#ifdef CORVANE_STATIC_QML_PLUGINS
Q_IMPORT_QML_PLUGIN(Corvane_DesktopPlugin)
Q_IMPORT_QML_PLUGIN(CorvaneKeyVaultPlugin)
#endif

int main(int argc, char **argv)
{
    // Before anything is read or signed in: no core file and no other process
    // of this user sees a token or a value in this process's memory.
    Corvane::Desktop::Diagnostics::ProcessPrivacy::apply();
    // Before Qt says anything: its messages leave the process scrubbed of secrets.
    Corvane::Desktop::Diagnostics::ScrubbedQtMessages::install();
    QQuickStyle::setStyle(QStringLiteral("Universal"));
    // Qt's own messages from warnings up, in every category (QT_LOGGING_RULES
    // still overrides this).
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));

    QGuiApplication application(argc, argv);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
    QGuiApplication::setWindowIcon(QIcon(CorvaneKeyVault::App::iconResource));
    // Matches the installed desktop entry, so the desktop shows its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("corvane-keyvault"));
    // The main window's closing ends the run, whatever other window is still open.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    CorvaneKeyVault::App app;
    QObject::connect(&app, &CorvaneKeyVault::App::finished, &application, [](int exitCode) {
        QCoreApplication::exit(exitCode);
    });
    // A failed start shows why in the crash window; its closing ends the run.
    app.start();
    return QGuiApplication::exec();
}
