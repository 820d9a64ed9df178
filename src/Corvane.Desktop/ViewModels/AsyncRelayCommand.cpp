#include "AsyncRelayCommand.h"

#include "../Diagnostics/ScreenErrors.h"

#include <QPointer>

namespace Corvane::Desktop::ViewModels {

AsyncRelayCommand::AsyncRelayCommand(Body body, Predicate canExecute, QString what, QObject *parent)
    : QObject(parent)
    , m_body(std::move(body))
    , m_canExecute(std::move(canExecute))
    , m_what(std::move(what))
{
}

AsyncRelayCommand::AsyncRelayCommand(StoppableBody body, Predicate canExecute, QString what, QObject *parent)
    : QObject(parent)
    , m_stoppableBody(std::move(body))
    , m_canExecute(std::move(canExecute))
    , m_what(std::move(what))
{
    m_cancelCommand = new RelayCommand(
        [this] {
            m_stop.request_stop();
            m_cancelCommand->notifyCanExecuteChanged();
        },
        [this] { return m_running && !m_stop.stop_requested(); }, m_what, this);
}

AsyncRelayCommand::~AsyncRelayCommand()
{
    // A stop callback may end the body at once, inside this destructor, while the
    // QPointer the run checks is still set: with the flag already down, the run's
    // end then announces nothing from a half-destroyed command.
    m_running = false;
    m_stop.request_stop();
}

bool AsyncRelayCommand::canExecute() const
{
    return !m_running && predicateAllows(m_canExecute, m_what);
}

void AsyncRelayCommand::execute()
{
    // The task starts at once and runs on by itself once dropped; it never throws.
    executeAsync();
}

QCoro::Task<void> AsyncRelayCommand::executeAsync()
{
    // Everything up to the first co_await runs inside the caller's execute(), so a
    // second call made meanwhile already sees the run.
    if (!canExecute() || (!m_body && !m_stoppableBody))
        co_return;
    QPointer<AsyncRelayCommand> self(this);
    const QString what = m_what;
    m_stop = std::stop_source();
    setRunning(true);
    try {
        QCoro::Task<void> run = m_stoppableBody ? m_stoppableBody(m_stop.get_token()) : m_body();
        co_await std::move(run);
    } catch (...) {
        Diagnostics::ScreenErrors::report(what, std::current_exception());
    }
    // The command may have died with its view model while the body ran.
    if (self)
        self->setRunning(false);
}

void AsyncRelayCommand::notifyCanExecuteChanged()
{
    Q_EMIT canExecuteChanged();
}

void AsyncRelayCommand::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    Q_EMIT isRunningChanged();
    Q_EMIT canExecuteChanged();
    if (m_cancelCommand)
        m_cancelCommand->notifyCanExecuteChanged();
}

} // namespace Corvane::Desktop::ViewModels
