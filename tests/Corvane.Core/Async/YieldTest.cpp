#include <Corvane.Core/Async/Yield.h>
#include <support/TestMain.h>

#include <QObject>
#include <QStringList>
#include <QTimer>

using namespace Corvane::Core::Async;

namespace {

// Notes each step, yielding between them.
QCoro::Task<void> stepsAsync(QString name, int steps, QStringList *order)
{
    for (int i = 0; i < steps; ++i) {
        if (i > 0)
            co_await yieldToEventLoop();
        order->append(name + QString::number(i));
    }
}

// Queues a call, then yields.
QCoro::Task<void> queueThenYieldAsync(QStringList *order, QObject *context)
{
    QMetaObject::invokeMethod(context, [order] { order->append(QStringLiteral("queued")); }, Qt::QueuedConnection);
    order->append(QStringLiteral("before"));
    co_await yieldToEventLoop();
    order->append(QStringLiteral("after"));
}

} // namespace

class YieldTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A call queued before the yield runs before the yielding work goes on.
    void workAlreadyWaitingRunsFirst()
    {
        QStringList order;
        QObject context;
        CorvaneTest::wait(queueThenYieldAsync(&order, &context));
        QCOMPARE(order, (QStringList{"before", "queued", "after"}));
    }

    // Two long jobs that yield take turns instead of one holding the loop.
    void jobsThatYieldTakeTurns()
    {
        QStringList order;
        auto first = stepsAsync(QStringLiteral("a"), 3, &order);
        auto second = stepsAsync(QStringLiteral("b"), 3, &order);
        CorvaneTest::wait(std::move(first));
        CorvaneTest::wait(std::move(second));
        QCOMPARE(order, (QStringList{"a0", "b0", "a1", "b1", "a2", "b2"}));
    }
};

CORVANE_TEST_MAIN(YieldTest)
#include "YieldTest.moc"
