#pragma once

#include <QDateTime>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace Corvane::Core::Diagnostics {

// The opt-in diagnostics log: one file per run in the logs folder, one scrubbed,
// timestamped line per event, and the crash reports beside it. Process-wide and
// callable from any thread. Its folder and files are the user's alone, and a
// symbolic link at a file's name is refused (see PrivateFile).
class DiagnosticLog
{
public:
    DiagnosticLog() = delete;

    static bool isOn();
    // Full path of the open log file; none while the log is off.
    static std::optional<QString> path();

    static std::optional<QString> turnOn(const std::optional<QString> &folder = std::nullopt);
    static void turnOff();

    static void write(const QString &category, const QString &text);
    static void error(const QString &category, const QString &what, const std::exception_ptr &error);
    static void error(const QString &category, const QString &what, const std::exception &error);

    static QString describe(const std::exception_ptr &error);
    static QString describe(const std::exception &error);

    static std::optional<QString> saveCrash(const QString &report,
                                            const std::optional<QString> &folder = std::nullopt);

    // The number of the next crash file of this process (1 for the first). Safe in
    // a signal handler once the log has been used: one lock-free atomic add.
    static int nextCrashNumber();

    // Where the log's and crash reports' file names take their time from: the
    // system's local time unless set. A test sets it to know the names the log
    // will open; an empty clock puts the system's back.
    using Clock = std::function<QDateTime()>;
    static void setClock(Clock clock);

    static bool isAskedFor(const std::optional<QString> &value);
    static QString appName();

    static void prune(const QString &folder, const QString &prefix, int keep);
};

} // namespace Corvane::Core::Diagnostics
