#include "Cancellation.h"

#include "../Error.h"

#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <unistd.h>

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

namespace {

// Resumes once the timer fires, on a queued call: the timer lives in the waiting
// coroutine's frame, which may end as soon as it resumes, so it must not resume
// inside the timer's own signal. The call is dropped if the timer (the frame) is
// gone first. (QCoro's signal awaiter is avoided here: it binds QTimer's private
// signal tag through a null reference.)
struct TimeoutAwaiter
{
    QTimer &timer;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        QTimer *fired = &timer;
        QObject::connect(fired, &QTimer::timeout, fired, [fired, handle] {
            QMetaObject::invokeMethod(fired, [handle] { handle.resume(); }, Qt::QueuedConnection);
        }, Qt::SingleShotConnection);
    }
    void await_resume() const noexcept {}
};

} // namespace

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
    TimeoutAwaiter fired{timer};
    co_await fired;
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

void runInOwnProcessGroup(QProcess &process)
{
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

void killProcess(QProcess &process)
{
    const qint64 pid = process.processId();
    if (pid > 0 && ::getpgid(pid_t(pid)) == pid_t(pid))
        ::kill(-pid_t(pid), SIGKILL);
    process.kill();
}

std::unique_ptr<StopCallback> killOnStop(QProcess *process, std::stop_token cancel)
{
    QPointer<QProcess> guarded(process);
    return std::make_unique<StopCallback>(std::move(cancel), [guarded] {
        if (guarded)
            QMetaObject::invokeMethod(guarded.data(), [guarded] {
                if (guarded)
                    killProcess(*guarded);
            }, Qt::QueuedConnection);
    });
}

} // namespace Corvane::Core::Async
