#pragma once

#include <QCoroTask>
#include <QString>

namespace Corvane::Core::Async {

// Starts a task nobody awaits. Whatever it throws (but a cancel) is written to
// the diagnostics log under "Task" as `what` + " failed: " + the description,
// so that a forgotten failure is never silent and never reaches the event loop.
void spawn(QCoro::Task<void> task, QString what = QStringLiteral("A background task"));

} // namespace Corvane::Core::Async
