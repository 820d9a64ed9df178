#pragma once

#include "RelayCommand.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <stop_token>

namespace Corvane::Desktop::ViewModels {

// A command whose body is a coroutine (network work). One run at a time: while a
// run is under way, canExecute is false and execute() itself refuses a second run,
// so a double click or a key held down cannot start two. The body's failures end
// at this boundary and go to the screen's error path; the command stays usable.
//
// A body that takes a std::stop_token gets a cancel command that asks the running
// body to stop; its OperationCanceledException is the expected end, not an error.
class AsyncRelayCommand : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Commands are made by their view model.")
    Q_PROPERTY(bool canExecute READ canExecute NOTIFY canExecuteChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    // Null when the body takes no stop token.
    Q_PROPERTY(Corvane::Desktop::ViewModels::RelayCommand *cancelCommand READ cancelCommand CONSTANT)

public:
    using Body = std::function<QCoro::Task<void>()>;
    using StoppableBody = std::function<QCoro::Task<void>(std::stop_token)>;
    using Predicate = std::function<bool()>;

    explicit AsyncRelayCommand(Body body, Predicate canExecute = {}, QString what = QStringLiteral("A command"),
                               QObject *parent = nullptr);
    explicit AsyncRelayCommand(StoppableBody body, Predicate canExecute = {},
                               QString what = QStringLiteral("A command"), QObject *parent = nullptr);
    // A run still under way is asked to stop: its owner is gone.
    ~AsyncRelayCommand() override;

    bool canExecute() const;
    bool isRunning() const { return m_running; }
    RelayCommand *cancelCommand() const { return m_cancelCommand; }

    // Starts a run unless one is under way or the predicate says no.
    Q_INVOKABLE void execute();
    // The same, for C++ callers (and tests) that want to know when the run ended.
    // Never fails: the body's failure has gone to the error path by then.
    QCoro::Task<void> executeAsync();
    Q_INVOKABLE void notifyCanExecuteChanged();

Q_SIGNALS:
    void canExecuteChanged();
    void isRunningChanged();

private:
    void setRunning(bool running);

    Body m_body;
    StoppableBody m_stoppableBody;
    Predicate m_canExecute;
    QString m_what;
    bool m_running = false;
    std::stop_source m_stop;
    RelayCommand *m_cancelCommand = nullptr;
};

} // namespace Corvane::Desktop::ViewModels
