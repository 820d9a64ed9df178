/*
 * Builds crash-report text in layers: the exception overload turns the error into a description,
 * the bool overloads map keptGoing to a Where, and the Where overload joins title, time, middle
 * and description, then scrubs the whole. title and middle return unscrubbed pieces, which callers
 * that use them alone must scrub.
 */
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
    // true becomes ScreenThread and false BackgroundThread; StartUp is reached only by calling the
    // Where overload directly.
    return build(appName, description, when, keptGoing ? Where::ScreenThread : Where::BackgroundThread);
}

QString CrashReport::build(const QString &appName, const QString &description, const QDateTime &when, Where where)
{
    // Scrubbing the joined text, not each piece, also covers secrets carried by the description or
    // by the log's path.
    return SecretScrubber::scrub(title(appName) + u"\nWhen: "_s + ProgramInfo::timeWithOffset(when) + u'\n'
                                 + middle(where) + description + u'\n');
}

QString CrashReport::title(const QString &appName)
{
    return appName + u' ' + ProgramInfo::versionOrUnknown();
}

QString CrashReport::middle(bool keptGoing)
{
    return middle(keptGoing ? Where::ScreenThread : Where::BackgroundThread);
}

QString CrashReport::middle(Where where)
{
    QString place;
    switch (where) {
    case Where::ScreenThread:
        place = u"the screen's thread; the app kept going"_s;
        break;
    case Where::BackgroundThread:
        place = u"a background thread; the app had to close"_s;
        break;
    case Where::StartUp:
        place = u"start-up; the app could not start"_s;
        break;
    }
    // With the log off, DiagnosticLog::path has no value and the line reads "Diagnostics log:
    // off". The closing "\n\n" makes the empty line before the description.
    return u"System: "_s + ProgramInfo::system() + u"\nWhere: "_s + place + u"\nDiagnostics log: "_s + DiagnosticLog::path().value_or(u"off"_s) + u"\nSupport: "_s
        + Core::CorvaneLinks::supportAddress() + u"\n\n"_s;
}

} // namespace Corvane::Desktop::Diagnostics
