/*
 * Exercises AsyncLimiter, which hands out a fixed number of permits and queues further callers in
 * arrival order, together with whenAllAsync, delayAsync and LinkedStopSource. Each worker takes a
 * permit, notes its id and the running count in a shared Probe, waits out its delay, then counts
 * itself out and keeps the permit until the coroutine returns. Tests create the tasks, which run
 * at once up to their first suspension, drive them with CorvaneTest::wait, and finally check that
 * inUse and waiting are back to zero.
 */
#include <Corvane.Core/Async/AsyncLimiter.h>
#include <Corvane.Core/Async/Cancellation.h>
#include <Corvane.Core/Async/WhenAll.h>
#include <Corvane.Core/Error.h>
#include <support/TestMain.h>

#include <QCoroTask>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

using namespace Corvane::Core;
using namespace Corvane::Core::Async;
using namespace std::chrono_literals;

namespace {

struct Probe
{
    // Workers currently holding a permit and still inside their delay.
    int inFlight = 0;
    // Highest value inFlight reached; the limit held if this never exceeds the limiter's count.
    int peak = 0;
    // Worker ids in the order they got their permits, which shows the queue's order.
    std::vector<int> started;
};

// Waits for a permit, counts itself in while it works, and returns its id; a stop requested while
// it queues ends it at the acquire with OperationCanceledException, so it never reaches started.
QCoro::Task<int> worker(AsyncLimiter *limiter, Probe *probe, int id, std::chrono::milliseconds work,
                        std::stop_token cancel)
{
    auto permit = co_await limiter->acquireAsync(cancel);
    probe->started.push_back(id);
    // Increments first, then compares, so peak counts this worker too: the fourth of four permits
    // makes it 4.
    probe->peak = std::max(probe->peak, ++probe->inFlight);
    co_await delayAsync(work);
    --probe->inFlight;
    co_return id;
}

// Sets the flag before throwing so the test can tell the task ran to its end and was not abandoned
// when another task failed.
QCoro::Task<int> failAfter(std::chrono::milliseconds wait, int id, bool *finished)
{
    co_await delayAsync(wait);
    *finished = true;
    throw Error(QStringLiteral("failure %1").arg(id));
}

QCoro::Task<int> succeedAfter(std::chrono::milliseconds wait, int id, bool *finished)
{
    co_await delayAsync(wait);
    *finished = true;
    co_return id;
}

} // namespace

class AsyncLimiterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void limitsAndKeepsArrivalOrder()
    {
        // Twelve 20 ms workers over four permits run in three waves, so peak reaches exactly 4 and
        // both results and start order must be 0 to 11.
        AsyncLimiter limiter(4);
        Probe probe;
        std::vector<QCoro::Task<int>> tasks;
        for (int i = 0; i < 12; ++i)
            tasks.push_back(worker(&limiter, &probe, i, 20ms, {}));
        const auto results = CorvaneTest::wait(whenAllAsync(std::move(tasks)));

        QCOMPARE(probe.peak, 4);
        QCOMPARE(results.size(), size_t(12));
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(results[size_t(i)], i);
            QCOMPARE(probe.started[size_t(i)], i);
        }
        QCOMPARE(limiter.inUse(), 0);
        QCOMPARE(limiter.waiting(), 0);
    }

    void stoppedWaiterLeavesTheQueue()
    {
        AsyncLimiter limiter(1);
        Probe probe;
        std::stop_source stop;
        auto first = worker(&limiter, &probe, 1, 50ms, {});
        auto second = worker(&limiter, &probe, 2, 10ms, stop.get_token());
        auto third = worker(&limiter, &probe, 3, 10ms, {});
        // Tasks run up to their first suspension when created: first holds the only permit, so
        // second and third are the 2 waiting.
        QCOMPARE(limiter.waiting(), 2);
        stop.request_stop();

        // The stopped waiter throws without starting, and third still gets the permit after first,
        // so started ends as {1, 3}.
        QVERIFY_THROWS_EXCEPTION(OperationCanceledException, CorvaneTest::wait(std::move(second)));
        QCOMPARE(CorvaneTest::wait(std::move(first)), 1);
        QCOMPARE(CorvaneTest::wait(std::move(third)), 3);
        QCOMPARE(probe.started, (std::vector<int>{1, 3}));
        QCOMPARE(limiter.inUse(), 0);
    }

    // Many waiters, some stopped while queued, some stopped in the same turn as
    // their place is handed over, some from another thread: every waiter ends
    // exactly once, the limit holds, and no place is lost or counted twice.
    void manyWaitersUnderCancellation()
    {
        AsyncLimiter limiter(3);
        Probe probe;
        std::vector<std::stop_source> stops(120);
        std::vector<QCoro::Task<int>> tasks;
        for (int i = 0; i < int(stops.size()); ++i)
            tasks.push_back(worker(&limiter, &probe, i, 1ms, stops[size_t(i)].get_token()));
        // Tasks start when created, so 3 take the permits and the other 117 queue.
        QCOMPARE(limiter.waiting(), 117);

        std::vector<int> stopped;
        // Stops ids 5, 8, ..., 119, 39 in all, while they still queue, so none of them may appear
        // in started.
        for (int i = 5; i < int(stops.size()); i += 3) {
            stops[size_t(i)].request_stop();
            stopped.push_back(i);
        }
        // The next in line gets its place queued to it first, then is stopped
        // before that place reaches it.
        QTimer::singleShot(0, [&] { stops[4].request_stop(); });
        std::thread fromElsewhere([&] { stops[7].request_stop(); });
        fromElsewhere.join();

        int finished = 0;
        int canceled = 0;
        for (auto &task : tasks) {
            try {
                CorvaneTest::wait(std::move(task));
                ++finished;
            } catch (const OperationCanceledException &) {
                ++canceled;
            }
        }
        QCOMPARE(finished + canceled, int(stops.size()));
        // Only a lower bound: ids 4 and 7 may finish or be canceled depending on when their stop
        // lands.
        QVERIFY(canceled >= int(stopped.size()));
        QCOMPARE(int(probe.started.size()), finished);
        QVERIFY(probe.peak <= 3);
        for (const int id : stopped)
            QVERIFY(std::find(probe.started.begin(), probe.started.end(), id) == probe.started.end());
        QCOMPARE(limiter.inUse(), 0);
        QCOMPARE(limiter.waiting(), 0);

        // Still whole afterwards.
        auto again = worker(&limiter, &probe, 999, 1ms, {});
        // A fresh worker must still get a permit and finish, so no permit was lost along the way.
        QCOMPARE(CorvaneTest::wait(std::move(again)), 999);
    }

    void whenAllWaitsForEveryTaskThenThrowsTheFirstFailureInInputOrder()
    {
        bool slowFinished = false, lateFailureFinished = false, earlyFailureFinished = false;
        std::vector<QCoro::Task<int>> tasks;
        tasks.push_back(succeedAfter(80ms, 0, &slowFinished));
        tasks.push_back(failAfter(50ms, 1, &lateFailureFinished));
        // Finishing order is 2 at 10 ms, 1 at 50 ms, 0 at 80 ms, so the first failure to happen is
        // task 2's.
        tasks.push_back(failAfter(10ms, 2, &earlyFailureFinished));
        try {
            CorvaneTest::wait(whenAllAsync(std::move(tasks)));
            QFAIL("expected a failure");
        } catch (const Error &error) {
            // The task listed first fails last, and still is the one reported.
            QCOMPARE(error.message(), QStringLiteral("failure 1"));
        }
        // whenAllAsync did not return at the first failure: every task, the slow success included,
        // ran to its end.
        QVERIFY(slowFinished);
        QVERIFY(lateFailureFinished);
        QVERIFY(earlyFailureFinished);
    }

    // A delay far longer than the wait's own limit: only the cancel can end it in time.
    void delayStopsEarlyOnCancel()
    {
        std::stop_source stop;
        auto delay = delayAsync(24h, stop.get_token());
        // Fires only once wait runs the event loop, so the stop reaches the delay while it is
        // already suspended.
        QTimer::singleShot(0, [&stop] { stop.request_stop(); });
        QVERIFY_THROWS_EXCEPTION(OperationCanceledException, CorvaneTest::wait(std::move(delay)));
    }

    void linkedSourceTellsItsOwnStopFromTheParents()
    {
        std::stop_source parent;
        // Its own stop shows on its token but is not counted as the parent's.
        LinkedStopSource own(parent.get_token());
        own.requestStop();
        QVERIFY(own.token().stop_requested());
        QVERIFY(!own.parentStopped());

        LinkedStopSource linked(parent.get_token());
        // A stop on the parent reaches the linked token and is reported as the parent's.
        parent.request_stop();
        QVERIFY(linked.token().stop_requested());
        QVERIFY(linked.parentStopped());
    }
};

CORVANE_TEST_MAIN(AsyncLimiterTest)
#include "AsyncLimiterTest.moc"
