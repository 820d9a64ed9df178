/*
 * Reports what the build and the machine say about the running program: the version defined at
 * build time, the processor architecture under common names, a line naming the system, Qt and
 * compiler, and a local time with its UTC offset.
 */
#include "ProgramInfo.h"

#include <QSysInfo>

#include <array>
#include <cstdlib>
#include <utility>

using namespace Qt::StringLiterals;

namespace Corvane::Core::Diagnostics {

std::optional<QString> ProgramInfo::version()
{
#ifdef CORVANE_VERSION
    const QString version = QStringLiteral(CORVANE_VERSION);
    // A CORVANE_VERSION that is defined but empty gives none, the same as no definition.
    if (!version.isEmpty())
        return version;
#endif
    return std::nullopt;
}

QString ProgramInfo::versionOrUnknown()
{
    return version().value_or(u"unknown"_s);
}

QString ProgramInfo::architecture()
{
    static constexpr std::array<std::pair<const char *, const char *>, 8> names{{
        {"x86_64", "X64"},
        {"i386", "X86"},
        {"arm64", "Arm64"},
        {"arm", "Arm"},
        {"riscv64", "RiscV64"},
        {"s390x", "S390x"},
        {"power64", "Ppc64le"},
        {"loongarch64", "LoongArch64"},
    }};
    const QString qtName = QSysInfo::buildCpuArchitecture();
    for (const auto &[qt, shown] : names) {
        if (qtName == QLatin1StringView(qt))
            return QString::fromLatin1(shown);
    }
    // A name missing from the table, such as "mips64", is shown as Qt reports it.
    return qtName;
}

QString ProgramInfo::system()
{
#if defined(__clang__)
    // Clang is tested first because it defines __GNUC__ as well.
    const QString compiler = u"Clang "_s + QString::fromLatin1(__clang_version__);
#elif defined(__GNUC__)
    const QString compiler = u"GCC "_s + QString::fromLatin1(__VERSION__);
#else
    const QString compiler = u"unknown compiler"_s;
#endif
    return QSysInfo::prettyProductName() + u" ("_s + architecture() + u"), Qt "_s
        + QString::fromLatin1(qVersion()) + u", "_s + compiler;
}

QString ProgramInfo::utcOffset(const QDateTime &localTime)
{
    // The offset is in seconds. For example, -12600 s gives -210 minutes, magnitude 210, and
    // "-03:30".
    const int minutes = localTime.offsetFromUtc() / 60;
    const int magnitude = std::abs(minutes);
    return QString::asprintf("%c%02d:%02d", minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
}

QString ProgramInfo::timeWithOffset(const QDateTime &localTime)
{
    return localTime.toString(u"yyyy-MM-dd HH:mm:ss "_s) + utcOffset(localTime);
}

} // namespace Corvane::Core::Diagnostics
