/*
 * Builds one deleted-secret row from the vault's record, turning its two dates into labels, and
 * passes its recover command through to the owning window's recovery.
 */
#include "DeletedSecretRowViewModel.h"

#include "DeletedSecretsViewModel.h"

#include "../Services/Labels.h"

namespace CorvaneKeyVault::ViewModels {

using Services::Labels;

DeletedSecretRowViewModel::DeletedSecretRowViewModel(const Corvane::Vault::DeletedSecretInfo &info,
                                                     QWeakPointer<DeletedSecretsViewModel> owner)
    : m_name(info.name)
    , m_deleted(Labels::date(info.deletedOn))
    , m_purgeDate(Labels::date(info.scheduledPurgeDate))
    , m_owner(std::move(owner))
    , m_recoverCommand(new Corvane::Desktop::ViewModels::AsyncRelayCommand(
          [this] { return recoverAsync(); }, {}, QStringLiteral("Recovering a deleted secret"), this))
{
}

DeletedSecretRowViewModel::~DeletedSecretRowViewModel() = default;

QCoro::Task<void> DeletedSecretRowViewModel::recoverAsync()
{
    const QSharedPointer<DeletedSecretsViewModel> owner = m_owner.toStrongRef();
    QSharedPointer<DeletedSecretRowViewModel> self = sharedFromThis();
    // Nothing happens once the window is gone or the row is no longer held by a shared pointer.
    // While the recovery runs, both are held strongly here.
    if (!owner || !self)
        co_return;
    co_await owner->recoverAsync(std::move(self));
}

} // namespace CorvaneKeyVault::ViewModels
