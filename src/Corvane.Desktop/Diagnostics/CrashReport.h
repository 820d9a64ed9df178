#pragma once

#include <QDateTime>
#include <QString>

#include <exception>

namespace Corvane::Desktop::Diagnostics {

// The text of a crash report, as it is saved, shown and copied:
//
//     Corvane Key Vault 26.12.0
//     When: 2026-03-14 09:30:12 +01:00
//     System: Debian GNU/Linux 12 (bookworm) (X64), Qt 6.4.2, GCC 12.2.0
//     Where: the screen's thread; the app kept going
//     Diagnostics log: off
//     Support: support@corvane.com
//
//     Corvane::Core::Error: What went wrong
//       Inner: ...
//
// The whole text passes through the secret scrubber: a report never holds a
// password, token or value that the error's message carried.
class CrashReport
{
public:
    // Where the error happened and what became of the app (the "Where: " line):
    // on the screen's thread, which went on; on a thread whose error ended the
    // app; or while the app was starting, which it then could not.
    enum class Where { ScreenThread, BackgroundThread, StartUp };

    CrashReport() = delete;

    static QString build(const QString &appName, const std::exception_ptr &error, const QDateTime &when,
                         bool keptGoing);
    // The same for a failure that is no exception (a fatal Qt message, a
    // terminate without one): `description` stands where the error's would.
    static QString build(const QString &appName, const QString &description, const QDateTime &when,
                         bool keptGoing);
    static QString build(const QString &appName, const QString &description, const QDateTime &when, Where where);

    // The report's first line: the name and the three-part version, or "unknown".
    static QString title(const QString &appName);
    // Lines 3 to 7, between "When: " and the error: the system, where it
    // happened, the diagnostics log's path (or "off"), the support address, each
    // ending in a line feed, then the empty line. Not scrubbed yet.
    static QString middle(bool keptGoing);
    static QString middle(Where where);
};

} // namespace Corvane::Desktop::Diagnostics
