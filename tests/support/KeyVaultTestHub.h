#pragma once

// The service hub of the application's view-model tests, over the loopback test
// cloud: real vault services against fake vaults listed by a fake Resource
// Graph, an account signed in through the fake sign-in service, and the
// recording dialog service, window opener and clipboard.
//
//     CorvaneTest::KeyVaultTestHub hub;
//     auto &dev = hub.addVault("kv-dev");           // listed, with its own origin
//     dev.setSecret("db", "x");
//     VaultListViewModel list(hub.services);
//     hub.gates.append(&gate);                       // the next vault service is held
//
// Each vault service made takes the next gate of `gates`, if any is left (then
// every answer of that service waits at it; see GatedVaultService); each
// web-app service likewise the next of `webAppGates`.

#include "FakeAssistant.h"
#include "Gate.h"
#include "RecordingClipboard.h"
#include "RecordingDialogs.h"
#include "RecordingWindows.h"

#include <Corvane.Core/Apps/WebAppService.h>
#include <Corvane.Desktop/Settings/SettingsStore.h>
#include <Corvane.Desktop/ViewModels/AccountViewModel.h>
#include <Corvane.Vault/VaultService.h>
#include <CorvaneKeyVault/Services/KeyVaultServices.h>
#include <fakes/FakeAzure.h>
#include <fakes/FakeKeyVault.h>
#include <fakes/FakeResourceGraph.h>
#include <fakes/FakeSignInService.h>

#include <QList>
#include <QTemporaryDir>

#include <deque>
#include <memory>

namespace CorvaneTest {

class KeyVaultTestHub
{
public:
    Corvane::Fakes::FakeAzure azure;
    Corvane::Fakes::FakeResourceGraph graph{azure.cloud};
    QTemporaryDir folder;
    Corvane::Desktop::Settings::SettingsStore settings{folder.filePath(QStringLiteral("desktop.json"))};
    std::shared_ptr<Corvane::Fakes::FakeSignInService> signIn = std::make_shared<Corvane::Fakes::FakeSignInService>();
    Corvane::Desktop::ViewModels::AccountViewModel account{signIn, settings};
    std::shared_ptr<RecordingDialogService> dialogs = std::make_shared<RecordingDialogService>();
    std::shared_ptr<RecordingWindowOpener> windows = std::make_shared<RecordingWindowOpener>();
    RecordingClipboard clipboard;
    AssistantBench assistant;
    // Gates for the next vault services, one each, in order.
    QList<Gate *> gates;
    int vaultServicesMade = 0;
    // Gates for the next web-app services, one each, in order.
    QList<Gate *> webAppGates;
    std::shared_ptr<CorvaneKeyVault::Services::KeyVaultServices> services;

    // Signed in through the browser as jane.doe@contoso.com.
    KeyVaultTestHub();
    ~KeyVaultTestHub();

    // The hub's members as the tests' hub has them; a test may change some and
    // make a hub of its own.
    CorvaneKeyVault::Services::KeyVaultServices::Members members();

    // A vault on an origin of its own, listed by Resource Graph after those added before.
    Corvane::Fakes::FakeKeyVault &addVault(const QString &name, const QString &location = QStringLiteral("westeurope"));
    // Resource Graph stops listing the vault (it still answers on its origin).
    void unlist(const QString &name);
    // The vault as the listing gives it.
    Corvane::Vault::VaultInfo info(const Corvane::Fakes::FakeKeyVault &vault) const;
    // Every listed vault, in the listing's order.
    const std::vector<Corvane::Vault::VaultInfo> &infos() const { return m_infos; }

private:
    // Rows of other kinds (web apps) stay as they are.
    void listRows();

    std::shared_ptr<Corvane::Vault::IVaultService> makeVaultService(std::shared_ptr<Corvane::Core::Identity::TokenCredential> credential);

    std::deque<std::unique_ptr<Corvane::Fakes::FakeKeyVault>> m_vaults;
    std::vector<Corvane::Vault::VaultInfo> m_infos;
};

} // namespace CorvaneTest
