#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/Diagnostics/ProgramInfo.h>
#include <Corvane.Core/Error.h>
#include <Corvane.Desktop/Diagnostics/CrashHandler.h>
#include <Corvane.Desktop/Diagnostics/DiagnosticsSwitch.h>
#include <Corvane.Desktop/Diagnostics/LogsFolder.h>
#include <Corvane.Desktop/Diagnostics/ScreenErrors.h>
#include <support/Files.h>
#include <support/TestMain.h>

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <thread>

#include <unistd.h>

using namespace Qt::StringLiterals;
using Corvane::Core::Error;
using Corvane::Core::Diagnostics::DiagnosticLog;
using Corvane::Desktop::Diagnostics::CrashHandler;
using Corvane::Desktop::Diagnostics::DiagnosticsSwitch;
using Corvane::Desktop::Diagnostics::LogsFolder;
using Corvane::Desktop::Diagnostics::ScreenErrors;
using CorvaneTest::contentOf;
using CorvaneTest::isLink;
using CorvaneTest::modeOf;
using CorvaneTest::ScopedUmask;
using CorvaneTest::setMode;
using CorvaneTest::writeFile;

// Each way a process can die, run in a child process (this executable again,
// with "--crash-child" and the way to die): it must leave its crash report and
// the last-crash marker, never hang, and the next start must find the report.
namespace {

const QString AppName = u"Corvane Crash Child"_s;

// Not instrumented for null checks: the point is a real invalid access.
__attribute__((no_sanitize("undefined"), noinline)) void touchInvalidMemory()
{
    *reinterpret_cast<volatile int *>(static_cast<std::uintptr_t>(16)) = 1;
}

// Where the child puts links at every name its first crash report may take in
// the coming seconds, before it dies: the path they point at.
constexpr char linkTargetVariable[] = "CORVANE_CRASH_TEST_LINK_TARGET";

void plantLinksAtReportNames(const QByteArray &target)
{
    const QString prefix = LogsFolder::path() + u"/crash-"_s + DiagnosticLog::appName() + u'-';
    const QString suffix = u'-' + QString::number(QCoreApplication::applicationPid()) + u"-1.log"_s;
    const QDateTime start = QDateTime::currentDateTime();
    for (int millisecond = 0; millisecond < 30000; ++millisecond) {
        const QString name = prefix + start.addMSecs(millisecond).toString(u"yyyyMMdd-HHmmss-zzz"_s) + suffix;
        ::symlink(target.constData(), QFile::encodeName(name).constData());
    }
}

int runChild(int argc, char **argv, const char *way)
{
    QGuiApplication app(argc, argv);
    CrashHandler::attach(AppName);
    if (const QByteArray target = qgetenv(linkTargetVariable); !target.isEmpty())
        plantLinksAtReportNames(target);
    if (std::strcmp(way, "segv") == 0) {
        touchInvalidMemory();
    } else if (std::strcmp(way, "exception") == 0) {
        // An error that escapes a thread of its own ends the process.
        std::thread([] {
            throw Error(u"The refresh failed: Authorization: Bearer eyJ0eXAi.eyJzdWIi.c2lnbg"_s);
        }).join();
    } else if (std::strcmp(way, "fatal") == 0) {
        qFatal("The connection broke: Server=db;Password=hunter2;");
    } else if (std::strcmp(way, "segv-with-log") == 0) {
        // The log turned on after start-up: the prepared report names it.
        DiagnosticsSwitch::apply(true);
        touchInvalidMemory();
    } else if (std::strcmp(way, "abort") == 0) {
        std::abort();
    } else if (std::strcmp(way, "screen") == 0) {
        // An error at the screen's boundary with no window to show it over.
        ScreenErrors::report(u"Saving"_s, std::make_exception_ptr(Error(u"No window: password=hunter2"_s)));
    }
    return 3; // still alive: the test fails on this exit code
}

// Runs the child with its own data folder and waits, with a bound, for it to die.
void runDyingChild(const QString &way, const QString &home, const QString &linkTarget = {})
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!linkTarget.isEmpty())
        environment.insert(QString::fromLatin1(linkTargetVariable), linkTarget);
    environment.insert(u"XDG_DATA_HOME"_s, home);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    // The sanitizers' own handlers of these signals would report instead of ours.
    environment.insert(u"ASAN_OPTIONS"_s, u"detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:"
                                          u"handle_sigill=0:handle_abort=0"_s);
    environment.insert(u"CORVANE_DIAGNOSTICS"_s, u"0"_s);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {u"--crash-child"_s, way});
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished(5000);
        QFAIL("the dying process hung");
    }
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
}

} // namespace

class FatalCrashTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aDyingProcessLeavesItsReportAndTheMarker_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("SIGSEGV") << u"segv"_s
                                 << u"Fatal signal SIGSEGV: the program touched memory it may not use."_s;
        QTest::newRow("uncaught exception on a thread")
            << u"exception"_s << u"Corvane::Core::Error: The refresh failed: Authorization: ***"_s;
        QTest::newRow("fatal Qt message")
            << u"fatal"_s << u"Qt fatal message: The connection broke: Server=db;Password=***;"_s;
        QTest::newRow("abort") << u"abort"_s << u"Fatal signal SIGABRT: the program aborted."_s;
        QTest::newRow("screen error without a window")
            << u"screen"_s << u"Corvane::Core::Error: No window: password=***"_s;
    }

    void aDyingProcessLeavesItsReportAndTheMarker()
    {
        QFETCH(QString, way);
        QFETCH(QString, lastLine);
        QTemporaryDir home;
        QVERIFY(home.isValid());

        runDyingChild(way, home.path());
        if (QTest::currentTestFailed())
            return;

        const QString logs = home.path() + u"/Corvane/logs"_s;
        const QStringList reports = QDir(logs).entryList({u"crash-*.log"_s}, QDir::Files);
        QCOMPARE(reports.size(), 1); // one report: the abort after it wrote none of its own
        QVERIFY2(QRegularExpression(u"^crash-FatalCrashTest-\\d{8}-\\d{6}-\\d{3}-\\d+-1\\.log$"_s)
                     .match(reports.first()).hasMatch(),
                 qPrintable(reports.first()));

        const QString marker = CrashHandler::lastCrashFile(logs);
        QVERIFY(QFile::exists(marker));
        QFile markerFile(marker);
        QVERIFY(markerFile.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(markerFile.readAll()), logs + u'/' + reports.first());
        markerFile.close();

        const std::optional<QString> report = CrashHandler::takeLastCrash(logs);
        QVERIFY(report);
        const QStringList lines = report->split(u'\n');
        QCOMPARE(lines.size(), 9); // eight lines, the last ending in a line feed
        QVERIFY2(lines.at(0).startsWith(AppName + u' '), qPrintable(lines.at(0)));
        QVERIFY2(QRegularExpression(u"^When: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [+-]\\d\\d:\\d\\d$"_s)
                     .match(lines.at(1)).hasMatch(),
                 qPrintable(lines.at(1)));
        QVERIFY2(lines.at(2).startsWith(u"System: "_s), qPrintable(lines.at(2)));
        QCOMPARE(lines.at(3), u"Where: a background thread; the app had to close"_s);
        QCOMPARE(lines.at(4), u"Diagnostics log: off"_s);
        QVERIFY(lines.at(5).startsWith(u"Support: "_s));
        QCOMPARE(lines.at(6), QString());
        QCOMPARE(lines.at(7), lastLine);
        QCOMPARE(lines.at(8), QString());
        QVERIFY(!report->contains(u"hunter2"_s));

        // Taken once.
        QVERIFY(!QFile::exists(marker));
        QCOMPARE(CrashHandler::takeLastCrash(logs), std::nullopt);
    }

    // A signal's report gives the same local time as the rest of the process
    // would, worked out without a time-zone look-up.
    void aSignalsReportTellsTheLocalTime()
    {
        QTemporaryDir home;
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        runDyingChild(u"segv"_s, home.path());
        if (QTest::currentTestFailed())
            return;
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);

        const std::optional<QString> report = CrashHandler::takeLastCrash(home.path() + u"/Corvane/logs"_s);
        QVERIFY(report);
        const QString when = report->split(u'\n').at(1).mid(6);
        const QDateTime parsed = QDateTime::fromString(when.left(19), u"yyyy-MM-dd HH:mm:ss"_s);
        QVERIFY2(parsed >= before && parsed <= after, qPrintable(when));
        QCOMPARE(when.mid(20), Corvane::Core::Diagnostics::ProgramInfo::utcOffset(parsed));
    }

    void aSignalsReportNamesTheLogTurnedOnLater()
    {
        QTemporaryDir home;
        runDyingChild(u"segv-with-log"_s, home.path());
        if (QTest::currentTestFailed())
            return;
        const QString logs = home.path() + u"/Corvane/logs"_s;
        const QStringList logFiles = QDir(logs).entryList({u"FatalCrashTest-*.log"_s}, QDir::Files);
        QCOMPARE(logFiles.size(), 1);
        const std::optional<QString> report = CrashHandler::takeLastCrash(logs);
        QVERIFY(report);
        QCOMPARE(report->split(u'\n').at(4), u"Diagnostics log: "_s + logs + u'/' + logFiles.first());
    }

    void aDyingProcessLeavesPrivateFiles_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("umask");
        for (const int umask : {022, 000}) {
            QTest::addRow("SIGSEGV, umask %03o", umask) << u"segv"_s << umask;
            QTest::addRow("uncaught exception, umask %03o", umask) << u"exception"_s << umask;
        }
    }

    void aDyingProcessLeavesPrivateFiles()
    {
        QFETCH(QString, way);
        QFETCH(int, umask);
        QTemporaryDir home;
        {
            const ScopedUmask scoped(umask);
            runDyingChild(way, home.path());
        }
        if (QTest::currentTestFailed())
            return;

        const QString logs = home.path() + u"/Corvane/logs"_s;
        QCOMPARE(modeOf(home.path() + u"/Corvane"_s), 0700);
        QCOMPARE(modeOf(logs), 0700);
        const QStringList reports = QDir(logs).entryList({u"crash-*.log"_s}, QDir::Files);
        QCOMPARE(reports.size(), 1);
        QCOMPARE(modeOf(logs + u'/' + reports.first()), 0600);
        QCOMPARE(modeOf(CrashHandler::lastCrashFile(logs)), 0600);
    }

    // A link someone placed in the logs folder where the dying process writes is
    // never written through: the file it points at keeps its bytes and mode, or
    // is not made.
    void linksInTheLogsFolderAreNotWrittenThrough_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("at");
        QTest::newRow("SIGSEGV, the marker") << u"segv"_s << u"marker"_s;
        QTest::newRow("SIGSEGV, the marker's temporary file") << u"segv"_s << u"temporary"_s;
        QTest::newRow("SIGSEGV, the report") << u"segv"_s << u"report"_s;
        QTest::newRow("uncaught exception, the marker") << u"exception"_s << u"marker"_s;
        QTest::newRow("uncaught exception, the report") << u"exception"_s << u"report"_s;
    }

    void linksInTheLogsFolderAreNotWrittenThrough()
    {
        QFETCH(QString, way);
        QFETCH(QString, at);
        QTemporaryDir home;
        QTemporaryDir elsewhere;
        const QString logs = home.path() + u"/Corvane/logs"_s;
        const QString marker = CrashHandler::lastCrashFile(logs);
        const QString target = elsewhere.filePath(u"someone-elses.txt"_s);
        // Links at the report's many possible names point at a missing file: one at
        // a file that exists would be deleted by pruning before the report is made.
        const QString notMade = elsewhere.filePath(u"not-made.txt"_s);
        writeFile(target, "keep me");
        setMode(target, 0644);
        QVERIFY(QDir().mkpath(logs));
        if (at == u"marker")
            QVERIFY(QFile::link(target, marker));
        else if (at == u"temporary")
            QVERIFY(QFile::link(target, marker + u".signal.tmp"_s));

        runDyingChild(way, home.path(), at == u"report" ? notMade : QString());
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(contentOf(target), QByteArray("keep me"));
        QCOMPARE(modeOf(target), 0644);
        QVERIFY(!QFileInfo::exists(notMade));
        const QStringList reports = QDir(logs).entryList({u"crash-*.log"_s}, QDir::Files);
        if (at == u"report") {
            QCOMPARE(reports, QStringList()); // refused, so no marker either
            QVERIFY(!QFileInfo::exists(marker));
        } else if (at == u"marker") {
            QCOMPARE(reports.size(), 1);
            QVERIFY(isLink(marker)); // refused and left
        } else {
            QCOMPARE(reports.size(), 1);
            QVERIFY(!isLink(marker));
            QCOMPARE(contentOf(marker), (logs + u'/' + reports.first()).toUtf8());
            QVERIFY(!QFileInfo::exists(marker + u".signal.tmp"_s));
        }
    }

    void aMarkerPointingToAMissingReportIsDroppedQuietly()
    {
        QTemporaryDir logs;
        QFile marker(CrashHandler::lastCrashFile(logs.path()));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.write((logs.path() + u"/crash-gone.log"_s).toUtf8());
        marker.close();
        QCOMPARE(CrashHandler::takeLastCrash(logs.path()), std::nullopt);
        QVERIFY(!marker.exists());
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--crash-child") == 0)
        return runChild(argc, argv, argv[2]);
    return CorvaneTest::run<QGuiApplication, FatalCrashTest>(argc, argv);
}

#include "FatalCrashTest.moc"
