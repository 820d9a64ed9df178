#include "Spawn.h"

#include "../Diagnostics/DiagnosticLog.h"
#include "../Error.h"

namespace Corvane::Core::Async {

namespace {

QCoro::Task<void> runDetached(QCoro::Task<void> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (const OperationCanceledException &) {
        // Stopped on purpose: nothing to report.
    } catch (...) {
        Diagnostics::DiagnosticLog::error(QStringLiteral("Task"), what, std::current_exception());
    }
}

} // namespace

void spawn(QCoro::Task<void> task, QString what)
{
    // Dropping the returned task detaches it; the coroutine runs on by itself.
    runDetached(std::move(task), std::move(what));
}

} // namespace Corvane::Core::Async
