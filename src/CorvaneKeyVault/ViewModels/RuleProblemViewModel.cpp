/*
 * Holds one fixed row of a rules check and forwards its open command to the owning check, which
 * decides whether the secret can be shown.
 */
#include "RuleProblemViewModel.h"

#include "RulesCheckViewModel.h"

namespace CorvaneKeyVault::ViewModels {

RuleProblemViewModel::RuleProblemViewModel(RulesCheckViewModel *owner, QString vaultName, QString secretName,
                                           QString message, std::optional<Corvane::Vault::VaultInfo> vault,
                                           bool notChecked, QObject *parent)
    : ViewModelBase(parent)
    , m_owner(owner)
    , m_vaultName(std::move(vaultName))
    , m_secretName(std::move(secretName))
    , m_message(std::move(message))
    , m_vault(std::move(vault))
    , m_notChecked(notChecked)
    , m_openCommand(new Corvane::Desktop::ViewModels::RelayCommand(
          [this] { open(); }, {}, QStringLiteral("Opening the secret in the editor"), this))
{
}

RuleProblemViewModel::~RuleProblemViewModel() = default;

void RuleProblemViewModel::open()
{
    // The owner is held weakly, so once it is destroyed, opening does nothing.
    if (m_owner)
        m_owner->open(this);
}

} // namespace CorvaneKeyVault::ViewModels
