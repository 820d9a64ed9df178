/*
 * Builds the crash window's texts from the app name, the report and the moment of the error, and
 * carries out the copy and mail buttons. Heading and note switch on the moment, with Running
 * handled after the switch. The mail subject joins the app name and the program version, and
 * copying the report sets the status the window shows.
 */
#include "CrashViewModel.h"

#include <Corvane.Core/CorvaneLinks.h>
#include <Corvane.Core/Diagnostics/ProgramInfo.h>

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

using namespace Qt::StringLiterals;
using Corvane::Core::CorvaneLinks;

namespace Corvane::Desktop::ViewModels {

// The bool form maps true to LastRun and false to Running, so it never yields Start.
CrashViewModel::CrashViewModel(QString appName, QString report, bool lastRun, QObject *parent)
    : CrashViewModel(std::move(appName), std::move(report), lastRun ? Moment::LastRun : Moment::Running, parent)
{
}

CrashViewModel::CrashViewModel(QString appName, QString report, Moment moment, QObject *parent)
    : ViewModelBase(parent)
    , m_appName(std::move(appName))
    , m_report(std::move(report))
    , m_moment(moment)
{
}

CrashViewModel::~CrashViewModel() = default;

QString CrashViewModel::heading() const
{
    switch (m_moment) {
    case Moment::LastRun:
        return m_appName + u" closed unexpectedly last time"_s;
    case Moment::Start:
        return m_appName + u" could not start"_s;
    case Moment::Running:
        break;
    }
    // Running breaks out of the switch, so this line also answers any value outside the three.
    return m_appName + u" hit a problem it did not expect"_s;
}

QString CrashViewModel::note() const
{
    const QString help = u"To help us fix it, copy the details and send them to "_s + CorvaneLinks::supportAddress() + u'.';
    switch (m_moment) {
    case Moment::LastRun:
        return u"Here is what happened. "_s + help;
    case Moment::Start:
        return u"Here is what stopped it. Closing this window closes the app. "_s + help;
    case Moment::Running:
        break;
    }
    return u"You can keep working, but if something looks wrong, close the app and open it again. "_s + help;
}

QString CrashViewModel::emailToolTip() const
{
    return u"Write to "_s + CorvaneLinks::supportAddress() + u", then paste the details"_s;
}

QString CrashViewModel::emailSubject() const
{
    // With version "1.2.3" this reads "App 1.2.3 crash". With no version it keeps both spaces:
    // "App  crash".
    return m_appName + u' ' + Core::Diagnostics::ProgramInfo::version().value_or(QString()) + u" crash"_s;
}

void CrashViewModel::copyDetails()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // With no clipboard this returns before the status is set, so the window never says "Copied."
    // when nothing was copied.
    if (!clipboard)
        return;
    clipboard->setText(m_report);
    // assign emits only on a change, so a second copy leaves the status and its signal untouched.
    assign(m_status, u"Copied."_s, &CrashViewModel::statusChanged);
}

void CrashViewModel::emailSupport()
{
    QDesktopServices::openUrl(QUrl(CorvaneLinks::supportMail(emailSubject())));
}

} // namespace Corvane::Desktop::ViewModels
