#pragma once

#include "CopyTargetViewModel.h"

#include <Corvane.Desktop/ViewModels/AsyncRelayCommand.h>
#include <Corvane.Desktop/ViewModels/ObjectListModel.h>
#include <Corvane.Desktop/ViewModels/ViewModelBase.h>
#include <Corvane.Vault/VaultInfo.h>

#include <QCoroTask>
#include <QEnableSharedFromThis>
#include <QSharedPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace CorvaneKeyVault::Services {
class KeyVaultServices;
}

namespace CorvaneKeyVault::ViewModels {

// The copy dialog: copies one secret's current value from the editor's vault to
// the vaults the user ticks. The value never reaches it: each vault's value
// shows only as a letter beside the source's (the same letter, the same value),
// and the copy happens inside the vault service.
//
// Shared between its dialog and its own running tasks (create() makes it): a
// copy the user confirmed ends even when the dialog has closed meanwhile. Loads
// of the letters take a generation number; only the newest applies.
class CopyToVaultsViewModel : public Corvane::Desktop::ViewModels::ViewModelBase,
                              public QEnableSharedFromThis<CopyToVaultsViewModel>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The copy dialog's model is made by the vault editor.")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::ObjectListModel *targets READ targets CONSTANT)
    Q_PROPERTY(QString sourceState READ sourceState NOTIFY sourceStateChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool hasStatus READ hasStatus NOTIFY statusChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AsyncRelayCommand *copyCommand READ copyCommand CONSTANT)

public:
    // The targets are every vault but the source (told apart by address), in
    // the order given, unticked. Calls no service.
    static QSharedPointer<CopyToVaultsViewModel> create(Corvane::Vault::VaultInfo source, QString secretName,
                                                        const std::vector<Corvane::Vault::VaultInfo> &allVaults,
                                                        std::shared_ptr<Services::KeyVaultServices> services);
    ~CopyToVaultsViewModel() override;

    const Corvane::Vault::VaultInfo &source() const noexcept { return m_source; }
    const QString &secretName() const noexcept { return m_secretName; }
    QString title() const;
    // Rows: CopyTargetViewModel; fixed at creation.
    Corvane::Desktop::ViewModels::ObjectListModel *targets() const noexcept { return m_targets; }
    const QString &sourceState() const noexcept { return m_sourceState; }
    QString error() const { return textOf(m_error); }
    bool hasError() const noexcept { return m_error.has_value(); }
    const std::optional<QString> &errorValue() const noexcept { return m_error; }
    QString status() const { return textOf(m_status); }
    bool hasStatus() const noexcept { return m_status.has_value(); }
    const std::optional<QString> &statusValue() const noexcept { return m_status; }
    bool isBusy() const noexcept { return m_isBusy; }
    Corvane::Desktop::ViewModels::AsyncRelayCommand *copyCommand() const noexcept { return m_copyCommand; }
    bool canCopy() const noexcept { return !m_isBusy; }

    // Reads the letters of the source and every target. Never fails: an error
    // shows in `error`, and the letters stay as they were.
    QCoro::Task<void> loadAsync(std::stop_token cancel = {});
    // Copies to the ticked targets after a yes, then reads the letters again.
    QCoro::Task<void> copyAsync();

Q_SIGNALS:
    void sourceStateChanged();
    void errorChanged();
    void statusChanged();
    void isBusyChanged();

private:
    CopyToVaultsViewModel(Corvane::Vault::VaultInfo source, QString secretName,
                          const std::vector<Corvane::Vault::VaultInfo> &allVaults,
                          std::shared_ptr<Services::KeyVaultServices> services);

    void setSourceState(QString value);
    void setError(std::optional<QString> value);
    void setStatus(std::optional<QString> value);
    void setIsBusy(bool value);

    Corvane::Vault::VaultInfo m_source;
    QString m_secretName;
    std::shared_ptr<Services::KeyVaultServices> m_services;
    Corvane::Desktop::ViewModels::ObjectListModel *m_targets;
    QString m_sourceState;
    std::optional<QString> m_error;
    std::optional<QString> m_status;
    bool m_isBusy = false;
    quint32 m_generation = 0;
    Corvane::Desktop::ViewModels::AsyncRelayCommand *m_copyCommand;
};

} // namespace CorvaneKeyVault::ViewModels
