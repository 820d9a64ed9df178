/*
 * Runs a command's body, plain or taking a parameter, only when its predicate allows, and turns an
 * exception from the predicate or the body into a screen error report.
 */
#include "RelayCommand.h"

#include "../Diagnostics/ScreenErrors.h"

namespace Corvane::Desktop::ViewModels {

RelayCommand::RelayCommand(Body body, Predicate canExecute, QString what, QObject *parent)
    : QObject(parent)
    , m_body(std::move(body))
    , m_canExecute(std::move(canExecute))
    , m_what(std::move(what))
{
}

RelayCommand::RelayCommand(ParameterBody body, Predicate canExecute, QString what, QObject *parent)
    : QObject(parent)
    , m_parameterBody(std::move(body))
    , m_canExecute(std::move(canExecute))
    , m_what(std::move(what))
{
}

RelayCommand::~RelayCommand() = default;

bool predicateAllows(const std::function<bool()> &predicate, const QString &what)
{
    try {
        return !predicate || predicate();
    } catch (...) {
        Diagnostics::ScreenErrors::report(what, std::current_exception());
        return false;
    }
}

bool RelayCommand::canExecute() const
{
    return predicateAllows(m_canExecute, m_what);
}

void RelayCommand::execute()
{
    // The plain form forwards an invalid QVariant, so a parameter body sees no value.
    execute(QVariant());
}

void RelayCommand::execute(const QVariant &parameter)
{
    // The predicate is asked again here, so a call from code or a stale QML binding still obeys
    // it. A command with no body does nothing.
    if (!canExecute() || (!m_body && !m_parameterBody))
        return;
    try {
        // A command built with a parameter body runs only that body, since m_body is then empty.
        if (m_parameterBody)
            m_parameterBody(parameter);
        else
            m_body();
    } catch (...) {
        Diagnostics::ScreenErrors::report(m_what, std::current_exception());
    }
}

void RelayCommand::notifyCanExecuteChanged()
{
    Q_EMIT canExecuteChanged();
}

} // namespace Corvane::Desktop::ViewModels
