#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace Corvane::Desktop::ViewModels {

// A command's can-execute predicate, asked from a QML binding: none means yes,
// and one that throws means no (its failure goes to the error path), since
// nothing may throw into QML.
bool predicateAllows(const std::function<bool()> &predicate, const QString &what);

// A command a view binds a control to: `enabled: vm.saveCommand.canExecute` and
// `onClicked: vm.saveCommand.execute()`. The view model owns it and calls
// notifyCanExecuteChanged() when what its predicate reads has changed (QML caches
// the value until then). A command that acts on something the view names (the
// bubble to copy) takes it as a parameter: `onClicked: vm.copyCommand.execute(item)`.
class RelayCommand : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Commands are made by their view model.")
    Q_PROPERTY(bool canExecute READ canExecute NOTIFY canExecuteChanged)

public:
    using Body = std::function<void()>;
    using ParameterBody = std::function<void(const QVariant &)>;
    using Predicate = std::function<bool()>;

    // `what` names the action for the error path ("Saving the settings").
    explicit RelayCommand(Body body, Predicate canExecute = {}, QString what = QStringLiteral("A command"),
                          QObject *parent = nullptr);
    explicit RelayCommand(ParameterBody body, Predicate canExecute = {}, QString what = QStringLiteral("A command"),
                          QObject *parent = nullptr);
    ~RelayCommand() override;

    bool canExecute() const;

    // Runs the body when the predicate allows. A failure of the body goes to the
    // screen's error path: nothing throws into QML or the event loop.
    Q_INVOKABLE void execute();
    // The same with a parameter for a body that takes one (a plain body ignores it).
    Q_INVOKABLE void execute(const QVariant &parameter);
    Q_INVOKABLE void notifyCanExecuteChanged();

Q_SIGNALS:
    void canExecuteChanged();

private:
    Body m_body;
    ParameterBody m_parameterBody;
    Predicate m_canExecute;
    QString m_what;
};

} // namespace Corvane::Desktop::ViewModels
