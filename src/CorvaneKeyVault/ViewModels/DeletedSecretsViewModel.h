#pragma once

#include "DeletedSecretRowViewModel.h"

#include <Corvane.Desktop/ViewModels/AsyncRelayCommand.h>
#include <Corvane.Desktop/ViewModels/ObjectListModel.h>
#include <Corvane.Desktop/ViewModels/ViewModelBase.h>
#include <Corvane.Vault/VaultInfo.h>

#include <QCoroTask>
#include <QEnableSharedFromThis>
#include <QSharedPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace CorvaneKeyVault::Services {
class KeyVaultServices;
}

namespace CorvaneKeyVault::ViewModels {

// The deleted-secrets window of one vault: its soft-deleted secrets, each with
// its deletion and purge dates, and their recovery after a yes.
//
// Shared between its window and its own running tasks (create() makes it): a
// recovery the user confirmed ends, and runs the opener's callback, even when
// the window has closed meanwhile. Loads take a generation number; only the
// newest applies its rows, summary, error and busy end.
class DeletedSecretsViewModel : public Corvane::Desktop::ViewModels::ViewModelBase,
                                public QEnableSharedFromThis<DeletedSecretsViewModel>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The deleted-secrets window's model is made by the vault editor.")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString vaultName READ vaultName CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::ObjectListModel *secrets READ secrets CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool hasStatus READ hasStatus NOTIFY statusChanged)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AsyncRelayCommand *refreshCommand READ refreshCommand CONSTANT)

public:
    // Run, not awaited, after each recovery (the editor's reload).
    using Callback = std::function<void()>;

    static QSharedPointer<DeletedSecretsViewModel> create(Corvane::Vault::VaultInfo vault,
                                                          std::shared_ptr<Services::KeyVaultServices> services,
                                                          Callback onChanged);
    ~DeletedSecretsViewModel() override;

    const Corvane::Vault::VaultInfo &vault() const noexcept { return m_vault; }
    QString title() const { return QStringLiteral("Deleted secrets: ") + m_vault.name; }
    const QString &vaultName() const noexcept { return m_vault.name; }
    // Rows: DeletedSecretRowViewModel, by name ignoring case.
    Corvane::Desktop::ViewModels::ObjectListModel *secrets() const noexcept { return m_secrets; }
    bool isLoading() const noexcept { return m_isLoading; }
    QString error() const { return textOf(m_error); }
    bool hasError() const noexcept { return m_error.has_value(); }
    const std::optional<QString> &errorValue() const noexcept { return m_error; }
    QString status() const { return textOf(m_status); }
    bool hasStatus() const noexcept { return m_status.has_value(); }
    const std::optional<QString> &statusValue() const noexcept { return m_status; }
    Corvane::Desktop::ViewModels::AsyncRelayCommand *refreshCommand() const noexcept { return m_refreshCommand; }

    // Never fail: errors show in `error`.
    QCoro::Task<void> loadAsync(std::stop_token cancel = {});
    QCoro::Task<void> refreshAsync();
    QCoro::Task<void> recoverAsync(QSharedPointer<DeletedSecretRowViewModel> row);

Q_SIGNALS:
    void isLoadingChanged();
    void errorChanged();
    void statusChanged();

private:
    DeletedSecretsViewModel(Corvane::Vault::VaultInfo vault, std::shared_ptr<Services::KeyVaultServices> services,
                            Callback onChanged);

    void runOnChanged();
    void setIsLoading(bool value);
    void setError(std::optional<QString> value);
    void setStatus(std::optional<QString> value);

    Corvane::Vault::VaultInfo m_vault;
    std::shared_ptr<Services::KeyVaultServices> m_services;
    Callback m_onChanged;
    Corvane::Desktop::ViewModels::ObjectListModel *m_secrets;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    std::optional<QString> m_status;
    quint32 m_generation = 0;
    Corvane::Desktop::ViewModels::AsyncRelayCommand *m_refreshCommand;
};

} // namespace CorvaneKeyVault::ViewModels
