/*
 * Builds one audit-log row from a vault change. The time and operation are turned into display
 * labels once, at construction, and the row's history request is handed back to its recent-changes
 * model through a weak pointer.
 */
#include "ChangeRowViewModel.h"

#include "../Services/Labels.h"
#include "RecentChangesViewModel.h"

namespace CorvaneKeyVault::ViewModels {

using Services::Labels;

ChangeRowViewModel::ChangeRowViewModel(const Corvane::Vault::History::VaultChange &change,
                                       QWeakPointer<RecentChangesViewModel> owner)
    : m_when(Labels::when(change.at))
    , m_secretName(change.secretName)
    , m_change(Labels::operation(change.operation))
    , m_who(change.who)
    , m_owner(std::move(owner))
    , m_showHistoryCommand(new Corvane::Desktop::ViewModels::RelayCommand(
          [this] { showHistory(); }, {}, QStringLiteral("Opening a secret's history"), this))
{
}

ChangeRowViewModel::~ChangeRowViewModel() = default;

void ChangeRowViewModel::showHistory()
{
    // Promoting the weak pointer keeps the owner alive for the call; if the owner is already
    // destroyed, nothing happens.
    if (const QSharedPointer<RecentChangesViewModel> owner = m_owner.toStrongRef())
        owner->showHistory(this);
}

} // namespace CorvaneKeyVault::ViewModels
