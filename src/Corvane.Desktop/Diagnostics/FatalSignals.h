#pragma once

#include <QString>

namespace Corvane::Desktop::Diagnostics {

// The last report of a process that is dying: the fatal signals (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT), and the one-report rule shared with the
// crash handler's other dying paths.
//
// A signal handler may only call async-signal-safe functions: no allocation, no
// lock, no time-zone look-up, so no report can be built, scrubbed or saved the
// usual way there (a crash inside malloc would deadlock on malloc's own lock).
// The report is therefore prepared in advance, scrubbed, with its paths and the
// local time's offset worked out; the handler adds only the time and the
// signal's name, and writes it and the last-crash marker with open, write and
// rename.
class FatalSignals
{
public:
    FatalSignals() = delete;

    // Prepares the report and installs the handlers (once; a second call only
    // prepares again). `folder` is the logs folder, `marker` the last-crash
    // marker's full path.
    static void install(const QString &appName, const QString &folder, const QString &marker);
    // Prepares the report again (the diagnostics log was turned on or off, so its
    // line has changed). Does nothing before install().
    static void refresh();

    // A dying path that builds the full report (terminate, a fatal Qt message)
    // claims the process's one report first; false when it is already taken.
    // A signal that follows (the abort after the report) then writes nothing,
    // unless the full report never finished.
    static bool claimFullReport();
    static void fullReportWritten();

    // The signal's name and what it means, as the report's last line gives it.
    static const char *describe(int signal);
};

} // namespace Corvane::Desktop::Diagnostics
