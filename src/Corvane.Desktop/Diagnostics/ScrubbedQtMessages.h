#pragma once

namespace Corvane::Desktop::Diagnostics {

// Qt's own messages (its warnings, QML's warnings and console output, qDebug and
// the like) pass through the secret scrubber before they leave the process: a
// QML warning quotes the expression or error it stopped at, a network warning
// the address, and either may hold a secret. Whatever handled the messages
// before (Qt's own handler, writing to stderr) gets the scrubbed text with the
// message's type and context, so it formats and routes it as before.
//
// Installed first thing in main, and by the crash handler when it attaches, so
// every process that reports crashes scrubs its messages too.
class ScrubbedQtMessages
{
public:
    ScrubbedQtMessages() = delete;

    // Puts the scrubbing in front of the handler installed now. Once per
    // process: later calls do nothing, so a handler installed afterwards (the
    // crash handler's) hands its messages on through the scrubbing.
    static void install();
};

} // namespace Corvane::Desktop::Diagnostics
