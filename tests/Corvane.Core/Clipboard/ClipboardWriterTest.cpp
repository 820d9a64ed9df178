/*
 * Tests ClipboardWriter::setText, which hands text to the first external clipboard tool that
 * works, trying wl-copy, then xclip, then xsel, by putting fake shell-script tools on PATH.
 * installFake writes each fake; calls and inputOf read back what the fakes recorded. init gives
 * every test fresh folders and a PATH holding only the fakes, and cleanup kills any leftover
 * background child and restores PATH. The data rows pin down the fallback order, which failure
 * message wins, and how signals, missing files and start failures count.
 */
#include <Corvane.Core/Clipboard/ClipboardWriter.h>
#include <Corvane.Core/Error.h>
#include <support/TestMain.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <optional>

#include <sys/types.h>

using Corvane::Core::InvalidOperationException;
using Corvane::Core::Clipboard::ClipboardWriter;
using namespace Qt::StringLiterals;

namespace {

// Expected verbatim when no tool could be found at all; a tool that was found but failed gives
// lastSaid instead.
const QString notFound = u"No clipboard tool found. Install wl-clipboard (Wayland) or xclip (X11)."_s;
// Prefix of the failure message, followed by what the last tool that ran or could not start
// reported.
const QString lastSaid = u"No clipboard tool worked. The last said: "_s;

// A call as the fakes record it: the tool name, then each argument in brackets.
const QString wlCopyCall = u"wl-copy"_s;
const QString xclipCall = u"xclip [-selection] [clipboard]"_s;
const QString xselCall = u"xsel [--clipboard] [--input]"_s;

// The message setText fails with, or an empty text when it succeeds.
QString failureOf(const QString &text)
{
    try {
        ClipboardWriter::setText(text);
        return QString();
    } catch (const InvalidOperationException &failure) {
        return failure.message();
    }
}

} // namespace

// Each test runs with PATH holding only a folder of fake clipboard tools, so the
// real ones on this machine are out of sight. The fakes record how they were
// called and what arrived on their standard input.
class ClipboardWriterTest : public QObject
{
    Q_OBJECT

private:
    // PATH as it was before the tests, put back in cleanup and searched by realXclip for the real
    // tools.
    QByteArray m_originalPath;
    // Absolute paths found while the real PATH was in place, since the fakes run with a PATH
    // holding neither tool.
    QString m_cat;
    QString m_sleep;
    // Recreated for each test in init, so no fake or record carries over from an earlier row.
    std::unique_ptr<QTemporaryDir> m_tools;
    // Holds the calls file and each fake's .in and .pid files.
    std::unique_ptr<QTemporaryDir> m_record;
    QList<pid_t> m_leftRunning;

    // Writes a fake tool. Behaviours: an exit code ("0", "1", ...), "missing",
    // "not executable", "killed" (by SIGKILL), "bad interpreter" (exec fails),
    // "reads nothing" (exits 0 at once) and "background" (leaves a child running
    // that keeps the inherited output open, as the real tools do).
    void installFake(const QString &name, const QString &behaviour)
    {
        // No file is written, so the tool is not on PATH at all.
        if (behaviour == u"missing")
            return;
        const QString record = m_record->path();
        const QString input = u"'%1/%2.in'"_s.arg(record, name);
        QString script = u"#!/bin/sh\n"_s;
        // exec fails on this line, so nothing below runs and no call is recorded, which is why
        // that row expects no calls.
        if (behaviour == u"bad interpreter")
            script = u"#!/nonexistent/interpreter\n"_s;
        // Appends one line per run: the name, then " [arg]" for each argument, so xclip -selection
        // clipboard gives "xclip [-selection] [clipboard]".
        script += u"printf '%s' '%1' >> '%2/calls'\n"
                  "for a in \"$@\"; do printf ' [%s]' \"$a\" >> '%2/calls'; done\n"
                  "printf '\\n' >> '%2/calls'\n"_s.arg(name, record);
        bool executable = true;
        bool ok = false;
        const int exitCode = behaviour.toInt(&ok);
        if (ok) {
            // Copies standard input into name.in, then exits with the given code.
            script += u"'%1' > %2\nexit %3\n"_s.arg(m_cat, input).arg(exitCode);
        } else if (behaviour == u"not executable") {
            script += u"'%1' > %2\nexit 0\n"_s.arg(m_cat, input);
            executable = false;
        } else if (behaviour == u"killed") {
            // The shell kills itself with signal 9, which the writer reports as exit code 137,
            // that is 128 + 9.
            script += u"'%1' > %2\nkill -9 $$\n"_s.arg(m_cat, input);
        } else if (behaviour == u"reads nothing") {
            // Exits without reading standard input, so the writer finds the pipe closed.
            script += u"exit 0\n"_s;
        } else if (behaviour == u"background") {
            // sleep runs in the background with the script's output, and its process id goes to
            // name.pid for the test to find and kill.
            script += u"'%1' > %2\n'%3' 60 &\necho $! > '%4/%5.pid'\nexit 0\n"_s.arg(m_cat, input, m_sleep, record,
                                                                                   name);
        } else if (behaviour != u"bad interpreter") {
            // QFAIL and QVERIFY in this helper return only from it; the test goes on but is
            // already marked failed.
            QFAIL(qPrintable(u"Unknown fake behaviour: "_s + behaviour));
        }

        QFile file(m_tools->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(script.toUtf8());
        file.close();
        // Owner-only permissions; the execute bit is left off for the not executable behaviour.
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            permissions |= QFile::ExeOwner;
        QVERIFY(file.setPermissions(permissions));
    }

    QStringList calls() const
    {
        QFile file(m_record->filePath(u"calls"_s));
        // No calls file means no fake ran, so the list is empty.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // SkipEmptyParts drops the empty piece after the final newline.
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QByteArray inputOf(const QString &name) const
    {
        QFile file(m_record->filePath(name + u".in"_s));
        // Gives a placeholder when no input file exists, so the empty text row still fails if the
        // tool was never fed.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(nothing arrived)");
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_originalPath = qgetenv("PATH");
        m_cat = QStandardPaths::findExecutable(u"cat"_s);
        m_sleep = QStandardPaths::findExecutable(u"sleep"_s);
        QVERIFY(!m_cat.isEmpty());
        QVERIFY(!m_sleep.isEmpty());
    }

    void init()
    {
        m_tools = std::make_unique<QTemporaryDir>();
        m_record = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tools->isValid());
        QVERIFY(m_record->isValid());
        // From here on only the fakes can be found by name; the fakes themselves reach sh, cat and
        // sleep by absolute path.
        qputenv("PATH", QFile::encodeName(m_tools->path()));
    }

    void cleanup()
    {
        // Kills sleeps started by the background fake, which would otherwise live on for 60
        // seconds.
        for (const pid_t pid : std::as_const(m_leftRunning))
            ::kill(pid, SIGKILL);
        m_leftRunning.clear();
        qputenv("PATH", m_originalPath);
    }

    void toolChoice_data()
    {
        QTest::addColumn<QString>("wlCopy");
        QTest::addColumn<QString>("xclip");
        QTest::addColumn<QString>("xsel");
        QTest::addColumn<QStringList>("expectedCalls");
        QTest::addColumn<QString>("expectedFailure");

        QTest::newRow("wl-copy works: only it runs") << u"0"_s << u"0"_s << u"0"_s << QStringList{wlCopyCall} << QString();
        QTest::newRow("missing wl-copy is skipped")
            << u"missing"_s << u"0"_s << u"0"_s << QStringList{xclipCall} << QString();
        QTest::newRow("only xsel installed")
            << u"missing"_s << u"missing"_s << u"0"_s << QStringList{xselCall} << QString();
        QTest::newRow("a file that is not executable counts as missing")
            << u"not executable"_s << u"0"_s << u"0"_s << QStringList{xclipCall} << QString();
        QTest::newRow("failing wl-copy falls through to xclip")
            << u"1"_s << u"0"_s << u"0"_s << QStringList{wlCopyCall, xclipCall} << QString();
        QTest::newRow("wl-copy fails, the others are missing")
            << u"1"_s << u"missing"_s << u"missing"_s << QStringList{wlCopyCall}
            << lastSaid + u"wl-copy failed with exit code 1."_s;
        // When every tool fails, the message names the last one tried, xsel with its code 3.
        QTest::newRow("all fail: the last one is reported")
            << u"1"_s << u"2"_s << u"3"_s << QStringList{wlCopyCall, xclipCall, xselCall}
            << lastSaid + u"xsel failed with exit code 3."_s;
        // A missing xsel after a failing xclip leaves xclip's failure as the message.
        QTest::newRow("a failure is kept past a missing tool")
            << u"1"_s << u"2"_s << u"missing"_s << QStringList{wlCopyCall, xclipCall}
            << lastSaid + u"xclip failed with exit code 2."_s;
        QTest::newRow("none installed") << u"missing"_s << u"missing"_s << u"missing"_s << QStringList() << notFound;
        QTest::newRow("only tools that are not executable")
            << u"not executable"_s << u"not executable"_s << u"not executable"_s << QStringList() << notFound;
        // A death by signal is reported as an exit code, not as a start failure.
        QTest::newRow("killed by a signal")
            << u"killed"_s << u"missing"_s << u"missing"_s << QStringList{wlCopyCall}
            << lastSaid + u"wl-copy failed with exit code 137."_s;
        // The interpreter cannot be found, so no call is recorded, yet the failure names wl-copy.
        QTest::newRow("installed but cannot be started")
            << u"bad interpreter"_s << u"missing"_s << u"missing"_s << QStringList()
            << lastSaid + u"Could not start wl-copy."_s;
        QTest::newRow("cannot be started, then xclip works")
            << u"bad interpreter"_s << u"0"_s << u"missing"_s << QStringList{xclipCall} << QString();
    }

    void toolChoice()
    {
        QFETCH(QString, wlCopy);
        QFETCH(QString, xclip);
        QFETCH(QString, xsel);
        QFETCH(QStringList, expectedCalls);
        QFETCH(QString, expectedFailure);
        installFake(u"wl-copy"_s, wlCopy);
        installFake(u"xclip"_s, xclip);
        installFake(u"xsel"_s, xsel);

        const QString text = u"sample value"_s;
        QCOMPARE(failureOf(text), expectedFailure);
        QCOMPARE(calls(), expectedCalls);
        if (expectedFailure.isEmpty()) {
            // The first word of the last call names the tool that won, for example xclip, whose
            // input file must hold the text.
            const QString winner = expectedCalls.last().section(u' ', 0, 0);
            QCOMPARE(inputOf(winner), text.toUtf8());
        }
    }

    void textArrivesByteExact_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << u"p@ss w0rd!"_s;
        QTest::newRow("non-ASCII, no byte-order mark") << u"Grüße – 秘密 🔑"_s;
        QTest::newRow("trailing newline kept") << u"line one\nline two\n"_s;
        QTest::newRow("CR, tab and quotes") << u"a\r\nb\t'c' \"d\" $e `f`"_s;
        // The tool must still run, so its .in file exists and holds zero bytes.
        QTest::newRow("empty text still runs the tool") << QString();
    }

    void textArrivesByteExact()
    {
        QFETCH(QString, text);
        installFake(u"wl-copy"_s, u"0"_s);
        installFake(u"xclip"_s, u"0"_s);

        ClipboardWriter::setText(text);

        // wl-copy succeeds, so xclip must not run.
        QCOMPARE(calls(), QStringList{wlCopyCall});
        QCOMPARE(inputOf(u"wl-copy"_s), text.toUtf8());
    }

    // A tool that exits without reading leaves the text unwritten: that is a
    // failure (and must not kill this process with SIGPIPE), even with exit code 0.
    void toolThatStopsReading_data()
    {
        QTest::addColumn<QString>("xclip");
        QTest::addColumn<QString>("expectedFailure");
        QTest::newRow("falls through to the next tool") << u"0"_s << QString();
        QTest::newRow("reported when it was the last")
            << u"missing"_s << lastSaid + u"Could not write the text to wl-copy."_s;
    }

    void toolThatStopsReading()
    {
        QFETCH(QString, xclip);
        QFETCH(QString, expectedFailure);
        installFake(u"wl-copy"_s, u"reads nothing"_s);
        installFake(u"xclip"_s, xclip);
        // Far more than a pipe holds, so the writer is certain to meet the closed end.
        const QString text = QString(4 * 1024 * 1024, u'x') + u"é\n"_s;

        QCOMPARE(failureOf(text), expectedFailure);
        if (expectedFailure.isEmpty())
            QVERIFY(inputOf(u"xclip"_s) == text.toUtf8());
    }

    // The real tools leave a copy of themselves running to serve the clipboard,
    // holding on to the output they inherited. The call returns when the tool
    // exits, while that copy still runs.
    void backgroundCopyDoesNotHoldUpTheCall()
    {
        installFake(u"wl-copy"_s, u"background"_s);

        ClipboardWriter::setText(u"sample value"_s);

        QFile pidFile(m_record->filePath(u"wl-copy.pid"_s));
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        // The fake wrote the background sleep's process id before exiting.
        const pid_t child = pid_t(pidFile.readAll().trimmed().toLongLong());
        QVERIFY(child > 0);
        // Recorded before the checks below, so cleanup still kills it if one of them fails.
        m_leftRunning.append(child);
        // Signal 0 only tests that the process exists: it still runs after setText has returned.
        QCOMPARE(::kill(child, 0), 0);
        QCOMPARE(inputOf(u"wl-copy"_s), u"sample value"_s.toUtf8());
    }

    // The real xclip on the test display, read back by xclip itself.
    void realXclip()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("No X display");
        // The current PATH holds only fakes, so the real tools are looked up on the original one.
        const QStringList systemPath = QString::fromLocal8Bit(m_originalPath).split(u':', Qt::SkipEmptyParts);
        const QString xclip = QStandardPaths::findExecutable(u"xclip"_s, systemPath);
        const QString xsel = QStandardPaths::findExecutable(u"xsel"_s, systemPath);
        if (xclip.isEmpty() || xsel.isEmpty())
            QSKIP("xclip and xsel are not both installed");
        // A link to the real xclip in the fakes' folder; with wl-copy absent there, setText uses
        // it.
        QVERIFY(QFile::link(xclip, m_tools->filePath(u"xclip"_s)));

        // xclip's background copy keeps serving the clipboard until another
        // program takes the selection; clearing it ends that copy so nothing
        // outlives the test.
        const auto release = qScopeGuard([&] {
            QProcess::execute(xsel, {u"--clipboard"_s, u"--clear"_s});
        });

        const QString text = u"Grüße – 秘密 🔑\nsecond line\n"_s;
        ClipboardWriter::setText(text);

        // The background copy takes the selection a moment after setText returns
        // (later still on a loaded machine): read until it answers.
        const auto readClipboard = [&xclip]() -> std::optional<QByteArray> {
            QProcess readBack;
            // xclip -o needs no input; standard input is the null device, so nothing from this
            // process reaches it.
            readBack.setStandardInputFile(QProcess::nullDevice());
            readBack.start(xclip, {u"-selection"_s, u"clipboard"_s, u"-o"_s});
            // Waits without a time limit; a failed read returns nullopt so QTRY tries again.
            if (!readBack.waitForFinished(-1) || readBack.exitCode() != 0)
                return std::nullopt;
            return readBack.readAllStandardOutput();
        };
        std::optional<QByteArray> read;
        QTRY_VERIFY_WITH_TIMEOUT((read = readClipboard()).has_value(), 10000);
        QCOMPARE(*read, text.toUtf8());
    }
};

CORVANE_TEST_MAIN(ClipboardWriterTest)
#include "ClipboardWriterTest.moc"
