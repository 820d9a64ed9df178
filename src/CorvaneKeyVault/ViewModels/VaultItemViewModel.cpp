/*
 * Builds a vault row's description and secret-count texts from its region label; setCount and
 * setCountUnavailable replace the initial "Counting..." state with a count or a failure.
 */
#include "VaultItemViewModel.h"

#include <Corvane.Desktop/Regions/RegionNames.h>

namespace CorvaneKeyVault::ViewModels {

VaultItemViewModel::VaultItemViewModel(Corvane::Vault::VaultInfo vault, QObject *parent)
    : ViewModelBase(parent)
    , m_vault(std::move(vault))
    , m_regionLabel(Corvane::Desktop::Regions::RegionNames::label(m_vault.location))
    , m_description(m_regionLabel)
    , m_secretsText(QStringLiteral("Counting..."))
{
}

VaultItemViewModel::~VaultItemViewModel() = default;

void VaultItemViewModel::setCount(int count)
{
    // For example, 1 gives "1 secret" and 0 gives "0 secrets".
    const QString text = QString::number(count) + (count == 1 ? QStringLiteral(" secret") : QStringLiteral(" secrets"));
    assign(m_description, m_regionLabel + QStringLiteral(" · ") + text, &VaultItemViewModel::descriptionChanged);
    // Set before secretsText is assigned, because countState shares its change signal and must
    // already hold the new state.
    m_countState = Counted;
    assign(m_secretsText, text, &VaultItemViewModel::secretsTextChanged);
}

void VaultItemViewModel::setCountUnavailable()
{
    assign(m_description, m_regionLabel, &VaultItemViewModel::descriptionChanged);
    // Set before secretsText for the same reason as in setCount.
    m_countState = CountUnavailable;
    assign(m_secretsText, QStringLiteral("Could not be listed"), &VaultItemViewModel::secretsTextChanged);
}

} // namespace CorvaneKeyVault::ViewModels
