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
// every answer of that service waits at it; see GatedVaultService).

#include "FakeAssistant.h"
#include "GatedVaultService.h"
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
    std::shared_ptr<CorvaneKeyVault::Services::KeyVaultServices> services;

    // Signed in through the browser as jane.doe@contoso.com.
    KeyVaultTestHub()
    {
        signIn->remembered = signIn->next;
        services = std::make_shared<CorvaneKeyVault::Services::KeyVaultServices>(members());
    }
    ~KeyVaultTestHub()
    {
        windows->closeAll();
        services.reset();
    }

    // The hub's members as the tests' hub has them; a test may change some and
    // make a hub of its own.
    CorvaneKeyVault::Services::KeyVaultServices::Members members()
    {
        return {.vaultFactory = [this](auto credential) { return makeVaultService(std::move(credential)); },
                .webAppFactory =
                    [this](auto credential) -> std::shared_ptr<Corvane::Core::Apps::IWebAppService> {
                    return std::make_shared<Corvane::Core::Apps::WebAppService>(std::move(credential),
                                                                                &azure.network, azure.endpoints());
                },
                .account = &account,
                .assistant = assistant.service,
                .settings = &settings,
                .dialogs = dialogs,
                .clipboard = clipboard.writer(),
                .windows = windows};
    }

    // A vault on an origin of its own, listed by Resource Graph after those added before.
    Corvane::Fakes::FakeKeyVault &addVault(const QString &name, const QString &location = QStringLiteral("westeurope"))
    {
        auto &vault = *m_vaults.emplace_back(std::make_unique<Corvane::Fakes::FakeKeyVault>(azure.cloud, name));
        const QString id = QStringLiteral("/subscriptions/s1/resourceGroups/rg/providers/Microsoft.KeyVault/vaults/") + name;
        m_infos.push_back({name, vault.vaultUri(), location, QStringLiteral("rg"), QStringLiteral("s1"),
                           QStringLiteral("Test subscription"), Corvane::Fakes::FakeKeyVault::tenantId, id});
        listRows();
        return vault;
    }
    // Resource Graph stops listing the vault (it still answers on its origin).
    void unlist(const QString &name)
    {
        std::erase_if(m_infos, [&](const auto &info) { return info.name == name; });
        listRows();
    }
    // The vault as the listing gives it.
    Corvane::Vault::VaultInfo info(const Corvane::Fakes::FakeKeyVault &vault) const
    {
        for (const auto &info : m_infos)
            if (info.vaultUri == vault.vaultUri())
                return info;
        return {};
    }
    // Every listed vault, in the listing's order.
    const std::vector<Corvane::Vault::VaultInfo> &infos() const { return m_infos; }

private:
    void listRows()
    {
        std::vector<nlohmann::ordered_json> rows;
        for (const auto &info : m_infos)
            rows.push_back({{"id", info.resourceId.toStdString()},
                            {"name", info.name.toStdString()},
                            {"type", "microsoft.keyvault/vaults"},
                            {"location", info.location.toStdString()},
                            {"resourceGroup", info.resourceGroup.toStdString()},
                            {"subscriptionId", info.subscriptionId.toStdString()},
                            {"subscriptionName", info.subscriptionName.toStdString()},
                            {"tenantId", info.tenantId.toStdString()},
                            {"vaultUri", info.vaultUri.toString().toStdString()}});
        graph.setRows(std::move(rows));
    }

    std::shared_ptr<Corvane::Vault::IVaultService> makeVaultService(std::shared_ptr<Corvane::Core::Identity::TokenCredential> credential)
    {
        ++vaultServicesMade;
        Corvane::Vault::KeyVault::SecretClientOptions options;
        // Deletes and recoveries complete after a few polls: no need to wait a second for each.
        options.pollInterval = std::chrono::milliseconds(5);
        auto service = std::make_shared<Corvane::Vault::VaultService>(std::move(credential), azure.http(),
                                                                       azure.endpoints(), nullptr, options);
        if (gates.isEmpty())
            return service;
        return std::make_shared<GatedVaultService>(std::move(service), gates.takeFirst());
    }

    std::deque<std::unique_ptr<Corvane::Fakes::FakeKeyVault>> m_vaults;
    std::vector<Corvane::Vault::VaultInfo> m_infos;
};

} // namespace CorvaneTest
