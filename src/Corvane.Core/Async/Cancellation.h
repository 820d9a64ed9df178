#pragma once

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

class QNetworkReply;
class QProcess;

namespace Corvane::Core::Async {

using StopCallback = std::stop_callback<std::function<void()>>;

// Throws OperationCanceledException when the token has been stopped.
void throwIfCanceled(const std::stop_token &cancel);

// A stop source that also stops when its parent token stops: the caller's cancel
// and an operation's own reasons to stop (a time-out) in one token, while the
// operation can still tell which of the two it was.
class LinkedStopSource
{
public:
    explicit LinkedStopSource(std::stop_token parent);
    LinkedStopSource(const LinkedStopSource &) = delete;
    LinkedStopSource &operator=(const LinkedStopSource &) = delete;

    std::stop_token token() const noexcept { return m_source.get_token(); }
    bool requestStop() noexcept { return m_source.request_stop(); }
    bool parentStopped() const noexcept { return m_parent.stop_requested(); }

private:
    std::stop_token m_parent;
    std::stop_source m_source;
    StopCallback m_link;
};

// Waits for the duration on the event loop; OperationCanceledException on stop.
QCoro::Task<void> delayAsync(std::chrono::milliseconds duration, std::stop_token cancel = {});

// Aborts the reply when the token stops. The callback lives as long as the result.
[[nodiscard]] std::unique_ptr<StopCallback> abortOnStop(QNetworkReply *reply, std::stop_token cancel);
// Makes the process lead a process group of its own once started, so that
// killProcess() reaches whatever it starts (a script that starts an interpreter).
void runInOwnProcessGroup(QProcess &process);
// Kills the process, and its whole group when it leads one.
void killProcess(QProcess &process);
// Kills the process (as killProcess) when the token stops. The callback lives as
// long as the result.
[[nodiscard]] std::unique_ptr<StopCallback> killOnStop(QProcess *process, std::stop_token cancel);

} // namespace Corvane::Core::Async
