/*
 * Builds the service hub from its Members and checks every required member once, in the
 * constructor, so that the accessors can dereference them afterwards without checks of their own.
 * Each request for a vault or web-app service waits for the account's current credential and
 * passes it to the stored factory. hideValues only relays to the valuesHidden signal.
 */
#include "KeyVaultServices.h"

#include <Corvane.Core/ArgumentException.h>
#include <Corvane.Desktop/Settings/SettingsStore.h>
#include <Corvane.Desktop/ViewModels/AccountViewModel.h>

namespace CorvaneKeyVault::Services {

using namespace Corvane;

namespace {

void require(bool present, const char *member)
{
    // Throws with "members" as the parameter name and a message naming the member, for example
    // "The service hub needs its clipboard writer."
    if (!present)
        throw Core::ArgumentException(QStringLiteral("The service hub needs its %1.").arg(QLatin1String(member)),
                                      QStringLiteral("members"));
}

} // namespace

KeyVaultServices::KeyVaultServices(Members members)
    : m_members(std::move(members))
{
    // The order of these checks decides which member the exception names: with both factories and
    // the account missing, the message names the vault factory.
    require(bool(m_members.vaultFactory), "vault factory");
    require(bool(m_members.webAppFactory), "web-app factory");
    require(m_members.account != nullptr, "account");
    require(bool(m_members.assistant), "assistant");
    require(m_members.settings != nullptr, "settings");
    require(bool(m_members.dialogs), "dialog service");
    require(bool(m_members.clipboard), "clipboard writer");
    require(bool(m_members.windows), "window opener");
}

KeyVaultServices::~KeyVaultServices() = default;

std::optional<QString> KeyVaultServices::tenantId() const
{
    // Read on each call, so a tenant saved in the settings applies to the very next operation.
    return m_members.settings->current().tenantId;
}

QCoro::Task<std::shared_ptr<Vault::IVaultService>> KeyVaultServices::getVaultServiceAsync(std::stop_token cancel)
{
    // Taken before the wait, so that nothing of the hub is read after it.
    VaultFactory factory = m_members.vaultFactory;
    // A failing credential ends the task with its exception, and the factory is then never called.
    Credential credential = co_await m_members.account->getCredentialAsync(cancel);
    co_return factory(std::move(credential));
}

QCoro::Task<std::shared_ptr<Core::Apps::IWebAppService>> KeyVaultServices::getWebAppServiceAsync(std::stop_token cancel)
{
    WebAppFactory factory = m_members.webAppFactory;
    Credential credential = co_await m_members.account->getCredentialAsync(cancel);
    co_return factory(std::move(credential));
}

Vault::VaultReference KeyVaultServices::toReference(const Vault::VaultInfo &vault)
{
    return Vault::VaultReference::from(vault);
}

void KeyVaultServices::hideValues()
{
    Q_EMIT valuesHidden();
}

} // namespace CorvaneKeyVault::Services
