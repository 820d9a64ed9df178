#pragma once

#include <Corvane.Desktop/ViewModels/AsyncRelayCommand.h>
#include <Corvane.Desktop/ViewModels/ViewModelBase.h>
#include <Corvane.Vault/DeletedSecretInfo.h>

#include <QCoroTask>
#include <QEnableSharedFromThis>
#include <QString>
#include <QWeakPointer>
#include <QtQml/qqmlregistration.h>

namespace CorvaneKeyVault::ViewModels {

class DeletedSecretsViewModel;

// One soft-deleted secret: its name, when it was deleted, when the vault purges
// it for good, and the command that brings it back. Made by its window's load
// as a shared row (ObjectListModel::makeRow).
class DeletedSecretRowViewModel : public Corvane::Desktop::ViewModels::ViewModelBase,
                                  public QEnableSharedFromThis<DeletedSecretRowViewModel>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Deleted-secret rows are made by their window.")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString deleted READ deleted CONSTANT)
    Q_PROPERTY(QString purgeDate READ purgeDate CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AsyncRelayCommand *recoverCommand READ recoverCommand CONSTANT)

public:
    DeletedSecretRowViewModel(const Corvane::Vault::DeletedSecretInfo &info, QWeakPointer<DeletedSecretsViewModel> owner);
    ~DeletedSecretRowViewModel() override;

    const QString &name() const noexcept { return m_name; }
    const QString &deleted() const noexcept { return m_deleted; }
    const QString &purgeDate() const noexcept { return m_purgeDate; }
    // One recovery of this row at a time; other rows' may run meanwhile.
    Corvane::Desktop::ViewModels::AsyncRelayCommand *recoverCommand() const noexcept { return m_recoverCommand; }

    // Hands this row to its window's recovery.
    QCoro::Task<void> recoverAsync();

private:
    QString m_name;
    QString m_deleted;
    QString m_purgeDate;
    QWeakPointer<DeletedSecretsViewModel> m_owner;
    Corvane::Desktop::ViewModels::AsyncRelayCommand *m_recoverCommand;
};

} // namespace CorvaneKeyVault::ViewModels
