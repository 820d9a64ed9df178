#include "CrashHandler.h"

#include "CrashReport.h"
#include "FatalSignals.h"
#include "LogsFolder.h"
#include "ScrubbedQtMessages.h"
#include "ScreenErrors.h"
#include "../ViewModels/CrashViewModel.h"
#include "../Views/OwnedWindow.h"

#include <Corvane.Core/Async/Spawn.h>
#include <Corvane.Core/AtomicFile.h>
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/IOException.h>

#include <QCoroSignal>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>

#include <cstdio>
#include <exception>
#include <memory>

using namespace Qt::StringLiterals;
using Corvane::Core::Diagnostics::DiagnosticLog;
using Corvane::Desktop::ViewModels::CrashViewModel;

namespace Corvane::Desktop::Diagnostics {

namespace {

// Set once by attach() and read by the dying paths on any thread afterwards.
// Never destroyed: a crash during exit still finds them.
struct HandlerState
{
    QString appName;
    CrashHandler::WindowFunction mainWindow;
    QtMessageHandler previousMessages = nullptr;
    bool attached = false;
    // Read and written on the UI thread only.
    bool showing = false;
};

HandlerState &handler()
{
    static auto *state = new HandlerState;
    return *state;
}

QString folderOrDefault(const std::optional<QString> &folder)
{
    return folder && !folder->isEmpty() ? *folder : LogsFolder::path();
}

// A dying path that builds the full report: one report per process, and the
// abort that follows writes none of its own.
void saveDying(const auto &error)
{
    if (!FatalSignals::claimFullReport())
        return;
    try {
        CrashHandler::save(handler().appName, error, false);
    } catch (...) {
        // Nothing more can be done for a process that is ending anyway.
    }
    FatalSignals::fullReportWritten();
}

[[noreturn]] void onTerminate()
{
    if (const std::exception_ptr error = std::current_exception())
        saveDying(error);
    else
        saveDying(u"std::terminate: the program ended without an error to report"_s);
    std::abort();
}

void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        QString description = u"Qt fatal message: "_s + message;
        if (context.category && qstrcmp(context.category, "default") != 0)
            description += u" (category "_s + QString::fromLatin1(context.category) + u')';
        saveDying(description);
    }
    if (const QtMessageHandler previous = handler().previousMessages)
        previous(type, context, message);
    else
        std::fputs(qPrintable(qFormatLogMessage(type, context, message) + u'\n'), stderr);
}

void writeMarker(const QString &marker, const QString &reportPath)
{
    // Replaced whole, so the next start never reads half a path.
    try {
        Core::AtomicFile::write(marker, reportPath.toUtf8());
    } catch (const Core::IOException &failure) {
        DiagnosticLog::write(u"Crash"_s, u"The last-crash marker could not be saved: "_s + failure.message());
    }
}

bool isOwnerKind(const QWindow *window)
{
    const Qt::WindowType type = window->type();
    return window->isVisible() && (type == Qt::Window || type == Qt::Dialog);
}

struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

} // namespace

void CrashHandler::attach(const QString &appName, WindowFunction mainWindow)
{
    HandlerState &state = handler();
    state.appName = appName;
    state.mainWindow = std::move(mainWindow);
    if (!state.attached) {
        state.attached = true;
        std::set_terminate(onTerminate);
        // Beneath this handler, so that every message it passes on is scrubbed
        // (a fatal one's report is scrubbed as every report is).
        ScrubbedQtMessages::install();
        state.previousMessages = qInstallMessageHandler(onMessage);
    }
    FatalSignals::install(appName, LogsFolder::path(), lastCrashFile());
    ScreenErrors::setHandler(&CrashHandler::onScreenError);
    QMetaObject::invokeMethod(QCoreApplication::instance(), &CrashHandler::showLastCrashWhenOpen,
                              Qt::QueuedConnection);
}

bool CrashHandler::isAttached()
{
    return handler().attached;
}

QString CrashHandler::save(const QString &appName, const std::exception_ptr &error, bool keptGoing,
                           const std::optional<QString> &folder)
{
    return save(appName, DiagnosticLog::describe(error), keptGoing, folder);
}

QString CrashHandler::save(const QString &appName, const QString &description, bool keptGoing,
                           const std::optional<QString> &folder)
{
    const QString report = CrashReport::build(appName, description, QDateTime::currentDateTime(), keptGoing);
    const std::optional<QString> saved = DiagnosticLog::saveCrash(report, folder);
    if (!keptGoing && saved)
        writeMarker(lastCrashFile(folder), *saved);
    return report;
}

QString CrashHandler::saveStartFailure(const QString &appName, const std::exception_ptr &error,
                                       const std::optional<QString> &folder)
{
    const QString report = CrashReport::build(appName, DiagnosticLog::describe(error), QDateTime::currentDateTime(),
                                              CrashReport::Where::StartUp);
    DiagnosticLog::saveCrash(report, folder);
    return report;
}

std::optional<QString> CrashHandler::takeLastCrash(const std::optional<QString> &folder)
{
    QFile marker(lastCrashFile(folder));
    if (!marker.exists() || !marker.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString reportPath = QString::fromUtf8(marker.readAll()).trimmed();
    marker.close();
    // Taken once: a marker that cannot be deleted would show the report at every
    // start, so its report is not shown now either.
    if (!marker.remove())
        return std::nullopt;
    if (reportPath.isEmpty() || !QFileInfo(reportPath).isFile())
        return std::nullopt;
    QFile report(reportPath);
    if (!report.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(report.readAll());
}

QString CrashHandler::lastCrashFile(const std::optional<QString> &folder)
{
    return folderOrDefault(folder) + u"/last-crash-"_s + DiagnosticLog::appName() + u".txt"_s;
}

QWindow *CrashHandler::owner()
{
    // The application's windows in the order they were made: the last visible one
    // is the one in front of the user.
    QWindow *found = nullptr;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (isOwnerKind(window))
            found = window;
    }
    if (!found && handler().mainWindow)
        found = handler().mainWindow();
    return found;
}

QCoro::Task<void> CrashHandler::showAsync(QPointer<QWindow> owner, QString report, bool lastRun)
{
    HandlerState &state = handler();
    if (state.showing || !owner)
        co_return;
    state.showing = true;
    try {
        std::unique_ptr<CrashViewModel, DeleteLater> viewModel(
            new CrashViewModel(state.appName, std::move(report), lastRun));
        QQmlEngine::setObjectOwnership(viewModel.get(), QQmlEngine::CppOwnership);
        std::unique_ptr<QQuickWindow, DeleteLater> window(Views::OwnedWindow::create(
            owner, u"Views/CrashWindow.qml"_s, {{u"vm"_s, QVariant::fromValue(viewModel.get())}}));
        Views::OwnedWindow::show(window.get(), owner, Qt::WindowModal);
        // The window is ours until this ends, so the wait always ends with its hiding.
        while (window->isVisible())
            co_await qCoro(window.get(), &QWindow::visibleChanged);
    } catch (...) {
        DiagnosticLog::error(u"Crash"_s, u"Showing the crash window"_s, std::current_exception());
    }
    state.showing = false;
}

bool CrashHandler::isShowing()
{
    return handler().showing;
}

void CrashHandler::onScreenError(const QString &, std::exception_ptr error)
{
    QWindow *found = owner();
    if (!found) {
        // Nowhere to show it and go on: it ends the process, and the next start
        // shows the report.
        saveDying(error);
        std::abort();
    }
    QString report = save(handler().appName, error, true);
    Core::Async::spawn(showAsync(found, std::move(report), false), u"Showing the crash window"_s);
}

void CrashHandler::showLastCrashWhenOpen()
{
    const WindowFunction &mainWindow = handler().mainWindow;
    QWindow *main = mainWindow ? mainWindow() : nullptr;
    if (!main)
        return;
    if (main->isVisible()) {
        showLastCrash(main);
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(main, &QWindow::visibleChanged, main, [connection, main](bool visible) {
        if (!visible)
            return;
        QObject::disconnect(*connection);
        showLastCrash(main);
    });
}

void CrashHandler::showLastCrash(QWindow *owner)
{
    if (std::optional<QString> report = takeLastCrash())
        Core::Async::spawn(showAsync(owner, std::move(*report), true), u"Showing the crash window"_s);
}

} // namespace Corvane::Desktop::Diagnostics
