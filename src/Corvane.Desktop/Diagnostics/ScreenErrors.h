#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>

namespace Corvane::Desktop::Diagnostics {

// Where an error caught at a boundary of the user interface goes: a command's
// body, a slot, a task started from the screen. Nothing may throw into Qt's event
// loop or into QML, so every such boundary hands its failure here. The crash
// handler installs the handler that shows the report on screen; until one is
// installed, the failure is written to the diagnostics log under "Task", so it is
// never silent. A cancel is the user's own wish and is never reported.
class ScreenErrors
{
public:
    // `what` names what was being done ("Saving the settings").
    using Handler = std::function<void(const QString &what, std::exception_ptr error)>;

    ScreenErrors() = delete;

    static void report(const QString &what, std::exception_ptr error);

    // Starts a task that the screen does not await (a click's handler that asks a
    // picker or the file manager); whatever it throws is reported here.
    static void spawn(QCoro::Task<void> task, QString what);

    // Replaces the handler; an empty one restores the logging default. Returns the
    // handler that was installed before, so a test can put it back.
    static Handler setHandler(Handler handler);
};

} // namespace Corvane::Desktop::Diagnostics
