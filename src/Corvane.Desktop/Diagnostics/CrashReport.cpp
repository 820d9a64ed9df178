#include "CrashReport.h"

#include <Corvane.Core/CorvaneLinks.h>
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/Diagnostics/ProgramInfo.h>
#include <Corvane.Core/Diagnostics/SecretScrubber.h>

using namespace Qt::StringLiterals;
using Corvane::Core::Diagnostics::DiagnosticLog;
using Corvane::Core::Diagnostics::ProgramInfo;
using Corvane::Core::Diagnostics::SecretScrubber;

namespace Corvane::Desktop::Diagnostics {

QString CrashReport::build(const QString &appName, const std::exception_ptr &error, const QDateTime &when,
                           bool keptGoing)
{
    return build(appName, DiagnosticLog::describe(error), when, keptGoing);
}

QString CrashReport::build(const QString &appName, const QString &description, const QDateTime &when,
                           bool keptGoing)
{
    return SecretScrubber::scrub(title(appName) + u"\nWhen: "_s + ProgramInfo::timeWithOffset(when) + u'\n'
                                 + middle(keptGoing) + description + u'\n');
}

QString CrashReport::title(const QString &appName)
{
    return appName + u' ' + ProgramInfo::versionOrUnknown();
}

QString CrashReport::middle(bool keptGoing)
{
    return u"System: "_s + ProgramInfo::system() + u"\nWhere: "_s
        + (keptGoing ? u"the screen's thread; the app kept going"_s : u"a background thread; the app had to close"_s)
        + u"\nDiagnostics log: "_s + DiagnosticLog::path().value_or(u"off"_s) + u"\nSupport: "_s
        + Core::CorvaneLinks::supportAddress() + u"\n\n"_s;
}

} // namespace Corvane::Desktop::Diagnostics
