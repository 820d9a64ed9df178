#pragma once

// The main view model of the application's tests, started as the start-up
// starts it: the account refreshed (signed in through the hub's fake sign-in),
// the vault list loaded and every vault's secrets counted.
//
//     CorvaneTest::KeyVaultTestHub hub;
//     hub.addVault("kv-dev");
//     MainViewModel main(hub.services);
//     CorvaneTest::start(main);
//
// Saving the settings reloads the list: settle() waits for it again.

#include "Wait.h"

#include <CorvaneKeyVault/ViewModels/MainViewModel.h>
#include <CorvaneKeyVault/ViewModels/VaultItemViewModel.h>

#include <QTest>

namespace CorvaneTest {

// The vault list, the open editor and the apps are neither loading nor counting.
inline bool settled(const CorvaneKeyVault::ViewModels::MainViewModel &main)
{
    if (main.vaults()->isLoading() || main.apps()->isLoading() || (main.editor() && main.editor()->isLoading()))
        return false;
    for (const auto &item : main.vaults()->vaults()->rowsAs<CorvaneKeyVault::ViewModels::VaultItemViewModel>())
        if (item->secretsText() == QStringLiteral("Counting..."))
            return false;
    return true;
}

inline void settle(const CorvaneKeyVault::ViewModels::MainViewModel &main)
{
    QTRY_VERIFY_WITH_TIMEOUT(settled(main), 20000);
}

inline void start(CorvaneKeyVault::ViewModels::MainViewModel &main)
{
    wait(main.startAsync());
    QVERIFY(main.account()->isSignedIn());
    settle(main);
}

} // namespace CorvaneTest
