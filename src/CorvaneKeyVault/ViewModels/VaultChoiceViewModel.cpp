/*
 * Turns a vault list into tick-list rows and back. sync rebuilds every row from fresh vault info
 * while carrying the ticks over, and checkedVaults reads the ticked vaults back out in list order.
 */
#include "VaultChoiceViewModel.h"

#include <Corvane.Desktop/Regions/RegionNames.h>
#include <Corvane.Desktop/ViewModels/ObjectListModel.h>

#include <QSet>
#include <QUrl>

namespace CorvaneKeyVault::ViewModels {

using Corvane::Desktop::ViewModels::ObjectListModel;

VaultChoiceViewModel::VaultChoiceViewModel(Corvane::Vault::VaultInfo vault, QObject *parent)
    : ViewModelBase(parent)
    , m_vault(std::move(vault))
{
}

VaultChoiceViewModel::~VaultChoiceViewModel() = default;

QString VaultChoiceViewModel::region() const
{
    return Corvane::Desktop::Regions::RegionNames::label(m_vault.location);
}

void VaultChoiceViewModel::setIsChecked(bool value)
{
    assign(m_isChecked, value, &VaultChoiceViewModel::isCheckedChanged);
}

// Ticks are keyed by vaultUri, so a vault whose name or other info changed keeps its tick; each
// row is built anew so it carries the new VaultInfo.
void VaultChoiceViewModel::sync(ObjectListModel &choices, const std::vector<Corvane::Vault::VaultInfo> &vaults)
{
    QSet<QUrl> ticked;
    for (const auto &choice : choices.rowsAs<VaultChoiceViewModel>())
        if (choice->isChecked())
            ticked.insert(choice->vault().vaultUri);
    QList<QSharedPointer<VaultChoiceViewModel>> rebuilt;
    rebuilt.reserve(qsizetype(vaults.size()));
    for (const auto &vault : vaults) {
        auto choice = ObjectListModel::makeRow<VaultChoiceViewModel>(vault);
        choice->setIsChecked(ticked.contains(vault.vaultUri));
        rebuilt.append(std::move(choice));
    }
    // The whole list is swapped in one reset, with rows in the order of vaults.
    choices.reset(rebuilt);
}

std::vector<Corvane::Vault::VaultInfo> VaultChoiceViewModel::checkedVaults(const ObjectListModel &choices)
{
    std::vector<Corvane::Vault::VaultInfo> vaults;
    for (const auto &choice : choices.rowsAs<VaultChoiceViewModel>())
        if (choice->isChecked())
            vaults.push_back(choice->vault());
    return vaults;
}

} // namespace CorvaneKeyVault::ViewModels
