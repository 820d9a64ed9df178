/*
 * Builds an InteractiveBrowserCredential on each call from settings fixed at construction. Every
 * credential it makes shares the one PersistentTokenCache instance, the HTTP client, the
 * endpoints, the client id and the browser opener.
 */
#include "BrowserCredentialFactory.h"

#include "InteractiveBrowserCredential.h"

namespace Corvane::Core::Identity {

QString BrowserCredentialFactory::defaultClientId()
{
    // CORVANE_CLIENT_ID is a build-time macro that must expand to a string literal, or this line
    // does not compile.
    return QStringLiteral(CORVANE_CLIENT_ID);
}

BrowserCredentialFactory::BrowserCredentialFactory(Http::HttpClient http, AzureEndpoints endpoints,
                                                   std::function<void(QUrl)> openBrowser, QString tokenCacheName,
                                                   QString clientId)
    : m_http(std::move(http))
    , m_endpoints(std::move(endpoints))
    , m_openBrowser(std::move(openBrowser))
    , m_tokenCache(std::make_shared<PersistentTokenCache>(std::move(tokenCacheName)))
    , m_clientId(std::move(clientId))
{
}

std::shared_ptr<BrowserCredential> BrowserCredentialFactory::create(std::optional<AuthenticationRecord> record,
                                                                    bool allowBrowser)
{
    InteractiveBrowserCredential::Options options;
    options.clientId = m_clientId;
    options.record = std::move(record);
    // With allowBrowser false, a token request that needs the user fails with
    // AuthenticationRequiredException instead of opening the browser.
    options.disableAutomaticAuthentication = !allowBrowser;
    options.openBrowser = m_openBrowser;
    options.tokenCache = m_tokenCache;
    options.signInTimeout = m_signInTimeout;
    return std::make_shared<InteractiveBrowserCredential>(m_http, m_endpoints, std::move(options));
}

void BrowserCredentialFactory::clearTokenCache()
{
    m_tokenCache->clear();
}

} // namespace Corvane::Core::Identity
