#pragma once

#include "AuthenticationRecord.h"
#include "IBrowserCredentialFactory.h"
#include "ISignInService.h"

#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace Corvane::Core::Identity {

// Signs in through the Azure CLI's login or through the browser. The browser way
// remembers the account in a record file ("account.json"), so that later runs get
// tokens from the token cache without a browser; the Azure CLI way keeps no state.
// Every credential it hands out is a DiagnosticCredential, so every token is logged.
//
// Keeps no state between calls: each call reads the record file again. Not locked:
// its one caller serialises sign-in and credential creation.
class SignInService final : public ISignInService
{
public:
    // recordPath: the record file. allowBrowser: whether a credential request may
    // open the browser by itself (never in the application). resourceManagerScope:
    // the scope the browser sign-in asks for. browser: makes the browser credentials;
    // without it the browser way fails with a clear error. Touches nothing.
    SignInService(QString recordPath, bool allowBrowser, QString resourceManagerScope,
                  std::shared_ptr<IBrowserCredentialFactory> browser = {});

    QCoro::Task<std::shared_ptr<Diagnostics::DiagnosticCredential>>
    getCredentialAsync(bool useCli, std::stop_token cancel = {}) override;
    QCoro::Task<SignInAccount> signInAsync(std::stop_token cancel = {}) override;
    QCoro::Task<std::optional<SignInAccount>> getAccountAsync(std::stop_token cancel = {}) override;
    bool signOut() override;

    const QString &recordPath() const noexcept { return m_recordPath; }

    // True when the error, or one in its chain of inner errors, is a
    // TokenCachePersistenceException.
    static bool isSecureStoreFailure(const std::exception_ptr &error);

private:
    std::shared_ptr<BrowserCredential> createBrowserCredential(std::optional<AuthenticationRecord> record) const;
    QCoro::Task<AuthenticationRecord> authenticateAndSaveAsync(std::shared_ptr<BrowserCredential> credential,
                                                               std::stop_token cancel);
    std::optional<AuthenticationRecord> loadRecord() const;
    void saveRecord(const AuthenticationRecord &record) const;
    static SignInAccount toAccount(const AuthenticationRecord &record);

    QString m_recordPath;
    bool m_allowBrowser;
    QString m_resourceManagerScope;
    std::shared_ptr<IBrowserCredentialFactory> m_browser;
};

} // namespace Corvane::Core::Identity
