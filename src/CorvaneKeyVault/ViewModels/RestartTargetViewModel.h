#pragma once

#include <Corvane.Core/Apps/WebAppInfo.h>
#include <Corvane.Desktop/ViewModels/AsyncRelayCommand.h>
#include <Corvane.Desktop/ViewModels/ViewModelBase.h>

#include <QCoroTask>
#include <QEnableSharedFromThis>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace CorvaneKeyVault::ViewModels {

class AppGroupViewModel;
class AppsViewModel;

// One restart button of an app's entry: the site itself ("Production") or one
// of its slots. Made by its group as a shared row.
class RestartTargetViewModel : public Corvane::Desktop::ViewModels::ViewModelBase,
                               public QEnableSharedFromThis<RestartTargetViewModel>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Restart targets are made by their app's entry.")
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString buttonText READ buttonText CONSTANT)
    Q_PROPERTY(QString tip READ tip CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AsyncRelayCommand *restartCommand READ restartCommand CONSTANT)

public:
    RestartTargetViewModel(AppGroupViewModel *group, AppsViewModel *owner, Corvane::Core::Apps::WebAppInfo app);
    ~RestartTargetViewModel() override;

    const Corvane::Core::Apps::WebAppInfo &app() const noexcept { return m_app; }
    // The slot's name, or "Production" for the site itself.
    QString label() const;
    QString buttonText() const { return QStringLiteral("Restart ") + label(); }
    const QString &tip() const noexcept { return m_app.defaultHostName; }
    // One restart of this button at a time; other buttons' may run meanwhile.
    Corvane::Desktop::ViewModels::AsyncRelayCommand *restartCommand() const noexcept { return m_restartCommand; }

    // Hands this target and its group to the owner's restart.
    QCoro::Task<void> restartAsync();

private:
    QPointer<AppGroupViewModel> m_group;
    QPointer<AppsViewModel> m_owner;
    Corvane::Core::Apps::WebAppInfo m_app;
    Corvane::Desktop::ViewModels::AsyncRelayCommand *m_restartCommand;
};

} // namespace CorvaneKeyVault::ViewModels
