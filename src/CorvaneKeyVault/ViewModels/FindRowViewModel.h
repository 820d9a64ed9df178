#pragma once

#include <Corvane.Desktop/ViewModels/AsyncRelayCommand.h>
#include <Corvane.Desktop/ViewModels/RelayCommand.h>
#include <Corvane.Desktop/ViewModels/ViewModelBase.h>
#include <Corvane.Vault/VaultInfo.h>

#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace CorvaneKeyVault::ViewModels {

class FindViewModel;

// One hit of the search: a secret name and the listed vault it was found in.
// Its commands hand the row to the owner; they have no condition of their own,
// so different rows may copy at the same time.
class FindRowViewModel : public Corvane::Desktop::ViewModels::ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Find rows are made by the search.")
    Q_PROPERTY(QString secretName READ secretName CONSTANT)
    Q_PROPERTY(QString vaultName READ vaultName CONSTANT)
    Q_PROPERTY(QString region READ region CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::RelayCommand *openCommand READ openCommand CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AsyncRelayCommand *copyValueCommand READ copyValueCommand CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::RelayCommand *showHistoryCommand READ showHistoryCommand CONSTANT)

public:
    FindRowViewModel(FindViewModel *owner, QString secretName, Corvane::Vault::VaultInfo vault,
                     QObject *parent = nullptr);
    ~FindRowViewModel() override;

    const QString &secretName() const noexcept { return m_secretName; }
    const Corvane::Vault::VaultInfo &vault() const noexcept { return m_vault; }
    const QString &vaultName() const noexcept { return m_vault.name; }
    QString region() const;

    Corvane::Desktop::ViewModels::RelayCommand *openCommand() const noexcept { return m_openCommand; }
    Corvane::Desktop::ViewModels::AsyncRelayCommand *copyValueCommand() const noexcept { return m_copyValueCommand; }
    Corvane::Desktop::ViewModels::RelayCommand *showHistoryCommand() const noexcept { return m_showHistoryCommand; }

private:
    QPointer<FindViewModel> m_owner;
    QString m_secretName;
    Corvane::Vault::VaultInfo m_vault;
    Corvane::Desktop::ViewModels::RelayCommand *m_openCommand;
    Corvane::Desktop::ViewModels::AsyncRelayCommand *m_copyValueCommand;
    Corvane::Desktop::ViewModels::RelayCommand *m_showHistoryCommand;
};

} // namespace CorvaneKeyVault::ViewModels
