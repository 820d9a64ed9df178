/*
 * Builds the service hub of the view-model tests: the constructor fills KeyVaultServices from
 * members(), whose factories make a real vault or web-app service for each credential and wrap it
 * in a gated one while gates are queued. addVault and unlist keep m_infos as the listing and call
 * listRows, which rewrites the vault rows of the fake Resource Graph from it. info looks a vault
 * up in that listing by its URI.
 */
#include "KeyVaultTestHub.h"

#include "GatedVaultService.h"
#include "GatedWebAppService.h"

namespace CorvaneTest {

KeyVaultTestHub::KeyVaultTestHub()
{
    signIn->remembered = signIn->next;
    services = std::make_shared<CorvaneKeyVault::Services::KeyVaultServices>(members());
}

KeyVaultTestHub::~KeyVaultTestHub()
{
    // Windows are closed while services is still held; the hub drops its share of the services
    // only afterwards.
    windows->closeAll();
    services.reset();
}

CorvaneKeyVault::Services::KeyVaultServices::Members KeyVaultTestHub::members()
{
    // The factories capture this, so the hub must outlive every service hub built from these
    // members.
    return {.vaultFactory = [this](auto credential) { return makeVaultService(std::move(credential)); },
            .webAppFactory =
                [this](auto credential) -> std::shared_ptr<Corvane::Core::Apps::IWebAppService> {
                auto service = std::make_shared<Corvane::Core::Apps::WebAppService>(
                    std::move(credential), &azure.network, azure.endpoints());
                // Gates are used up in order: with webAppGates {a, b}, the first web-app service
                // waits at a, the second at b, and later ones are not held.
                if (webAppGates.isEmpty())
                    return service;
                return std::make_shared<GatedWebAppService>(std::move(service), webAppGates.takeFirst());
            },
            .account = &account,
            .assistant = assistant.service,
            .settings = &settings,
            .dialogs = dialogs,
            .clipboard = clipboard.writer(),
            .windows = windows};
}

Corvane::Fakes::FakeKeyVault &KeyVaultTestHub::addVault(const QString &name, const QString &location)
{
    // Owned by the hub through a unique_ptr, so the returned reference stays valid as more vaults
    // are added.
    auto &vault = *m_vaults.emplace_back(std::make_unique<Corvane::Fakes::FakeKeyVault>(azure.cloud, name));
    // For a vault named kv-dev this gives an id ending in /vaults/kv-dev under subscription s1 and
    // group rg, the same values put into the info below.
    const QString id = QStringLiteral("/subscriptions/s1/resourceGroups/rg/providers/Microsoft.KeyVault/vaults/") + name;
    m_infos.push_back({name, vault.vaultUri(), location, QStringLiteral("rg"), QStringLiteral("s1"),
                       QStringLiteral("Test subscription"), Corvane::Fakes::FakeKeyVault::tenantId, id});
    listRows();
    return vault;
}

void KeyVaultTestHub::unlist(const QString &name)
{
    // Removes every listed entry with that name; the fake vault itself stays in m_vaults.
    std::erase_if(m_infos, [&](const auto &info) { return info.name == name; });
    listRows();
}

Corvane::Vault::VaultInfo KeyVaultTestHub::info(const Corvane::Fakes::FakeKeyVault &vault) const
{
    for (const auto &info : m_infos)
        if (info.vaultUri == vault.vaultUri())
            return info;
    // A vault that is not listed, for example after unlist, gives a default-constructed VaultInfo.
    return {};
}

void KeyVaultTestHub::listRows()
{
    // Only vault rows are removed and rebuilt, so after each change the vault rows follow m_infos
    // order.
    std::erase_if(graph.rows(), [](const nlohmann::ordered_json &row) {
        return row.value("type", std::string()) == "microsoft.keyvault/vaults";
    });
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
    for (auto &row : rows)
        graph.addRow(std::move(row));
}

std::shared_ptr<Corvane::Vault::IVaultService>
KeyVaultTestHub::makeVaultService(std::shared_ptr<Corvane::Core::Identity::TokenCredential> credential)
{
    // Counted for every service made, gated or not.
    ++vaultServicesMade;
    Corvane::Vault::KeyVault::SecretClientOptions options;
    // Deletes and recoveries complete after a few polls: no need to wait a second for each.
    options.pollInterval = std::chrono::milliseconds(5);
    auto service = std::make_shared<Corvane::Vault::VaultService>(std::move(credential), azure.http(),
                                                                   azure.endpoints(), nullptr, options);
    // Each gate serves one service: takeFirst removes it, so with gates {a} only the first vault
    // service made is held.
    if (gates.isEmpty())
        return service;
    return std::make_shared<GatedVaultService>(std::move(service), gates.takeFirst());
}

} // namespace CorvaneTest
