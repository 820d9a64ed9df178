#pragma once

#include <QCoroTask>

#include <coroutine>

namespace Corvane::Core::Async {

// Awaited, lets everything already waiting on this thread's event loop run
// first (input, timers, painting, other tasks' next steps) and then goes on.
// Long work on the UI thread awaits it between batches, so that the loop is
// never held for long at a stretch.
struct YieldToEventLoop
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const;
    void await_resume() const noexcept {}
};

inline YieldToEventLoop yieldToEventLoop() noexcept
{
    return {};
}

} // namespace Corvane::Core::Async
