#pragma once

#include "IBrowserCredentialFactory.h"
#include "PersistentTokenCache.h"

#include <Corvane.Core/AzureEndpoints.h>
#include <Corvane.Core/Http/HttpClient.h>

#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace Corvane::Core::Identity {

// Makes the browser sign-in's credentials (InteractiveBrowserCredential) for
// SignInService: the configured public client id and authority, any tenant, the
// token cache named "corvane" in the system's secure store, and the caller's way
// of opening the browser.
class BrowserCredentialFactory final : public IBrowserCredentialFactory
{
public:
    // The public client application this build signs in as (the CMake setting
    // CORVANE_CLIENT_ID).
    static QString defaultClientId();

    // openBrowser opens the system browser on an address; the desktop application
    // passes QDesktopServices::openUrl. The authority of the endpoints must be one
    // credentials may go to, else Error is thrown when a credential is made.
    BrowserCredentialFactory(Http::HttpClient http, AzureEndpoints endpoints, std::function<void(QUrl)> openBrowser,
                             QString tokenCacheName = PersistentTokenCache::defaultName,
                             QString clientId = defaultClientId());

    std::shared_ptr<BrowserCredential> create(std::optional<AuthenticationRecord> record,
                                              bool allowBrowser) override;
    void clearTokenCache() override;

    // How long the user has to finish signing in in the browser (5 minutes).
    void setSignInTimeout(std::chrono::milliseconds timeout) { m_signInTimeout = timeout; }

    const std::shared_ptr<PersistentTokenCache> &tokenCache() const noexcept { return m_tokenCache; }
    const QString &clientId() const noexcept { return m_clientId; }

private:
    Http::HttpClient m_http;
    AzureEndpoints m_endpoints;
    std::function<void(QUrl)> m_openBrowser;
    std::shared_ptr<PersistentTokenCache> m_tokenCache;
    QString m_clientId;
    std::chrono::milliseconds m_signInTimeout = std::chrono::minutes(5);
};

} // namespace Corvane::Core::Identity
