#include "AccountViewModel.h"

#include "../Errors/ErrorText.h"
#include "../Settings/SettingsStore.h"

#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/Error.h>

#include <QDesktopServices>

namespace Corvane::Desktop::ViewModels {

using Core::Identity::SignInAccount;
using Core::Identity::TokenCredential;

namespace {

const QString NotSignedIn = QStringLiteral("Not signed in");

} // namespace

AccountViewModel::AccountViewModel(std::shared_ptr<Core::Identity::ISignInService> signIn,
                                   Settings::SettingsStore &settings, QObject *parent)
    : ViewModelBase(parent)
    , m_signIn(std::move(signIn))
    , m_settings(&settings)
    , m_accountText(NotSignedIn)
{
    m_signInCommand = new AsyncRelayCommand([this](std::stop_token cancel) { return signInAsync(cancel); }, {},
                                            QStringLiteral("Signing in"), this);
    m_signOutCommand = new AsyncRelayCommand([this] { return signOutAsync(); }, {}, QStringLiteral("Signing out"),
                                             this);
}

AccountViewModel::~AccountViewModel() = default;

void AccountViewModel::setIsSignedIn(bool value)
{
    assign(m_isSignedIn, value, &AccountViewModel::isSignedInChanged);
}

void AccountViewModel::setIsBusy(bool value)
{
    assign(m_isBusy, value, &AccountViewModel::isBusyChanged);
}

void AccountViewModel::setAccountText(QString value)
{
    assign(m_accountText, std::move(value), &AccountViewModel::accountTextChanged);
}

void AccountViewModel::setInitials(std::optional<QString> value)
{
    assign(m_initials, std::move(value), &AccountViewModel::initialsChanged);
}

void AccountViewModel::setUserName(std::optional<QString> value)
{
    assign(m_userName, std::move(value), &AccountViewModel::userNameChanged);
}

void AccountViewModel::setTenantText(std::optional<QString> value)
{
    assign(m_tenantText, std::move(value), &AccountViewModel::tenantTextChanged);
}

void AccountViewModel::setError(std::optional<QString> value)
{
    assign(m_error, std::move(value), &AccountViewModel::errorChanged);
}

bool AccountViewModel::usesAzureCli() const
{
    return m_settings->current().useAzureCli;
}

std::optional<QString> AccountViewModel::tenantSetting() const
{
    return m_settings->current().tenantId;
}

QCoro::Task<void> AccountViewModel::refreshAsync(std::stop_token cancel)
{
    QPointer<AccountViewModel> self(this);
    co_await forgetCredentialAsync(cancel);
    if (!self)
        co_return;
    Q_EMIT usesAzureCliChanged();
    if (usesAzureCli()) {
        // The login itself is not checked here: the first credential request finds out.
        setSignedIn(QStringLiteral("Signed in through az login"), std::nullopt);
        co_return;
    }
    const std::shared_ptr<Core::Identity::ISignInService> signIn = m_signIn;
    const std::optional<SignInAccount> account = co_await signIn->getAccountAsync(cancel);
    if (!self)
        co_return;
    if (account)
        setSignedIn(QStringLiteral("Signed in as ") + account->userName, account);
    else
        setSignedOut();
}

QCoro::Task<void> AccountViewModel::signInAsync(std::stop_token cancel)
{
    if (usesAzureCli()) {
        setError(QStringLiteral(
            "Corvane is set to use az login. Run az login in a terminal to change who is signed in."));
        co_return;
    }
    QPointer<AccountViewModel> self(this);
    const std::shared_ptr<Shared> shared = m_shared;
    const std::shared_ptr<Core::Identity::ISignInService> signIn = m_signIn;
    setIsBusy(true);
    setError(std::nullopt);
    std::exception_ptr failure;
    try {
        Core::Async::AsyncLimiter::Permit permit = co_await shared->lock.acquireAsync(cancel);
        const SignInAccount account = co_await signIn->signInAsync(cancel);
        // The next request builds a credential on the new account.
        shared->credential.reset();
        if (self)
            setSignedIn(QStringLiteral("Signed in as ") + account.userName, account);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && !Core::isCanceled(failure) && !cancel.stop_requested())
        setError(QStringLiteral("Sign in failed: ") + Errors::ErrorText::shortText(failure));
    else if (failure)
        setError(std::nullopt);
    setIsBusy(false);
}

QCoro::Task<void> AccountViewModel::signOutAsync()
{
    if (usesAzureCli()) {
        setError(QStringLiteral("Corvane is set to use az login. Run az logout in a terminal to sign out."));
        co_return;
    }
    QPointer<AccountViewModel> self(this);
    const std::shared_ptr<Core::Identity::ISignInService> signIn = m_signIn;
    co_await forgetCredentialAsync();
    // A failure here goes out of the command to the screen's error path.
    signIn->signOut();
    if (self)
        setSignedOut();
}

QCoro::Task<std::shared_ptr<TokenCredential>> AccountViewModel::getCredentialAsync(std::stop_token cancel)
{
    QPointer<AccountViewModel> self(this);
    const std::shared_ptr<Shared> shared = m_shared;
    const std::shared_ptr<Core::Identity::ISignInService> signIn = m_signIn;
    Core::Async::AsyncLimiter::Permit permit = co_await shared->lock.acquireAsync(cancel);
    if (!shared->credential) {
        if (!self)
            throw Core::OperationCanceledException(QStringLiteral("The account was closed."));
        // The mode in force now: a credential made before the setting changed
        // stays in use until it is dropped.
        shared->credential = co_await signIn->getCredentialAsync(usesAzureCli(), cancel);
    }
    // A copy: QCoro's co_return moves from whatever it is given, and the cache must keep it.
    std::shared_ptr<TokenCredential> credential = shared->credential;
    co_return credential;
}

QCoro::Task<void> AccountViewModel::forgetCredentialAsync(std::stop_token cancel)
{
    const std::shared_ptr<Shared> shared = m_shared;
    Core::Async::AsyncLimiter::Permit permit = co_await shared->lock.acquireAsync(cancel);
    shared->credential.reset();
}

void AccountViewModel::setSignedIn(const QString &accountText, const std::optional<SignInAccount> &account)
{
    std::optional<QString> tenant = tenantSetting();
    // An account's blank tenant is its home tenant, which has no id to show.
    if (!tenant && account && !account->tenantId.trimmed().isEmpty())
        tenant = account->tenantId;
    const std::optional<QString> userName = account ? std::optional(account->userName) : std::nullopt;
    setAccountText(accountText);
    setInitials(initialsOf(userName));
    setUserName(userName);
    setTenantText(tenant ? std::optional(QStringLiteral("Tenant ") + *tenant) : std::nullopt);
    setError(std::nullopt);
    setIsSignedIn(true);
}

void AccountViewModel::setSignedOut()
{
    setAccountText(NotSignedIn);
    setInitials(std::nullopt);
    setUserName(std::nullopt);
    setTenantText(std::nullopt);
    setIsSignedIn(false);
}

void AccountViewModel::openSystemBrowser(const QUrl &address)
{
    // The address carries no secret (a one-time PKCE challenge and state), but it
    // is not logged: the sign-in waits for the browser and says so when it times out.
    if (!QDesktopServices::openUrl(address))
        Core::Diagnostics::DiagnosticLog::write(QStringLiteral("SignIn"),
                                                QStringLiteral("The system browser could not be opened."));
}

std::optional<QString> AccountViewModel::initialsOf(const std::optional<QString> &userName)
{
    if (!userName || userName->trimmed().isEmpty())
        return std::nullopt;
    QString name = *userName;
    // "jane.doe@contoso.com" is named by what stands before the at sign; a name
    // that starts with one keeps it.
    if (const qsizetype at = name.indexOf(u'@'); at > 0)
        name.truncate(at);
    QString initials;
    bool pieceStarts = true;
    for (const QChar c : std::as_const(name)) {
        if (c == u' ' || c == u'.' || c == u'_' || c == u'-') {
            pieceStarts = true;
            continue;
        }
        // Only a piece that starts with a letter or a digit gives an initial.
        if (pieceStarts && (c.isLetter() || c.isDigit())) {
            initials += c.toUpper();
            if (initials.size() == 2)
                break;
        }
        pieceStarts = false;
    }
    return initials.isEmpty() ? std::nullopt : std::optional(initials);
}

} // namespace Corvane::Desktop::ViewModels
