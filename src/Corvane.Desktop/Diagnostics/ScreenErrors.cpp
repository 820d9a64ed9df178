#include "ScreenErrors.h"

#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/Error.h>

namespace Corvane::Desktop::Diagnostics {

namespace {

ScreenErrors::Handler &installed()
{
    // Only the UI thread reports here, so no lock.
    static ScreenErrors::Handler handler;
    return handler;
}

QCoro::Task<void> runReported(QCoro::Task<void> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (...) {
        ScreenErrors::report(what, std::current_exception());
    }
}

} // namespace

void ScreenErrors::spawn(QCoro::Task<void> task, QString what)
{
    // Dropping the returned task detaches it; the coroutine runs on by itself.
    runReported(std::move(task), std::move(what));
}

void ScreenErrors::report(const QString &what, std::exception_ptr error)
{
    if (!error || Core::isCanceled(error))
        return;
    if (const Handler &handler = installed()) {
        try {
            handler(what, error);
            return;
        } catch (...) {
            // The handler itself failed: fall back to the log rather than throw
            // into the event loop.
        }
    }
    Core::Diagnostics::DiagnosticLog::error(QStringLiteral("Task"), what, error);
}

ScreenErrors::Handler ScreenErrors::setHandler(Handler handler)
{
    return std::exchange(installed(), std::move(handler));
}

} // namespace Corvane::Desktop::Diagnostics
