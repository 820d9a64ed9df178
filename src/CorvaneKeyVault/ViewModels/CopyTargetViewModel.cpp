/*
 * Holds one vault as a copy target, with a check flag and state and result texts. Each is set
 * through assign, which gives each field its own change signal.
 */
#include "CopyTargetViewModel.h"

namespace CorvaneKeyVault::ViewModels {

CopyTargetViewModel::CopyTargetViewModel(Corvane::Vault::VaultInfo vault, QObject *parent)
    : ViewModelBase(parent)
    , m_vault(std::move(vault))
{
}

CopyTargetViewModel::~CopyTargetViewModel() = default;

void CopyTargetViewModel::setIsChecked(bool value)
{
    assign(m_isChecked, value, &CopyTargetViewModel::isCheckedChanged);
}

void CopyTargetViewModel::setState(QString value)
{
    assign(m_state, std::move(value), &CopyTargetViewModel::stateChanged);
}

void CopyTargetViewModel::setResult(QString value)
{
    assign(m_result, std::move(value), &CopyTargetViewModel::resultChanged);
}

} // namespace CorvaneKeyVault::ViewModels
