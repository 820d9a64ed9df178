#pragma once

#include <Corvane.Desktop/ViewModels/RelayCommand.h>
#include <Corvane.Desktop/ViewModels/ViewModelBase.h>
#include <Corvane.Vault/History/VaultChange.h>

#include <QString>
#include <QWeakPointer>
#include <QtQml/qqmlregistration.h>

namespace CorvaneKeyVault::ViewModels {

class RecentChangesViewModel;

// One change to a secret as the vault's audit logs record it: when, which
// secret, what was done and by whom, and the way into that secret's history.
class ChangeRowViewModel : public Corvane::Desktop::ViewModels::ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Change rows are made by their recent-changes window.")
    Q_PROPERTY(QString when READ when CONSTANT)
    Q_PROPERTY(QString secretName READ secretName CONSTANT)
    Q_PROPERTY(QString change READ change CONSTANT)
    Q_PROPERTY(QString who READ who CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::RelayCommand *showHistoryCommand READ showHistoryCommand CONSTANT)

public:
    ChangeRowViewModel(const Corvane::Vault::History::VaultChange &change, QWeakPointer<RecentChangesViewModel> owner);
    ~ChangeRowViewModel() override;

    const QString &when() const noexcept { return m_when; }
    const QString &secretName() const noexcept { return m_secretName; }
    const QString &change() const noexcept { return m_change; }
    const QString &who() const noexcept { return m_who; }
    Corvane::Desktop::ViewModels::RelayCommand *showHistoryCommand() const noexcept { return m_showHistoryCommand; }

    // Opens the history of this row's secret through its window; nothing when
    // the window is gone.
    void showHistory();

private:
    QString m_when;
    QString m_secretName;
    QString m_change;
    QString m_who;
    QWeakPointer<RecentChangesViewModel> m_owner;
    Corvane::Desktop::ViewModels::RelayCommand *m_showHistoryCommand;
};

} // namespace CorvaneKeyVault::ViewModels
