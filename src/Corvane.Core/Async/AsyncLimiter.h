#pragma once

#include <QCoroTask>
#include <QObject>

#include <coroutine>
#include <deque>
#include <memory>
#include <stop_token>

namespace Corvane::Core::Async {

// Lets at most N holders run at once; the others wait in arrival order. A waiter
// whose token stops leaves the queue with OperationCanceledException.
// Lives on the UI thread; waiters are resumed from the event loop, never from
// inside the release of another holder.
class AsyncLimiter
{
public:
    explicit AsyncLimiter(int limit);
    AsyncLimiter(const AsyncLimiter &) = delete;
    AsyncLimiter &operator=(const AsyncLimiter &) = delete;

    // A held place; giving it up (destroying or moving from it) lets the next in.
    class Permit
    {
    public:
        Permit() = default;
        Permit(Permit &&other) noexcept;
        Permit &operator=(Permit &&other) noexcept;
        ~Permit();
        explicit operator bool() const noexcept { return m_owner != nullptr; }

    private:
        friend class AsyncLimiter;
        explicit Permit(AsyncLimiter *owner) : m_owner(owner) {}
        AsyncLimiter *m_owner = nullptr;
    };

    QCoro::Task<Permit> acquireAsync(std::stop_token cancel = {});

    int limit() const noexcept { return m_limit; }
    int inUse() const noexcept { return m_inUse; }
    int waiting() const noexcept { return int(m_waiters.size()); }

private:
    struct Waiter
    {
        std::coroutine_handle<> handle;
        bool granted = false;
        bool canceled = false;
    };
    struct WaitAwaiter;

    void release();
    void cancel(const std::shared_ptr<Waiter> &waiter);
    void resumeLater(std::coroutine_handle<> handle);

    int m_limit;
    int m_inUse = 0;
    std::deque<std::shared_ptr<Waiter>> m_waiters;
    QObject m_context; // drops queued resumes if the limiter goes away first
};

} // namespace Corvane::Core::Async
