#include "Yield.h"

#include <QTimer>

namespace Corvane::Core::Async {

void YieldToEventLoop::await_suspend(std::coroutine_handle<> handle) const
{
    // A call queued on this thread's loop, behind what is already waiting there.
    QTimer::singleShot(0, [handle] { handle.resume(); });
}

} // namespace Corvane::Core::Async
