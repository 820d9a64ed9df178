#include "AsyncLimiter.h"

#include "../Error.h"
#include "Cancellation.h"

#include <algorithm>

namespace Corvane::Core::Async {

// Holds no owner of its own: GCC 12 can destroy an awaiter temporary twice inside
// co_await, so the awaiter is a named local that only refers to the waiter.
struct AsyncLimiter::WaitAwaiter
{
    AsyncLimiter *limiter;
    const std::shared_ptr<Waiter> &waiter;

    bool await_ready() const noexcept { return waiter->canceled; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        waiter->handle = handle;
        limiter->m_waiters.push_back(waiter);
    }
    void await_resume() const noexcept {}
};

AsyncLimiter::AsyncLimiter(int limit)
    : m_limit(std::max(1, limit))
{
}

AsyncLimiter::Permit::Permit(Permit &&other) noexcept
    : m_owner(std::exchange(other.m_owner, nullptr))
{
}

AsyncLimiter::Permit &AsyncLimiter::Permit::operator=(Permit &&other) noexcept
{
    if (this != &other) {
        if (m_owner)
            m_owner->release();
        m_owner = std::exchange(other.m_owner, nullptr);
    }
    return *this;
}

AsyncLimiter::Permit::~Permit()
{
    if (m_owner)
        m_owner->release();
}

QCoro::Task<AsyncLimiter::Permit> AsyncLimiter::acquireAsync(std::stop_token cancel)
{
    throwIfCanceled(cancel);
    if (m_inUse < m_limit && m_waiters.empty()) {
        ++m_inUse;
        co_return Permit(this);
    }
    // Shared, because a cancel queued from another thread may outlive this frame.
    auto waiter = std::make_shared<Waiter>();
    {
        StopCallback onStop(cancel, [this, waiter] { this->cancel(waiter); });
        WaitAwaiter queued{this, waiter};
        co_await queued;
    }
    if (!waiter->granted)
        throw OperationCanceledException();
    // The place was handed over by release(): m_inUse already counts it.
    co_return Permit(this);
}

void AsyncLimiter::release()
{
    if (!m_waiters.empty()) {
        std::shared_ptr<Waiter> next = m_waiters.front();
        m_waiters.pop_front();
        next->granted = true;
        resumeLater(next->handle);
        return;
    }
    --m_inUse;
}

void AsyncLimiter::cancel(const std::shared_ptr<Waiter> &waiter)
{
    // Runs on the thread that stopped the token; the limiter itself is only used
    // on the UI thread, so hop there before touching the queue.
    QMetaObject::invokeMethod(&m_context, [this, waiter] {
        if (waiter->granted || waiter->canceled)
            return;
        waiter->canceled = true;
        const auto it = std::find(m_waiters.begin(), m_waiters.end(), waiter);
        if (it != m_waiters.end()) {
            m_waiters.erase(it);
            waiter->handle.resume();
        }
    }, Qt::QueuedConnection);
}

void AsyncLimiter::resumeLater(std::coroutine_handle<> handle)
{
    QMetaObject::invokeMethod(&m_context, [handle] { handle.resume(); }, Qt::QueuedConnection);
}

} // namespace Corvane::Core::Async
