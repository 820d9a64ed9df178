#pragma once

#include <Corvane.Assistant/AssistantService.h>
#include <Corvane.Core/Apps/IWebAppService.h>
#include <Corvane.Core/Identity/TokenCredential.h>
#include <Corvane.Vault/IVaultService.h>
#include <Corvane.Vault/VaultInfo.h>
#include <Corvane.Vault/VaultReference.h>

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace Corvane::Desktop::Dialogs {
class IDialogService;
}
namespace Corvane::Desktop::Settings {
class SettingsStore;
}
namespace Corvane::Desktop::ViewModels {
class AccountViewModel;
}

namespace CorvaneKeyVault::Services {

class IKeyVaultWindows;

// The one object every view model of the application is handed: the account,
// the settings, the confirmation dialog, the clipboard, the window opener and the
// assistant, a fresh vault or web-app service for each operation, and the signal
// that tells every open window to forget the values it shows.
//
// Built once by the start-up from its Members and never changed; view models
// share it through std::shared_ptr. No service is cached here: each operation
// gets a new one over the account's credential of the moment (the account drops
// its credential on every refresh, sign-in and sign-out), and reads the tenant
// from the settings of the moment.
class KeyVaultServices : public QObject
{
    Q_OBJECT

public:
    using Credential = std::shared_ptr<Corvane::Core::Identity::TokenCredential>;
    using VaultFactory = std::function<std::shared_ptr<Corvane::Vault::IVaultService>(Credential)>;
    using WebAppFactory = std::function<std::shared_ptr<Corvane::Core::Apps::IWebAppService>(Credential)>;
    // Puts a text on the clipboard, synchronously; a failure throws an error
    // whose message is fit to show.
    using ClipboardWriter = std::function<void(const QString &text)>;

    // All are required. The account and the settings belong to the start-up and
    // outlive the hub.
    struct Members
    {
        VaultFactory vaultFactory;
        WebAppFactory webAppFactory;
        Corvane::Desktop::ViewModels::AccountViewModel *account = nullptr;
        std::shared_ptr<Corvane::Assistant::AssistantService> assistant;
        Corvane::Desktop::Settings::SettingsStore *settings = nullptr;
        std::shared_ptr<Corvane::Desktop::Dialogs::IDialogService> dialogs;
        ClipboardWriter clipboard;
        std::shared_ptr<IKeyVaultWindows> windows;
    };

    // Throws ArgumentException naming the first required member that is missing.
    explicit KeyVaultServices(Members members);
    ~KeyVaultServices() override;

    Corvane::Desktop::ViewModels::AccountViewModel &account() const { return *m_members.account; }
    const std::shared_ptr<Corvane::Assistant::AssistantService> &assistant() const { return m_members.assistant; }
    Corvane::Desktop::Settings::SettingsStore &settings() const { return *m_members.settings; }
    Corvane::Desktop::Dialogs::IDialogService &dialogs() const { return *m_members.dialogs; }
    const ClipboardWriter &clipboard() const { return m_members.clipboard; }
    IKeyVaultWindows &windows() const { return *m_members.windows; }

    // The tenant of the settings of the moment; none: the account's home tenant.
    std::optional<QString> tenantId() const;

    // A new vault (web-app) service over the account's credential. Fails as the
    // credential fails: SignInRequiredException when nobody is signed in (no
    // browser opens by itself), OperationCanceledException on a stop.
    QCoro::Task<std::shared_ptr<Corvane::Vault::IVaultService>> getVaultServiceAsync(std::stop_token cancel = {});
    QCoro::Task<std::shared_ptr<Corvane::Core::Apps::IWebAppService>>
    getWebAppServiceAsync(std::stop_token cancel = {});

    // How every vault operation addresses a listed vault.
    static Corvane::Vault::VaultReference toReference(const Corvane::Vault::VaultInfo &vault);

    // Raises valuesHidden, synchronously: every subscriber has forgotten its
    // values before this returns.
    void hideValues();

Q_SIGNALS:
    void valuesHidden();

private:
    Members m_members;
};

} // namespace CorvaneKeyVault::Services
