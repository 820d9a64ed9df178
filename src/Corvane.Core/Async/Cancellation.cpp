#include "Cancellation.h"

#include "../Error.h"

#include <QCoroSignal>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QTimer>

namespace Corvane::Core::Async {

void throwIfCanceled(const std::stop_token &cancel)
{
    if (cancel.stop_requested())
        throw OperationCanceledException();
}

LinkedStopSource::LinkedStopSource(std::stop_token parent)
    : m_parent(std::move(parent))
    , m_link(m_parent, [this] { m_source.request_stop(); })
{
}

QCoro::Task<void> delayAsync(std::chrono::milliseconds duration, std::stop_token cancel)
{
    throwIfCanceled(cancel);
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(duration);
    // The stop may come from any thread; the timer is only touched on its own.
    StopCallback onStop(cancel, [&timer] {
        QMetaObject::invokeMethod(&timer, [&timer] { timer.start(0); }, Qt::QueuedConnection);
    });
    timer.start();
    co_await qCoro(&timer, &QTimer::timeout);
    throwIfCanceled(cancel);
}

std::unique_ptr<StopCallback> abortOnStop(QNetworkReply *reply, std::stop_token cancel)
{
    QPointer<QNetworkReply> guarded(reply);
    return std::make_unique<StopCallback>(std::move(cancel), [guarded] {
        if (guarded)
            QMetaObject::invokeMethod(guarded.data(), &QNetworkReply::abort, Qt::QueuedConnection);
    });
}

std::unique_ptr<StopCallback> killOnStop(QProcess *process, std::stop_token cancel)
{
    QPointer<QProcess> guarded(process);
    return std::make_unique<StopCallback>(std::move(cancel), [guarded] {
        if (guarded)
            QMetaObject::invokeMethod(guarded.data(), &QProcess::kill, Qt::QueuedConnection);
    });
}

} // namespace Corvane::Core::Async
