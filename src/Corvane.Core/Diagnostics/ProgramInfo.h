#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace Corvane::Core::Diagnostics {

// What the diagnostics log's header and a crash report say about the running
// program and the machine it runs on, written the same way in both.
class ProgramInfo
{
public:
    ProgramInfo() = delete;

    // The program's three-part version (major.minor.build); none when the build
    // gave it none.
    static std::optional<QString> version();
    // The version, or "unknown".
    static QString versionOrUnknown();

    // The operating system, the processor architecture by its common name (X64,
    // Arm64) and the toolkit and compiler the program was built with:
    // "Debian GNU/Linux 12 (bookworm) (X64), Qt 6.4.2, GCC 12.2.0".
    static QString system();
    // The architecture alone (X64 for x86_64, Arm64 for arm64, ...).
    static QString architecture();

    // The time's offset from UTC as a sign, hours and minutes ("+01:00",
    // "-03:30"); Qt's date formats have no token for it.
    static QString utcOffset(const QDateTime &localTime);
    // "yyyy-MM-dd HH:mm:ss" + " " + the offset, in invariant digits.
    static QString timeWithOffset(const QDateTime &localTime);
};

} // namespace Corvane::Core::Diagnostics
