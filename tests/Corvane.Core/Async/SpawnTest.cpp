/*
 * Checks what spawn writes to the diagnostic log for a task it runs under a label with nobody
 * awaiting it: a failure becomes a single "Task" entry naming the label and the error, with each
 * inner error on a following line, while a stop or a success writes nothing. initTestCase turns
 * logging on once, into a temporary folder kept for the whole test object.
 */
#include <Corvane.Core/Async/Cancellation.h>
#include <Corvane.Core/Async/Spawn.h>
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/Error.h>
#include <support/LogLines.h>
#include <support/TestMain.h>

#include <QTemporaryDir>

#include <chrono>

using namespace Corvane::Core;
using namespace Corvane::Core::Async;
using Corvane::Core::Diagnostics::DiagnosticLog;
using namespace std::chrono_literals;

namespace {

QCoro::Task<void> failLater(bool *ran)
{
    co_await delayAsync(5ms);
    *ran = true;
    // The inner exception_ptr is what the log must show as the Inner line.
    throw Error(QStringLiteral("The vault list could not be read."),
                std::make_exception_ptr(Error(QStringLiteral("The connection was reset."))));
}

// Sets the flag before its first await, so spawn has already run it that far when it returns,
// which the plain check right after spawn relies on.
QCoro::Task<void> stopLater(std::stop_token cancel, bool *ran)
{
    *ran = true;
    co_await delayAsync(10s, cancel);
}

QCoro::Task<void> succeedLater(bool *ran)
{
    co_await delayAsync(5ms);
    *ran = true;
}

} // namespace

class SpawnTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_logs.isValid());
        QVERIFY(DiagnosticLog::turnOn(m_logs.path()));
    }

    void aFailureNobodyAwaitsIsLoggedUnderTask()
    {
        CorvaneTest::LogLines log;
        bool ran = false;
        spawn(failLater(&ran), QStringLiteral("Loading the vaults"));
        QTRY_VERIFY(ran);
        QTRY_VERIFY(!log.entries(QStringLiteral("Task")).isEmpty());
        // Lets pending work run before counting again, so a second entry for the same failure
        // would show.
        CorvaneTest::settle();
        const QStringList entries = log.entries(QStringLiteral("Task"));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first(),
                 QStringLiteral("Loading the vaults failed: Corvane::Core::Error: The vault list could not be read."));
        // The inner error continues the entry on the next line, without a time stamp.
        const QString file = [&] {
            QFile f(*DiagnosticLog::path());
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        }();
        QVERIFY(file.contains(QStringLiteral("\n  Inner: Corvane::Core::Error: The connection was reset.")));
    }

    void aStopAndASuccessWriteNothing()
    {
        CorvaneTest::LogLines log;
        bool stoppedRan = false, succeededRan = false;
        std::stop_source stop;
        spawn(stopLater(stop.get_token(), &stoppedRan), QStringLiteral("Waiting"));
        spawn(succeedLater(&succeededRan), QStringLiteral("Succeeding"));
        QVERIFY(stoppedRan);
        stop.request_stop();
        QTRY_VERIFY(succeededRan);
        // Gives a late entry time to appear before checking that none did.
        CorvaneTest::pump(50);
        QVERIFY(log.entries(QStringLiteral("Task")).isEmpty());
    }

private:
    QTemporaryDir m_logs;
};

CORVANE_TEST_MAIN(SpawnTest)
#include "SpawnTest.moc"
