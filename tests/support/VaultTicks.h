#pragma once

// Ticks vaults in a tick list as the user would, by name.

#include <Corvane.Desktop/ViewModels/ObjectListModel.h>
#include <CorvaneKeyVault/ViewModels/VaultChoiceViewModel.h>

#include <QStringList>

namespace CorvaneTest {

// Ticks exactly the named vaults; every other one is unticked.
inline void tickVaults(const Corvane::Desktop::ViewModels::ObjectListModel &choices, const QStringList &names)
{
    for (const auto &choice : choices.rowsAs<CorvaneKeyVault::ViewModels::VaultChoiceViewModel>())
        choice->setIsChecked(names.contains(choice->name()));
}

} // namespace CorvaneTest
