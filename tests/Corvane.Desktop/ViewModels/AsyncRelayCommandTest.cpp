/*
 * Exercises AsyncRelayCommand, a command whose body is a coroutine. Each test wraps one of two
 * coroutine bodies that record into a shared Probe, runs the command, and waits with QTRY macros
 * or the test-support helpers for the run to settle. initTestCase turns the diagnostic log on in a
 * temporary folder before any test runs. init installs a ScreenErrors handler that collects one
 * line per reported failure into a fresh Reports list, and cleanup removes it, so each test starts
 * with no error on record. A body that takes a std::stop_token gets a cancel command; a body
 * without one does not.
 */
#include <Corvane.Core/Async/Cancellation.h>
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/Error.h>
#include <Corvane.Desktop/Diagnostics/ScreenErrors.h>
#include <Corvane.Desktop/ViewModels/AsyncRelayCommand.h>
#include <support/LogLines.h>
#include <support/TestMain.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

using namespace Corvane::Core;
using namespace std::chrono_literals;
using Corvane::Core::Async::delayAsync;
using Corvane::Core::Diagnostics::DiagnosticLog;
using Corvane::Desktop::Diagnostics::ScreenErrors;
using Corvane::Desktop::ViewModels::AsyncRelayCommand;

namespace {

// What a body saw, shared with the test (bodies outlive nothing here).
struct Probe
{
    // Counts of bodies entered and of bodies that got past their delay; comparing the two shows
    // whether a run was cut short.
    int started = 0;
    int finished = 0;
    // Set only in stoppableWork's cancel path, and read from the token itself, so true means the
    // stop request reached the body rather than some other exception ending it.
    bool stopSeen = false;
    // When set before a run, work throws after its delay, which gives a failure that surfaces
    // asynchronously.
    bool fail = false;
};

// Counts a start, waits for duration, then either throws Error or counts a finish. The throw comes
// after the first co_await, so it reaches the command from the event loop, not from inside
// execute().
QCoro::Task<void> work(std::shared_ptr<Probe> probe, std::chrono::milliseconds duration)
{
    ++probe->started;
    co_await delayAsync(duration);
    if (probe->fail)
        throw Error(QStringLiteral("The vault could not be read."));
    ++probe->finished;
}

// Waits 30 seconds, so a test only ends quickly if cancellation reaches the delay. On
// OperationCanceledException it records whether the token asked to stop.
QCoro::Task<void> stoppableWork(std::shared_ptr<Probe> probe, std::stop_token cancel)
{
    ++probe->started;
    try {
        co_await delayAsync(30s, cancel);
    } catch (const OperationCanceledException &) {
        probe->stopSeen = cancel.stop_requested();
        // Rethrowing keeps finished at zero and lets the command tell a cancelled run from a
        // failed one.
        throw;
    }
    ++probe->finished;
}

// Held through a shared_ptr so that the handler lambda installed in init keeps its own copy alive
// for as long as the handler exists.
struct Reports
{
    QStringList entries;
};

} // namespace

class AsyncRelayCommandTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_logs.isValid());
        // Logging must be on for withoutAHandlerTheFailureIsLoggedUnderTask to find its line under
        // the "Task" category.
        QVERIFY(DiagnosticLog::turnOn(m_logs.path()));
    }

    void init()
    {
        m_reports = std::make_shared<Reports>();
        // Keeps only the first line of describe(), which, going by the expected strings, begins
        // with the exception's type name, for example "Loading the vaults: Corvane::Core::Error:
        // The vault could not be read.".
        ScreenErrors::setHandler([reports = m_reports](const QString &what, std::exception_ptr error) {
            reports->entries << what + QStringLiteral(": ") + DiagnosticLog::describe(error).section(QLatin1Char('\n'), 0, 0);
        });
    }

    // Clears the handler so it cannot outlive the test that installed it.
    void cleanup() { ScreenErrors::setHandler({}); }

    void aSecondRunIsRefusedWhileOneIsUnderWay()
    {
        auto probe = std::make_shared<Probe>();
        AsyncRelayCommand command([probe] { return work(probe, 50ms); });
        QSignalSpy running(&command, &AsyncRelayCommand::isRunningChanged);
        QSignalSpy executable(&command, &AsyncRelayCommand::canExecuteChanged);
        QVERIFY(command.canExecute());
        command.execute();
        QVERIFY(command.isRunning());
        QVERIFY(!command.canExecute());
        // Starting a run sends one canExecuteChanged; the end of the run sends the second, which
        // is checked below.
        QCOMPARE(executable.count(), 1);
        // Refused in execute() itself, not only through canExecute.
        command.execute();
        // Calls execute by name through the meta-object, as QML would; the probe still shows a
        // single start.
        QVERIFY(QMetaObject::invokeMethod(&command, "execute"));
        QCOMPARE(probe->started, 1);
        QTRY_VERIFY(!command.isRunning());
        QCOMPARE(probe->finished, 1);
        QVERIFY(command.canExecute());
        // isRunning went true and then false, so exactly two changes.
        QCOMPARE(running.count(), 2);
        QCOMPARE(executable.count(), 2);
        command.execute();
        QCOMPARE(probe->started, 2);
        QTRY_COMPARE(probe->finished, 2);
        QVERIFY(m_reports->entries.isEmpty());
    }

    void thePredicateStillCounts()
    {
        auto probe = std::make_shared<Probe>();
        bool allowed = false;
        // The predicate reads allowed by reference, so canExecute sees the new value at once
        // without any notify.
        AsyncRelayCommand command([probe] { return work(probe, 1ms); }, [&] { return allowed; });
        QVERIFY(!command.canExecute());
        command.execute();
        QCOMPARE(probe->started, 0);
        allowed = true;
        QVERIFY(command.canExecute());
    }

    void executeAsyncEndsWithTheRun()
    {
        auto probe = std::make_shared<Probe>();
        AsyncRelayCommand command([probe] { return work(probe, 20ms); });
        // wait returns only when the task from executeAsync has completed, so finished is already
        // 1 without a QTRY.
        CorvaneTest::wait(command.executeAsync());
        QCOMPARE(probe->finished, 1);
        QVERIFY(!command.isRunning());
    }

    void cancelReachesTheBodyAsAStopRequest()
    {
        auto probe = std::make_shared<Probe>();
        AsyncRelayCommand command([probe](std::stop_token cancel) { return stoppableWork(probe, cancel); });
        QVERIFY(command.cancelCommand());
        QVERIFY(!command.cancelCommand()->canExecute());
        command.execute();
        // The cancel command can execute only while a run is under way.
        QVERIFY(command.cancelCommand()->canExecute());
        QSignalSpy cancelable(command.cancelCommand(), &Corvane::Desktop::ViewModels::RelayCommand::canExecuteChanged);
        command.cancelCommand()->execute();
        QVERIFY(!command.cancelCommand()->canExecute());
        QTRY_VERIFY(!command.isRunning());
        QVERIFY(probe->stopSeen);
        QCOMPARE(probe->finished, 0);
        // Cancelling and the run's end each change the cancel command's state, but the exact
        // number of signals is not fixed, hence the lower bound.
        QVERIFY(cancelable.count() >= 2);
        // The stop was the user's wish: no error shown.
        QVERIFY(m_reports->entries.isEmpty());
        // And the next run gets a fresh token.
        command.execute();
        // The body suspends on its delay, so the command is still running right after execute
        // returns.
        QVERIFY(command.isRunning());
        QVERIFY(command.cancelCommand()->canExecute());
        command.cancelCommand()->execute();
        QTRY_VERIFY(!command.isRunning());
        // A start count of two shows that the second run entered the body with a token that was
        // not already stopped.
        QCOMPARE(probe->started, 2);
    }

    void aBodyWithoutAStopTokenHasNoCancelCommand()
    {
        auto probe = std::make_shared<Probe>();
        AsyncRelayCommand command([probe] { return work(probe, 1ms); });
        // Checked both directly and through the Qt property that QML reads.
        QCOMPARE(command.cancelCommand(), nullptr);
        QCOMPARE(command.property("cancelCommand").value<QObject *>(), nullptr);
    }

    void aThrowingBodyReachesTheErrorPathAndLeavesTheCommandUsable()
    {
        auto probe = std::make_shared<Probe>();
        probe->fail = true;
        AsyncRelayCommand command([probe] { return work(probe, 5ms); }, {}, QStringLiteral("Loading the vaults"));
        command.execute();
        QTRY_VERIFY(!command.isRunning());
        // The report is the command's label, ": ", and the first line of the described error.
        QCOMPARE(m_reports->entries,
                 QStringList{QStringLiteral("Loading the vaults: Corvane::Core::Error: The vault could not be read.")});
        QVERIFY(command.canExecute());
        probe->fail = false;
        command.execute();
        QTRY_COMPARE(probe->finished, 1);
        // The successful rerun adds no report.
        QCOMPARE(m_reports->entries.size(), 1);
    }

    void aBodyThatThrowsBeforeItsFirstAwaitIsCaughtToo()
    {
        // The lambda has no co_await, so it is a plain function: the throw leaves the call made
        // inside execute() itself, and the command has to catch it there.
        AsyncRelayCommand command([]() -> QCoro::Task<void> { throw Error(QStringLiteral("No vault chosen.")); },
                                  {}, QStringLiteral("Opening"));
        command.execute();
        // No QTRY is needed because the failure and its report happen synchronously within
        // execute().
        QVERIFY(!command.isRunning());
        QCOMPARE(m_reports->entries.size(), 1);
    }

    void withoutAHandlerTheFailureIsLoggedUnderTask()
    {
        // With no handler, the failure goes to the diagnostic log under "Task", worded as "<label>
        // failed: <error>".
        ScreenErrors::setHandler({});
        CorvaneTest::LogLines log;
        auto probe = std::make_shared<Probe>();
        probe->fail = true;
        AsyncRelayCommand command([probe] { return work(probe, 1ms); }, {}, QStringLiteral("Loading the vaults"));
        command.execute();
        QTRY_VERIFY(!command.isRunning());
        QCOMPARE(log.entries(QStringLiteral("Task")),
                 QStringList{QStringLiteral(
                     "Loading the vaults failed: Corvane::Core::Error: The vault could not be read.")});
    }

    void aCommandDeletedMidRunStopsItsBody()
    {
        auto probe = std::make_shared<Probe>();
        // Created on the heap so it can be deleted while its body is still suspended.
        auto *command = new AsyncRelayCommand([probe](std::stop_token cancel) { return stoppableWork(probe, cancel); });
        command->execute();
        QCOMPARE(probe->started, 1);
        delete command;
        // Deleting the command requests a stop on the running body's token; the body's catch block
        // then sets stopSeen.
        QTRY_VERIFY(probe->stopSeen);
        // Keeps the event loop going a little longer so that any late report would have arrived
        // before the check.
        CorvaneTest::pump(20);
        QVERIFY(m_reports->entries.isEmpty());
    }

private:
    // Temporary folder for the diagnostic log; it lives as long as the test object.
    QTemporaryDir m_logs;
    std::shared_ptr<Reports> m_reports;
};

CORVANE_TEST_MAIN(AsyncRelayCommandTest)
#include "AsyncRelayCommandTest.moc"
