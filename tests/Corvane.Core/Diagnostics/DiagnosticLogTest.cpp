/*
 * Tests the process-wide diagnostic log: when it turns on, how it names and formats its file, how
 * it prunes earlier logs and crash reports, the file modes it sets, how it refuses links, and how
 * it describes and scrubs errors. Behaviour that needs a fresh process runs in a child: the
 * environment read at first use, the local time zone of the header, a write failing for lack of
 * room, and crash numbering. In a child, main finds the mode variable and calls runChild instead
 * of the test runner, and the parent reads the child's key=value lines from stdout. In the parent,
 * init and cleanup turn the log off, so each test starts with it closed.
 */
#include <Corvane.Core/CorvanePaths.h>
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/Diagnostics/SecretScrubber.h>
#include <Corvane.Core/Error.h>

#include <support/Files.h>
#include <support/TestMain.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>

using namespace Corvane::Core;
using Corvane::Core::Diagnostics::DiagnosticLog;
using Corvane::Core::Diagnostics::SecretScrubber;

Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

using CorvaneTest::contentOf;
using CorvaneTest::modeOf;
using CorvaneTest::ScopedUmask;

// The log is process-wide and reads its environment once, so the behaviours that
// depend on a fresh process run in a child: this executable started again with
// the mode in this variable. The child reports "key=value" lines on stdout.
constexpr char childModeVariable[] = "CORVANE_LOG_TEST_CHILD";
// Names the folder the child logs into; empty when the mode does not need one.
constexpr char childFolderVariable[] = "CORVANE_LOG_TEST_FOLDER";

// The fourth header line, expected word for word in every log.
const QString header4 =
    QStringLiteral("Passwords, connection strings, tokens and row values are never written here. Times are UTC.");

void report(const char *key, const QString &value)
{
    // One key=value line per report; the parent splits each line at its first '='.
    std::printf("%s=%s\n", key, qPrintable(value));
}

void report(const char *key, const std::optional<QString> &value)
{
    // An absent path is reported as 'none', and the parent compares against that word.
    report(key, value.value_or(QStringLiteral("none")));
}

// Runs inside the child: reports its pid, carries out the steps of its mode and reports their
// results. Returns 0, or 2 for an unknown mode, which the parent reads as a failed child.
int runChild(const QByteArray &mode)
{
    const QString folder = qEnvironmentVariable(childFolderVariable);
    report("pid", QString::number(QCoreApplication::applicationPid()));
    if (mode == "first-use") {
        report("on", DiagnosticLog::isOn() ? QStringLiteral("yes") : QStringLiteral("no"));
        report("path", DiagnosticLog::path());
        // The expected folder is computed in the child itself, so it uses the same environment as
        // the log.
        report("folder", QString(CorvanePaths::appDataFolder() + QStringLiteral("/logs")));
    } else if (mode == "entry") {
        // One write after turning on, so the parent can check the four header lines and the format
        // of the entry.
        report("path", DiagnosticLog::turnOn(folder));
        DiagnosticLog::write(QStringLiteral("Azure"), QStringLiteral("GET vaults took 12 ms"));
    } else if (mode == "failing-disk") {
        const std::optional<QString> path = DiagnosticLog::turnOn(folder);
        report("path", path);
        // Past this size every write fails with EFBIG instead of killing the process.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        // The current limit is kept so that room can be given back later.
        const rlim_t unlimited = limit.rlim_cur;
        // The limit is the file's size right after the header, so the very next byte written goes
        // past it.
        limit.rlim_cur = static_cast<rlim_t>(QFileInfo(path.value_or(QString())).size());
        setrlimit(RLIMIT_FSIZE, &limit);
        DiagnosticLog::write(QStringLiteral("Azure"), QStringLiteral("GET vaults took 12 ms"));
        // The failed write must have turned the log off and dropped its path.
        report("on", DiagnosticLog::isOn() ? QStringLiteral("yes") : QStringLiteral("no"));
        report("path-after", DiagnosticLog::path());
        // The disk has room again; the log stays off.
        limit.rlim_cur = unlimited;
        setrlimit(RLIMIT_FSIZE, &limit);
        // Written after room is back; it must neither turn the log on again nor reach the file.
        DiagnosticLog::write(QStringLiteral("Azure"), QStringLiteral("GET vaults took 10 ms"));
        report("on-later", DiagnosticLog::isOn() ? QStringLiteral("yes") : QStringLiteral("no"));
    } else if (mode == "crash") {
        // Two saves in one process; the parent expects the numbers 1 and 2 at the end of their
        // names.
        report("first", DiagnosticLog::saveCrash(QStringLiteral("first report"), folder));
        report("second", DiagnosticLog::saveCrash(QStringLiteral("second report"), folder));
    } else {
        return 2;
    }
    return 0;
}

// Runs the child in the given mode and returns its report; "failed" when it did
// not end normally.
QHash<QString, QString> runChild(const QString &mode, QProcessEnvironment environment)
{
    // The child is this same executable, and main branches on this variable.
    environment.insert(QString::fromLatin1(childModeVariable), mode);
    QProcess child;
    child.setProcessEnvironment(environment);
    // The child's stderr goes straight to the parent's console, which keeps stdout for reports
    // only.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    // A child that runs over a minute, crashes or exits non-zero gives a single 'failed' key
    // naming the mode.
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return {{QStringLiteral("failed"), mode}};
    QHash<QString, QString> values;
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines)
        values.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    return values;
}

// The environment for a child: the parent's own, with the folder to use and without
// CORVANE_DIAGNOSTICS.
QProcessEnvironment childEnvironment(const QString &folder = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed so that an outside setting cannot turn the child's log on; the rows that test it
    // insert their own value.
    environment.remove(QStringLiteral("CORVANE_DIAGNOSTICS"));
    environment.insert(QString::fromLatin1(childFolderVariable), folder);
    return environment;
}

// The lines of a log file; every line, the last included, ends with a line feed.
QStringList linesOf(const QString &path)
{
    QStringList lines = QString::fromUtf8(contentOf(path)).split(u'\n');
    // Every line ends with a line feed, so the split leaves one empty string at the end, which is
    // dropped; an empty file gives no lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Plants a one-line file with a given modification time; the pruning tests vary only this time to
// order the files.
void writeOldFile(const QString &path, const QDateTime &written)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("earlier run\n");
    file.close();
    // The file is closed first so its data is flushed before the time is set, and setFileTime
    // needs an open file, hence the read-only reopen.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
}

QStringList filesIn(const QString &folder)
{
    // Files only, sorted by name, so a folder never shows and the order is stable for comparison.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

class DiagnosticLogTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        DiagnosticLog::turnOff();
    }

    void cleanup()
    {
        DiagnosticLog::turnOff();
        // Clears the name set by a test, so the next test's app name falls back to the
        // executable's name.
        QCoreApplication::setApplicationName(QString());
    }

    void environmentTurnsTheLogOnAtFirstUse_data()
    {
        QTest::addColumn<bool>("isSet");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("on");

        // The value is trimmed and compared without regard to case: ' Yes ' turns the log on,
        // while 'yes please' does not.
        QTest::newRow("' Yes '") << true << QStringLiteral(" Yes ") << true;
        QTest::newRow("ON") << true << QStringLiteral("ON") << true;
        QTest::newRow("1") << true << QStringLiteral("1") << true;
        QTest::newRow("true") << true << QStringLiteral("True") << true;
        QTest::newRow("0") << true << QStringLiteral("0") << false;
        QTest::newRow("no") << true << QStringLiteral("no") << false;
        QTest::newRow("off") << true << QStringLiteral("off") << false;
        // Among numbers only 1 turns the log on.
        QTest::newRow("2") << true << QStringLiteral("2") << false;
        QTest::newRow("yes please") << true << QStringLiteral("yes please") << false;
        QTest::newRow("empty") << true << QString() << false;
        QTest::newRow("unset") << false << QString() << false;
    }

    void environmentTurnsTheLogOnAtFirstUse()
    {
        QFETCH(bool, isSet);
        QFETCH(QString, value);
        QFETCH(bool, on);

        QProcessEnvironment environment = childEnvironment();
        if (isSet)
            environment.insert(QStringLiteral("CORVANE_DIAGNOSTICS"), value);
        const QHash<QString, QString> child = runChild(QStringLiteral("first-use"), environment);

        QVERIFY2(!child.contains(QStringLiteral("failed")), "the child did not finish");
        QCOMPARE(child.value(QStringLiteral("on")), on ? QStringLiteral("yes") : QStringLiteral("no"));
        if (on)
            QVERIFY(child.value(QStringLiteral("path")).startsWith(child.value(QStringLiteral("folder")) + u'/'));
        else
            QCOMPARE(child.value(QStringLiteral("path")), QStringLiteral("none"));
    }

    // The header's local time and its offset are built by hand; time zones with
    // negative and half-hour offsets catch a wrong sign or lost minutes.
    void headerAndEntryFormat_data()
    {
        QTest::addColumn<QString>("timeZone");
        QTest::addColumn<QString>("offset");

        QTest::newRow("UTC") << QStringLiteral("UTC0") << QStringLiteral("+00:00");
        // POSIX TZ counts offsets west of UTC as positive, so 3:30 means three and a half hours
        // behind UTC, shown as -03:30; -5:45 likewise gives +05:45.
        QTest::newRow("west, half hour") << QStringLiteral("<-0330>3:30") << QStringLiteral("-03:30");
        QTest::newRow("east, quarter hour") << QStringLiteral("<+0545>-5:45") << QStringLiteral("+05:45");
    }

    void headerAndEntryFormat()
    {
        QFETCH(QString, timeZone);
        QFETCH(QString, offset);

        const QTemporaryDir folder;
        QProcessEnvironment environment = childEnvironment(folder.path());
        environment.insert(QStringLiteral("TZ"), timeZone);
        // One second earlier covers a header time cut to whole seconds, which may fall before this
        // exact moment.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const QHash<QString, QString> child = runChild(QStringLiteral("entry"), environment);
        const QDateTime after = QDateTime::currentDateTimeUtc();
        QVERIFY2(!child.contains(QStringLiteral("failed")), "the child did not finish");
        const QString pid = child.value(QStringLiteral("pid"));
        const QString path = child.value(QStringLiteral("path"));

        const QFileInfo file(path);
        QCOMPARE(file.absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
        const QRegularExpressionMatch name =
            QRegularExpression(QStringLiteral("^DiagnosticLogTest-(\\d{8}-\\d{6})-\\d{3}-%1\\.log$").arg(pid))
                .match(file.fileName());
        QVERIFY2(name.hasMatch(), qPrintable(file.fileName()));

        const QByteArray bytes = contentOf(path);
        QVERIFY(bytes.startsWith("Corvane diagnostics log for ")); // no byte-order mark
        QVERIFY(bytes.endsWith('\n'));
        // Lines end with a bare line feed, never with CR LF.
        QVERIFY(!bytes.contains('\r'));

        const QStringList lines = linesOf(path);
        // Four header lines and one entry.
        QCOMPARE(lines.size(), 5);
        QVERIFY2(QRegularExpression(QStringLiteral("^Corvane diagnostics log for DiagnosticLogTest \\d+\\.\\d+\\.\\d+$"))
                     .match(lines[0]).hasMatch(),
                 qPrintable(lines[0]));

        const QRegularExpressionMatch started =
            QRegularExpression(QStringLiteral("^Started (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d) ([+-]\\d\\d:\\d\\d), process (\\d+)$"))
                .match(lines[1]);
        QVERIFY2(started.hasMatch(), qPrintable(lines[1]));
        QCOMPARE(started.captured(2), offset);
        QCOMPARE(started.captured(3), pid);
        // The start time is local: its offset taken off gives the moment of the run,
        // and the file name carries the same local time.
        QDateTime startedAt = QDateTime::fromString(started.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        startedAt.setTimeSpec(Qt::UTC);
        // For example, -03:30 gives (3 × 60 + 30) × -1 = -210 minutes.
        const int offsetMinutes = (offset.mid(1, 2).toInt() * 60 + offset.mid(4, 2).toInt()) * (offset[0] == u'-' ? -1 : 1);
        // Taking the offset off a local time gives UTC: 09:00 at -03:30 becomes 12:30.
        startedAt = startedAt.addSecs(-60 * offsetMinutes);
        QVERIFY2(startedAt >= before && startedAt <= after, qPrintable(lines[1]));
        QCOMPARE(name.captured(1),
                 QString(started.captured(1)).remove(u'-').remove(u':').replace(u' ', u'-'));

        QVERIFY2(QRegularExpression(QStringLiteral("^System: .+ \\(\\w+\\), Qt \\d+\\.\\d+\\.\\d+, \\S.*$"))
                     .match(lines[2]).hasMatch(),
                 qPrintable(lines[2]));
        QCOMPARE(lines[3], header4);

        // Entries are in UTC whatever the local zone.
        const QRegularExpressionMatch entry =
            QRegularExpression(QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3})Z \\[Azure\\] (.*)$"))
                .match(lines[4]);
        QVERIFY2(entry.hasMatch(), qPrintable(lines[4]));
        QDateTime writtenAt = QDateTime::fromString(entry.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        writtenAt.setTimeSpec(Qt::UTC);
        QVERIFY2(writtenAt >= before && writtenAt <= after, qPrintable(lines[4]));
        // Entry text passes through the scrubber, so it is compared with the scrubbed form.
        QCOMPARE(entry.captured(2), SecretScrubber::scrub(QStringLiteral("GET vaults took 12 ms")));
    }

    void headerNamesTheProgramAsItIs()
    {
        // A name with spaces: the file name turns them into underscores, while the header keeps
        // them.
        QCoreApplication::setApplicationName(QStringLiteral("Corvane Key Vault"));
        const QTemporaryDir folder;

        const std::optional<QString> path = DiagnosticLog::turnOn(folder.path());

        QVERIFY(path);
        QVERIFY(QFileInfo(*path).fileName().startsWith(QStringLiteral("Corvane_Key_Vault-")));
        QVERIFY(linesOf(*path).value(0).startsWith(QStringLiteral("Corvane diagnostics log for Corvane Key Vault ")));
    }

    void turnOnTwiceKeepsTheOpenFile()
    {
        const QTemporaryDir folder;
        const QString otherFolder = folder.filePath(QStringLiteral("other"));

        const std::optional<QString> first = DiagnosticLog::turnOn(folder.path());
        // A second turnOn is ignored and returns the first path; the other folder is not even
        // created.
        const std::optional<QString> second = DiagnosticLog::turnOn(otherFolder);

        QVERIFY(first);
        QCOMPARE(second, first);
        QCOMPARE(DiagnosticLog::path(), first);
        QVERIFY(DiagnosticLog::isOn());
        QVERIFY(!QFileInfo::exists(otherFolder));
        QCOMPARE(linesOf(*first).filter(QStringLiteral("Corvane diagnostics log for ")).size(), 1);
        // Only the four header lines, so the second turnOn wrote nothing.
        QCOMPARE(linesOf(*first).size(), 4);
    }

    void turnOnWithAFolderThatCannotBeCreated()
    {
        const QTemporaryDir folder;
        // A plain file stands where a folder is needed, so blocker/logs cannot be created.
        const QString blocker = folder.filePath(QStringLiteral("blocker"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        QCOMPARE(DiagnosticLog::turnOn(blocker + QStringLiteral("/logs")), std::nullopt);
        QVERIFY(!DiagnosticLog::isOn());
        QCOMPARE(DiagnosticLog::path(), std::nullopt);
    }

    void turnOffWritesItsLastEntry()
    {
        const QTemporaryDir folder;
        const std::optional<QString> path = DiagnosticLog::turnOn(folder.path());
        QVERIFY(path);

        DiagnosticLog::turnOff();
        // A write after turnOff must be dropped.
        DiagnosticLog::write(QStringLiteral("Azure"), QStringLiteral("after the end"));

        QVERIFY(!DiagnosticLog::isOn());
        QCOMPARE(DiagnosticLog::path(), std::nullopt);
        const QStringList lines = linesOf(*path);
        // The header plus turnOff's closing entry, which is filed under the Log category.
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines[4].endsWith(QStringLiteral("Z [Log] ") + SecretScrubber::scrub(QStringLiteral("Diagnostics turned off."))));
    }

    void aFailedWriteTurnsTheLogOff()
    {
        const QTemporaryDir folder;
        const QHash<QString, QString> child = runChild(QStringLiteral("failing-disk"), childEnvironment(folder.path()));

        QVERIFY2(!child.contains(QStringLiteral("failed")), "the child did not finish");
        QCOMPARE(child.value(QStringLiteral("on")), QStringLiteral("no"));
        QCOMPARE(child.value(QStringLiteral("path-after")), QStringLiteral("none"));
        QCOMPARE(child.value(QStringLiteral("on-later")), QStringLiteral("no"));
        // Neither the failed entry nor the later one reached the file.
        const QStringList lines = linesOf(child.value(QStringLiteral("path")));
        QCOMPARE(lines.size(), 4);
        // Only the header reached the file.
        QCOMPARE(lines[3], header4);
    }

    void turnOnKeepsTheNineNewestEarlierLogs()
    {
        const QTemporaryDir folder;
        const QString app = DiagnosticLog::appName();
        // Two days back, so every planted log is older than the one turnOn makes.
        const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-2);
        const auto logName = [&](int i) {
            // Logs 00 to 11 share one pid and follow the log's own naming pattern.
            return QStringLiteral("%1-20250101-0000%2-000-4242.log").arg(app).arg(i, 2, 10, QChar(u'0'));
        };
        // Made newest first, so that neither the order of making nor of listing
        // decides the tie between logs 2 and 3 that share one time.
        for (int i = 11; i >= 0; --i)
            writeOldFile(folder.filePath(logName(i)), base.addSecs(3600 * (i == 3 ? 2 : i)));
        QStringList others;
        for (int i = 1; i <= 3; ++i) {
            // Crash reports, another program's log and a non-log file, all a year older, must
            // survive because they are not logs of this program.
            others << QStringLiteral("crash-%1-20200101-000000-000-4242-%2.log").arg(app).arg(i);
            writeOldFile(folder.filePath(others.last()), base.addYears(-1));
        }
        others << QStringLiteral("Other-20200101-000000-000-1.log") << app + QStringLiteral("-notes.txt");
        writeOldFile(folder.filePath(others[3]), base.addYears(-1));
        writeOldFile(folder.filePath(others[4]), base.addYears(-1));
        // A folder with a log's name is not a file, so it must be neither counted nor deleted.
        QVERIFY(QDir(folder.path()).mkdir(app + QStringLiteral("-archive.log")));

        const std::optional<QString> path = DiagnosticLog::turnOn(folder.path());

        QVERIFY(path);
        QStringList expected = others;
        for (int i = 3; i <= 11; ++i)
            expected << logName(i);
        // The new log itself, making ten logs of this program: nine earlier ones plus the new one.
        expected << QFileInfo(*path).fileName();
        expected.sort();
        QCOMPARE(filesIn(folder.path()), expected);
        QVERIFY(QFileInfo(folder.filePath(app + QStringLiteral("-archive.log"))).isDir());
    }

    void saveCrashNumbersItsFiles()
    {
        const QTemporaryDir folder;
        const QString app = QStringLiteral("DiagnosticLogTest");
        const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-30);
        QStringList earlier;
        for (int i = 0; i < 11; ++i) {
            // Eleven earlier crash reports a minute apart, numbered 00 to 10 in their time part.
            earlier << QStringLiteral("crash-%1-20250101-0000%2-000-4242-1.log").arg(app).arg(i, 2, 10, QChar(u'0'));
            writeOldFile(folder.filePath(earlier.last()), old.addSecs(60 * i));
        }
        const QString earlierLog = app + QStringLiteral("-20250101-000000-000-4242.log");
        // A year older still, yet as a log it must not be pruned as a crash report.
        writeOldFile(folder.filePath(earlierLog), old.addYears(-1));

        const QHash<QString, QString> child = runChild(QStringLiteral("crash"), childEnvironment(folder.path()));

        QVERIFY2(!child.contains(QStringLiteral("failed")), "the child did not finish");
        const QString pattern = QStringLiteral("^crash-%1-\\d{8}-\\d{6}-\\d{3}-%2-%3\\.log$")
                                    .arg(app, child.value(QStringLiteral("pid")));
        const QFileInfo first(child.value(QStringLiteral("first")));
        const QFileInfo second(child.value(QStringLiteral("second")));
        QVERIFY2(QRegularExpression(pattern.arg(1)).match(first.fileName()).hasMatch(), qPrintable(first.fileName()));
        QVERIFY2(QRegularExpression(pattern.arg(2)).match(second.fileName()).hasMatch(), qPrintable(second.fileName()));
        QCOMPARE(contentOf(first.filePath()), SecretScrubber::scrub(QStringLiteral("first report")).toUtf8());
        QCOMPARE(contentOf(second.filePath()), SecretScrubber::scrub(QStringLiteral("second report")).toUtf8());

        // Each save kept nine earlier crash files; the log is not a crash file.
        QStringList expected = earlier.mid(3);
        expected << first.fileName() << second.fileName() << earlierLog;
        expected.sort();
        QCOMPARE(filesIn(folder.path()), expected);
    }

    void logAndCrashReportsArePrivate_data()
    {
        QTest::addColumn<int>("umask");
        // Under umask 000 new files would be open to everyone unless the log sets their modes
        // itself.
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 000") << 000;
    }

    void logAndCrashReportsArePrivate()
    {
        QFETCH(int, umask);
        const QTemporaryDir home;
        const QString logs = home.filePath(QStringLiteral("Corvane/logs"));
        std::optional<QString> log;
        std::optional<QString> report;
        {
            // The umask holds only inside this block, while the log creates its folders and files.
            const ScopedUmask scoped(umask);
            log = DiagnosticLog::turnOn(logs);
            DiagnosticLog::write(QStringLiteral("Azure"), QStringLiteral("GET vaults took 12 ms"));
            report = DiagnosticLog::saveCrash(QStringLiteral("a report"), logs);
        }
        QVERIFY(log);
        QVERIFY(report);
        // Both folders it created are private to the owner, the parent as well as logs.
        QCOMPARE(modeOf(home.filePath(QStringLiteral("Corvane"))), 0700);
        QCOMPARE(modeOf(logs), 0700);
        QCOMPARE(modeOf(*log), 0600);
        QCOMPARE(modeOf(*report), 0600);
    }

    // Whoever may put links in the logs folder can put one at every name a file
    // may take in the coming seconds. None is written through: the missing file a
    // link points at is not made (a link to a file that exists would be deleted
    // by pruning first), the write fails, and the failure of a crash report is in
    // the log.
    void aLinkAtAFilesNameIsRefused_data()
    {
        QTest::addColumn<bool>("crashReport");
        QTest::newRow("log") << false;
        QTest::newRow("crash report") << true;
    }

    void aLinkAtAFilesNameIsRefused()
    {
        QFETCH(bool, crashReport);
        const QTemporaryDir logs;
        const QTemporaryDir elsewhere;
        const QTemporaryDir otherLogs;
        const QByteArray target = QFile::encodeName(elsewhere.filePath(QStringLiteral("not-made.txt")));
        const QString pid = QString::number(QCoreApplication::applicationPid());
        const QString prefix = logs.path() + u'/' + (crashReport ? QStringLiteral("crash-") : QString())
            + DiagnosticLog::appName() + u'-';
        // Taking a number here makes the next save's the one after it.
        const QString number = crashReport ? u'-' + QString::number(DiagnosticLog::nextCrashNumber() + 1) : QString();
        const QString suffix = u'-' + pid + number + QStringLiteral(".log");
        // The log takes its names from its clock: a link waits at the one name it will open.
        const QDateTime at(QDate(2026, 3, 14), QTime(15, 9, 26, 535));
        // A fixed clock makes the name the log will open predictable to the millisecond.
        DiagnosticLog::setClock([at] { return at; });
        // Brings the system clock back however the test ends.
        const auto systemClock = qScopeGuard([] { DiagnosticLog::setClock({}); });
        const QString name = prefix + QStringLiteral("20260314-150926-535") + suffix;
        // The link points at a file in another folder that does not exist yet.
        QVERIFY(::symlink(target.constData(), QFile::encodeName(name).constData()) == 0);

        if (crashReport) {
            // A log in another folder receives the crash report's failure entry.
            const std::optional<QString> log = DiagnosticLog::turnOn(otherLogs.path());
            QVERIFY(log);
            QCOMPARE(DiagnosticLog::saveCrash(QStringLiteral("a report"), logs.path()), std::nullopt);
            const QStringList failures =
                linesOf(*log).filter(QStringLiteral("[Crash] The crash report could not be saved: "));
            QCOMPARE(failures.size(), 1);
            QVERIFY2(failures.first().contains(QStringLiteral("symbolic link")), qPrintable(failures.first()));
        } else {
            QCOMPARE(DiagnosticLog::turnOn(logs.path()), std::nullopt);
            QVERIFY(!DiagnosticLog::isOn());
        }
        // The file the link points at was never created.
        QVERIFY(!QFile::exists(QFile::decodeName(target)));
        // No file was written into the logs folder.
        QCOMPARE(QDir(logs.path()).entryList(QDir::Files), QStringList());
    }

    void describeListsInnerErrors_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("expected");

        QTest::newRow("plain") << std::make_exception_ptr(std::runtime_error("connection reset"))
                               << QStringLiteral("std::runtime_error: connection reset");
        // Inner errors follow on their own lines, each indented and marked 'Inner:', from the
        // outermost to the innermost.
        QTest::newRow("inner errors")
            << std::make_exception_ptr(TimeoutException(
                   QStringLiteral("The request timed out."),
                   std::make_exception_ptr(Error(QStringLiteral("The vault did not answer."),
                                                 std::make_exception_ptr(std::runtime_error("connection reset"))))))
            << QStringLiteral("Corvane::Core::TimeoutException: The request timed out.\n"
                              "  Inner: Corvane::Core::Error: The vault did not answer.\n"
                              "  Inner: std::runtime_error: connection reset");

        std::exception_ptr nested;
        try {
            try {
                throw std::invalid_argument("line 3 is not a rule");
            } catch (...) {
                // std::throw_with_nested attaches the exception being handled, and describe must
                // follow that nesting too.
                std::throw_with_nested(Error(QStringLiteral("The rules could not be read.")));
            }
        } catch (...) {
            nested = std::current_exception();
        }
        QTest::newRow("nested exception") << nested
                                          << QStringLiteral("Corvane::Core::Error: The rules could not be read.\n"
                                                            "  Inner: std::invalid_argument: line 3 is not a rule");
        // A thrown value that is not a class shows its type name and an empty message.
        QTest::newRow("not an exception class") << std::make_exception_ptr(42) << QStringLiteral("int: ");
        QTest::newRow("a secret in an inner error")
            << std::make_exception_ptr(Error(QStringLiteral("Sign-in failed."),
                                             std::make_exception_ptr(std::runtime_error("client_secret=Hunter2Inner"))))
            << QStringLiteral("Corvane::Core::Error: Sign-in failed.\n"
                              "  Inner: std::runtime_error: client_secret=Hunter2Inner");
    }

    void describeListsInnerErrors()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, expected);

        // The expectation is scrubbed the same way, so this holds whatever the scrubber replaces;
        // the next line checks that the inner secret is really gone.
        QCOMPARE(DiagnosticLog::describe(error), SecretScrubber::scrub(expected));
        QVERIFY(!DiagnosticLog::describe(error).contains(QStringLiteral("Hunter2Inner")));
    }

    void errorWritesTheScrubbedDescription()
    {
        const QTemporaryDir folder;
        const std::optional<QString> path = DiagnosticLog::turnOn(folder.path());
        QVERIFY(path);
        const Error failure(QStringLiteral("Sign-in refused for password=Hunter2Secret"),
                            std::make_exception_ptr(std::runtime_error("HTTP 401")));

        // The entry is the action, then 'failed:', then the description of the error.
        DiagnosticLog::error(QStringLiteral("SignIn"), QStringLiteral("Signing in"), failure);

        const QString text = QString::fromUtf8(contentOf(*path));
        QVERIFY(!text.contains(QStringLiteral("Hunter2Secret")));
        // A description over several lines continues without further time stamps.
        const QString entry = QStringLiteral("Signing in failed: ") + DiagnosticLog::describe(failure);
        // The whole entry is scrubbed once more, on top of describe's own scrubbing.
        QVERIFY2(text.endsWith(QStringLiteral("Z [SignIn] ") + SecretScrubber::scrub(entry) + u'\n'), qPrintable(text));
    }

    void appNameKeepsLettersDigitsAndDots_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");

        QTest::newRow("plain") << QStringLiteral("CorvaneKeyVault") << QStringLiteral("CorvaneKeyVault");
        // Each space, hyphen, slash or other sign becomes one underscore.
        QTest::newRow("separators") << QStringLiteral("corvane-key vault/1!") << QStringLiteral("corvane_key_vault_1_");
        QTest::newRow("dots stay") << QStringLiteral("Corvane.Desktop") << QStringLiteral("Corvane.Desktop");
        QTest::newRow("other letters and digits") << QStringLiteral("Prüfung名前٣") << QStringLiteral("Prüfung名前٣");
        // Characters are judged as whole code points: a letter outside the basic plane, stored as
        // a surrogate pair, stays, while a symbol there becomes a single underscore, not two.
        QTest::newRow("letter outside the basic plane") << QStringLiteral("a\U0001D400b") << QStringLiteral("a\U0001D400b");
        QTest::newRow("symbol outside the basic plane") << QStringLiteral("a\U0001F600b") << QStringLiteral("a_b");
        // An empty application name falls back to the executable's name.
        QTest::newRow("unset is the executable") << QString() << QStringLiteral("DiagnosticLogTest");
    }

    void appNameKeepsLettersDigitsAndDots()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);

        QCoreApplication::setApplicationName(name);

        QCOMPARE(DiagnosticLog::appName(), expected);
    }
};

int main(int argc, char **argv)
{
    // A child run skips the test runner and reports through runChild.
    if (const QByteArray mode = qgetenv(childModeVariable); !mode.isEmpty()) {
        CorvaneTest::TemporaryHome home;
        QCoreApplication app(argc, argv);
        return runChild(mode);
    }
    // Cleared so that an outside setting cannot turn on the parent's log at first use.
    qunsetenv("CORVANE_DIAGNOSTICS");
    return CorvaneTest::run<QCoreApplication, DiagnosticLogTest>(argc, argv);
}

#include "DiagnosticLogTest.moc"
