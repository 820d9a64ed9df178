#pragma once

#include "AccessTokenCache.h"
#include "AuthenticationRecord.h"
#include "BrowserCredential.h"
#include "PersistentTokenCache.h"

#include <Corvane.Core/AzureEndpoints.h>
#include <Corvane.Core/Http/HttpClient.h>

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Corvane::Core::Identity {

// The browser sign-in with the Microsoft identity platform, for a public client:
// the OAuth 2.0 authorization code flow with PKCE (S256) and a random state, the
// browser sent back to a loopback listener on this computer. The refresh token is
// kept in the persistent token cache; access tokens for any scope and any tenant
// come from a refresh at that tenant's token endpoint and are kept in memory until
// shortly before they expire.
//
// The account is the user's home account, as the platform names it in
// "client_info" ("uid.utid"): a user who signs in at a tenant where they are a
// guest gets that tenant's object and tenant ids in the id token, but the same
// home account, so the kept token and the remembered record stay one account's.
// A token asked for without a tenant goes to the home tenant.
//
// The authority host and the client id are the configured ones, always: those in a
// remembered record are never used, so an edited record file cannot send the
// refresh token anywhere else. Tenant ids are checked before they go into a URL.
//
// Lives on the UI thread; the browser is opened through the function it is given,
// so that this code needs no GUI.
class InteractiveBrowserCredential final : public BrowserCredential
{
public:
    struct Options
    {
        QString clientId;
        // The remembered account: its tenant is the home tenant of token requests
        // without one, and only its refresh token is taken from the cache. A sign-in
        // the credential needs later must come back as this account.
        std::optional<AuthenticationRecord> record;
        // When set, a token request that needs the user fails with
        // AuthenticationRequiredException instead of opening the browser.
        bool disableAutomaticAuthentication = true;
        // Opens the system browser on the address (QDesktopServices::openUrl in the
        // desktop application).
        std::function<void(QUrl)> openBrowser;
        std::shared_ptr<PersistentTokenCache> tokenCache;
        // How long the user has to finish signing in in the browser.
        std::chrono::milliseconds signInTimeout = std::chrono::minutes(5);
    };

    // The tenant of sign-ins that name none: any work or school account.
    static inline const QString organizations = QStringLiteral("organizations");

    // The endpoints give the authority host and must allow credentials to go there
    // (an https address, or the loopback test cloud); else Error is thrown.
    InteractiveBrowserCredential(Http::HttpClient http, AzureEndpoints endpoints, Options options);
    ~InteractiveBrowserCredential() override;

    QCoro::Task<AccessToken> getTokenAsync(TokenRequestContext request, std::stop_token cancel = {}) override;
    QCoro::Task<AuthenticationRecord> authenticateAsync(TokenRequestContext request,
                                                        std::stop_token cancel = {}) override;

private:
    struct TokenAnswer;
    struct SignIn;

    QString tenantOf(const TokenRequestContext &request) const;
    QUrl endpoint(const QString &tenant, const QString &operation) const;
    std::optional<QString> refreshToken();
    void keepRefreshToken(const QString &homeAccountId, const QString &refreshToken, bool required);

    AuthenticationRecord recordOf(const TokenAnswer &tokens) const;

    QCoro::Task<AccessToken> refreshAsync(QStringList scopes, QString tenant, std::stop_token cancel);
    QCoro::Task<SignIn> signInAsync(TokenRequestContext request, std::stop_token cancel);
    QCoro::Task<SignIn> completeSignInAsync(QUrlQuery answer, QString verifier, QUrl redirectUri, QStringList scopes,
                                            QString tenant, std::stop_token cancel);
    QCoro::Task<TokenAnswer> redeemAsync(QString tenant, QList<std::pair<QString, QString>> form,
                                         std::stop_token cancel);

    Http::HttpClient m_http;
    QUrl m_authorityHost;
    Options m_options;
    AccessTokenCache m_tokens;
    // The refresh token in use and the account it belongs to, read from the token
    // cache on first need.
    std::optional<QString> m_refreshToken;
    QString m_homeAccountId;
    bool m_cacheRead = false;
};

} // namespace Corvane::Core::Identity
