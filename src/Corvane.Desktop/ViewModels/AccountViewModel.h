#pragma once

#include "AsyncRelayCommand.h"
#include "RelayCommand.h"
#include "ViewModelBase.h"

#include <Corvane.Core/Async/AsyncLimiter.h>
#include <Corvane.Core/Identity/ISignInService.h>
#include <Corvane.Core/Identity/TokenCredential.h>

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <stop_token>

namespace Corvane::Desktop::Settings {
class SettingsStore;
}

namespace Corvane::Desktop::ViewModels {

// Who is signed in, and the application's one Azure credential. Every Azure call
// takes its credential from getCredentialAsync(), which makes it once for the
// sign-in mode then in force and hands out the same object until the account
// changes: a refresh, a sign-out or a browser sign-in drops it.
//
// One lock, first come first served, runs the browser sign-in, the making of the
// credential and its dropping one at a time; a wait for it can be cancelled.
// The account menu and the sign-in panel bind to it.
class AccountViewModel : public ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The account is made by the application.")
    Q_PROPERTY(bool isSignedIn READ isSignedIn WRITE setIsSignedIn NOTIFY isSignedInChanged)
    Q_PROPERTY(bool isBusy READ isBusy WRITE setIsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(QString accountText READ accountText WRITE setAccountText NOTIFY accountTextChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY initialsChanged)
    Q_PROPERTY(bool hasInitials READ hasInitials NOTIFY initialsChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY userNameChanged)
    Q_PROPERTY(bool hasUserName READ hasUserName NOTIFY userNameChanged)
    Q_PROPERTY(QString tenantText READ tenantText NOTIFY tenantTextChanged)
    Q_PROPERTY(bool hasTenantText READ hasTenantText NOTIFY tenantTextChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(bool usesAzureCli READ usesAzureCli NOTIFY usesAzureCliChanged)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AsyncRelayCommand *signInCommand READ signInCommand CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::RelayCommand *signInCancelCommand READ signInCancelCommand CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AsyncRelayCommand *signOutCommand READ signOutCommand CONSTANT)

public:
    // Reads nothing and signs in nobody yet; refreshAsync() shows the account. The
    // settings are read at each use; the store outlives the view model.
    AccountViewModel(std::shared_ptr<Core::Identity::ISignInService> signIn, Settings::SettingsStore &settings,
                     QObject *parent = nullptr);
    ~AccountViewModel() override;

    bool isSignedIn() const noexcept { return m_isSignedIn; }
    void setIsSignedIn(bool value);
    bool isBusy() const noexcept { return m_isBusy; }
    void setIsBusy(bool value);
    const QString &accountText() const noexcept { return m_accountText; }
    void setAccountText(QString value);
    QString initials() const { return textOf(m_initials); }
    bool hasInitials() const noexcept { return m_initials.has_value(); }
    const std::optional<QString> &initialsValue() const noexcept { return m_initials; }
    void setInitials(std::optional<QString> value);
    QString userName() const { return textOf(m_userName); }
    bool hasUserName() const noexcept { return m_userName.has_value(); }
    const std::optional<QString> &userNameValue() const noexcept { return m_userName; }
    void setUserName(std::optional<QString> value);
    QString tenantText() const { return textOf(m_tenantText); }
    bool hasTenantText() const noexcept { return m_tenantText.has_value(); }
    const std::optional<QString> &tenantTextValue() const noexcept { return m_tenantText; }
    void setTenantText(std::optional<QString> value);
    QString error() const { return textOf(m_error); }
    bool hasError() const noexcept { return m_error.has_value(); }
    const std::optional<QString> &errorValue() const noexcept { return m_error; }
    // The application also sets it, when a refresh fails.
    void setError(std::optional<QString> value);
    // The settings' current choice; announced by refreshAsync() only.
    bool usesAzureCli() const;

    AsyncRelayCommand *signInCommand() const noexcept { return m_signInCommand; }
    RelayCommand *signInCancelCommand() const noexcept { return m_signInCommand->cancelCommand(); }
    AsyncRelayCommand *signOutCommand() const noexcept { return m_signOutCommand; }

    // Shows the current account from scratch (the application runs it at start and
    // after every save of the settings). Fails with the sign-in service's error,
    // leaving what is shown as it was.
    QCoro::Task<void> refreshAsync(std::stop_token cancel = {});
    // The browser sign-in (signInCommand). Never fails: errors go to `error`.
    QCoro::Task<void> signInAsync(std::stop_token cancel = {});
    // Forgets the credential and the remembered account (signOutCommand).
    QCoro::Task<void> signOutAsync();
    // The credential for every Azure call, made on first use. Fails with the
    // sign-in service's error (SignInRequiredException when nobody is remembered),
    // or with OperationCanceledException while waiting; nothing is kept then.
    QCoro::Task<std::shared_ptr<Core::Identity::TokenCredential>> getCredentialAsync(std::stop_token cancel = {});
    // Drops the credential, in turn with the other holders of the lock.
    QCoro::Task<void> forgetCredentialAsync(std::stop_token cancel = {});

    // How the browser sign-in opens the system browser on its sign-in address
    // (the application hands it to BrowserCredentialFactory).
    static void openSystemBrowser(const QUrl &address);

    // Up to two upper-case initials of a user name ("jane.doe@contoso.com": "JD"),
    // or none.
    static std::optional<QString> initialsOf(const std::optional<QString> &userName);

Q_SIGNALS:
    void isSignedInChanged();
    void isBusyChanged();
    void accountTextChanged();
    void initialsChanged();
    void userNameChanged();
    void tenantTextChanged();
    void errorChanged();
    void usesAzureCliChanged();

private:
    // What the running tasks share with the view model; a task holds it, so a
    // lock and a credential outlive a view model that dies while they wait.
    struct Shared
    {
        Core::Async::AsyncLimiter lock{1};
        std::shared_ptr<Core::Identity::TokenCredential> credential;
    };

    void setSignedIn(const QString &accountText, const std::optional<Core::Identity::SignInAccount> &account);
    void setSignedOut();
    std::optional<QString> tenantSetting() const;

    std::shared_ptr<Core::Identity::ISignInService> m_signIn;
    Settings::SettingsStore *m_settings;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();

    bool m_isSignedIn = false;
    bool m_isBusy = false;
    QString m_accountText;
    std::optional<QString> m_initials;
    std::optional<QString> m_userName;
    std::optional<QString> m_tenantText;
    std::optional<QString> m_error;

    AsyncRelayCommand *m_signInCommand;
    AsyncRelayCommand *m_signOutCommand;
};

} // namespace Corvane::Desktop::ViewModels
