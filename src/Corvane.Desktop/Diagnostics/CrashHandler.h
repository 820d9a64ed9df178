#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <exception>
#include <functional>
#include <optional>

namespace Corvane::Desktop::Diagnostics {

// The last line of defence: every error nobody else handled becomes a crash
// report, saved beside the diagnostics logs whether or not the log is on.
//
// - An error that reaches the screen's boundary (a command, a slot, a task
//   started from the screen) is shown in the crash window over the window in
//   front, and the app goes on. With no window to show it over, it ends the
//   process like the rest below.
// - An error that ends the process (an exception nothing caught, on any thread;
//   a fatal Qt message; SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) leaves its
//   report and the last-crash marker, and the next start shows that report once
//   its main window is open. A fatal signal writes a short report prepared in
//   advance (see FatalSignals); the others write the full one.
//
// Everything but the dying paths runs on the UI thread.
class CrashHandler
{
public:
    using WindowFunction = std::function<QWindow *()>;

    CrashHandler() = delete;

    // Once, at start-up, after the settings and the theme: remembers the name
    // ("Corvane Key Vault"), hooks every error source and posts the check for the
    // last run's crash. `mainWindow` gives the application's main window (or
    // null); the crash window's owner falls back to it.
    static void attach(const QString &appName, WindowFunction mainWindow = {});
    static bool isAttached();

    // Builds the report, saves it, and when the program is closing leaves the
    // marker that points to it. Returns the report, also when it was not saved.
    static QString save(const QString &appName, const std::exception_ptr &error, bool keptGoing,
                        const std::optional<QString> &folder = std::nullopt);
    static QString save(const QString &appName, const QString &description, bool keptGoing,
                        const std::optional<QString> &folder = std::nullopt);
    // The same for an error that stopped the start: the report says the app
    // could not start, and no marker is left (the report is shown at once).
    static QString saveStartFailure(const QString &appName, const std::exception_ptr &error,
                                    const std::optional<QString> &folder = std::nullopt);

    // The report of the crash that ended the last run, taken once: the marker is
    // deleted. None without a marker, or when its report is gone.
    static std::optional<QString> takeLastCrash(const std::optional<QString> &folder = std::nullopt);
    // "last-crash-" + the app name + ".txt" in the logs folder.
    static QString lastCrashFile(const std::optional<QString> &folder = std::nullopt);

    // The window a crash window is shown over: the most recently opened visible
    // window, else the main window, else none.
    static QWindow *owner();

    // Shows the report in a crash window over the owner and completes when the
    // window has closed. While one crash window is open no second one opens (the
    // report is saved already). Never fails: a failure to show is logged.
    static QCoro::Task<void> showAsync(QPointer<QWindow> owner, QString report, bool lastRun);
    static bool isShowing();

    // The screen's boundary: where ScreenErrors::report lands once attached.
    static void onScreenError(const QString &what, std::exception_ptr error);

    // Shows the last run's crash over the main window as soon as that window is
    // visible (posted by attach).
    static void showLastCrashWhenOpen();
    static void showLastCrash(QWindow *owner);
};

} // namespace Corvane::Desktop::Diagnostics
