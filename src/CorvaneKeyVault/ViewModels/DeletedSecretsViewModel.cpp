/*
 * Builds the deleted-secrets window's model and runs its load and its recoveries. loadAsync
 * fetches the vault's soft-deleted secrets, sorts them by name ignoring case, replaces the rows
 * and writes a count summary; refresh runs the same load. recoverAsync is reached from a row's
 * command. It asks the user to confirm, asks the vault service to recover that one name, removes
 * the row on success or when the secret is no longer deleted, and then runs the opener's callback.
 * Both keep the model alive through the shared pointer from create().
 */
#include "DeletedSecretsViewModel.h"

#include "../Services/KeyVaultServices.h"

#include <Corvane.Core/Error.h>
#include <Corvane.Core/OrdinalIgnoreCase.h>
#include <Corvane.Desktop/Diagnostics/ScreenErrors.h>
#include <Corvane.Desktop/Dialogs/IDialogService.h>
#include <Corvane.Desktop/Errors/ErrorText.h>

#include <algorithm>

namespace CorvaneKeyVault::ViewModels {

using Corvane::Core::OrdinalIgnoreCase;
using Corvane::Desktop::Errors::ErrorText;
using Corvane::Desktop::ViewModels::AsyncRelayCommand;
using Corvane::Desktop::ViewModels::ObjectListModel;
using Corvane::Vault::DeletedSecretInfo;
using Corvane::Vault::SecretRecoverOutcome;
using Services::KeyVaultServices;

QSharedPointer<DeletedSecretsViewModel> DeletedSecretsViewModel::create(Corvane::Vault::VaultInfo vault,
                                                                        std::shared_ptr<KeyVaultServices> services,
                                                                        Callback onChanged)
{
    // The deleter is deleteLater, so a task that drops the last reference does not delete the
    // QObject in the middle of that call.
    return QSharedPointer<DeletedSecretsViewModel>(
        new DeletedSecretsViewModel(std::move(vault), std::move(services), std::move(onChanged)),
        &QObject::deleteLater);
}

DeletedSecretsViewModel::DeletedSecretsViewModel(Corvane::Vault::VaultInfo vault,
                                                 std::shared_ptr<KeyVaultServices> services, Callback onChanged)
    : m_vault(std::move(vault))
    , m_services(std::move(services))
    , m_onChanged(std::move(onChanged))
    , m_secrets(new ObjectListModel(this))
    , m_refreshCommand(new AsyncRelayCommand([this] { return refreshAsync(); }, {},
                                             QStringLiteral("Refreshing the deleted secrets"), this))
{
}

DeletedSecretsViewModel::~DeletedSecretsViewModel() = default;

void DeletedSecretsViewModel::setIsLoading(bool value)
{
    assign(m_isLoading, value, &DeletedSecretsViewModel::isLoadingChanged);
}

void DeletedSecretsViewModel::setError(std::optional<QString> value)
{
    assign(m_error, std::move(value), &DeletedSecretsViewModel::errorChanged);
}

void DeletedSecretsViewModel::setStatus(std::optional<QString> value)
{
    assign(m_status, std::move(value), &DeletedSecretsViewModel::statusChanged);
}

QCoro::Task<void> DeletedSecretsViewModel::refreshAsync()
{
    return loadAsync();
}

QCoro::Task<void> DeletedSecretsViewModel::loadAsync(std::stop_token cancel)
{
    const QSharedPointer<DeletedSecretsViewModel> self = sharedFromThis();
    const auto services = m_services;
    // Newer loads bump the number, and this load then changes nothing more, not even the loading
    // flag.
    const quint32 load = ++m_generation;
    setIsLoading(true);
    setError(std::nullopt);
    try {
        const auto service = co_await services->getVaultServiceAsync(cancel);
        std::vector<DeletedSecretInfo> deleted = co_await service->getDeletedSecretsAsync(m_vault.vaultUri, cancel);
        if (load == m_generation) {
            // stable_sort keeps the vault's order among names that are equal ignoring case; e.g.
            // Key and key stay as returned.
            std::stable_sort(deleted.begin(), deleted.end(), [](const auto &a, const auto &b) {
                return OrdinalIgnoreCase::compare(a.name, b.name) < 0;
            });
            QList<QSharedPointer<DeletedSecretRowViewModel>> rows;
            for (const auto &info : deleted)
                rows.append(ObjectListModel::makeRow<DeletedSecretRowViewModel>(info, self.toWeakRef()));
            m_secrets->reset(rows);
            const qsizetype count = rows.size();
            // For example, 0 gives "No deleted secrets.", 1 gives "1 deleted secret, …" and 3
            // gives "3 deleted secrets, …".
            setStatus(count == 0 ? QStringLiteral("No deleted secrets.")
                                 : QString::number(count) + QStringLiteral(" deleted ")
                          + (count == 1 ? QStringLiteral("secret") : QStringLiteral("secrets"))
                          + QStringLiteral(", recoverable until their purge dates."));
        }
    } catch (...) {
        if (load == m_generation)
            setError(ErrorText::shortText(std::current_exception()));
    }
    if (load == m_generation)
        setIsLoading(false);
}

QCoro::Task<void> DeletedSecretsViewModel::recoverAsync(QSharedPointer<DeletedSecretRowViewModel> row)
{
    // Held for the whole run: a confirmed recovery ends even after the window closed.
    const QSharedPointer<DeletedSecretsViewModel> self = sharedFromThis();
    const auto services = m_services;
    // The name is copied once and used for the question, the service call and the status.
    const QString name = row->name();
    setError(std::nullopt);
    try {
        const QString question = QStringLiteral("Recover ") + name + QStringLiteral(" in ") + m_vault.name
                                 + QStringLiteral("?");
        const QString detail = QStringLiteral("It comes back with all its versions, as it was before it was deleted.");
        if (!co_await services->dialogs().confirmAsync(question, detail))
            co_return;
        const auto service = co_await services->getVaultServiceAsync();
        QList<Corvane::Vault::VaultReference> vaults{KeyVaultServices::toReference(m_vault)};
        // The request is sent as a one-vault list and only the first result is read. An empty
        // answer is thrown and reaches the catch below as an error.
        const auto results = co_await service->recoverSecretAsync(vaults, name);
        if (results.empty())
            throw Corvane::Core::InvalidOperationException(QStringLiteral("The vault gave no outcome."));
        const auto &result = results.front();
        switch (result.outcome) {
        case SecretRecoverOutcome::Failed:
            // A failure returns before the callback, and the row stays in the list.
            setError(QStringLiteral("Not recovered: ") + result.error.value_or(QString()));
            co_return;
        case SecretRecoverOutcome::Recovered:
            m_secrets->remove(row.data());
            setStatus(QStringLiteral("Recovered ") + name + QStringLiteral(" with all its versions."));
            break;
        case SecretRecoverOutcome::NotDeleted:
            // The row is removed here too, since the vault no longer lists the secret as deleted.
            m_secrets->remove(row.data());
            setStatus(name + QStringLiteral(" is no longer in the deleted secrets. Nothing was recovered."));
            break;
        }
    } catch (...) {
        setError(QStringLiteral("Not recovered: ") + ErrorText::shortText(std::current_exception()));
        co_return;
    }
    // A decline, a thrown error or Failed all return before this point; only Recovered and
    // NotDeleted run the callback.
    runOnChanged();
}

void DeletedSecretsViewModel::runOnChanged()
{
    // An empty callback is allowed and is skipped.
    if (!m_onChanged)
        return;
    // The opener's reload is its own business: its failure is not the recovery's.
    try {
        m_onChanged();
    } catch (...) {
        // The callback's failure is reported on its own, so this model's status and error keep the
        // recovery's outcome.
        Corvane::Desktop::Diagnostics::ScreenErrors::report(QStringLiteral("Reloading after a recovery"),
                                                            std::current_exception());
    }
}

} // namespace CorvaneKeyVault::ViewModels
