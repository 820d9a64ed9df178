#include "ScrubbedQtMessages.h"

#include <Corvane.Core/Diagnostics/SecretScrubber.h>

#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace Corvane::Desktop::Diagnostics {

namespace {

// Trivially destructible: a message during the process's exit still finds it.
std::atomic<QtMessageHandler> handlerAfterScrubbing{nullptr};

void passScrubbed(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString scrubbed = Core::Diagnostics::SecretScrubber::scrub(message);
    // None only for a message of another thread while install() is storing it.
    if (const QtMessageHandler next = handlerAfterScrubbing.load())
        next(type, context, scrubbed);
    else
        std::fputs(qPrintable(qFormatLogMessage(type, context, scrubbed) + u'\n'), stderr);
}

} // namespace

void ScrubbedQtMessages::install()
{
    static std::once_flag once;
    std::call_once(once, [] { handlerAfterScrubbing.store(qInstallMessageHandler(passScrubbed)); });
}

} // namespace Corvane::Desktop::Diagnostics
