/*
 * Declares the paging Resource Graph implementation. It holds the same kind of credential, HTTP
 * client and endpoints as AzureRestClient, but posts its queries itself rather than through that
 * client.
 */
#pragma once

#include "IResourceGraphService.h"
#include "ResourceGraphRequest.h"
#include "ResourceGraphResponse.h"
#include "../AzureEndpoints.h"
#include "../Http/HttpClient.h"
#include "../Identity/TokenCredential.h"

#include <memory>

namespace Corvane::Core::Resources {

// Azure Resource Graph: one token per query, pages of 1000 rows fetched one
// after the other and joined.
class ResourceGraphService : public IResourceGraphService
{
public:
    // Sent as the api-version query parameter of every page request.
    static inline const QString apiVersion = QStringLiteral("2022-10-01");

    ResourceGraphService(std::shared_ptr<Identity::TokenCredential> credential, Http::HttpClient http,
                         AzureEndpoints endpoints);

    QCoro::Task<std::vector<nlohmann::json>> queryAsync(QString query, std::optional<QString> tenantId,
                                                        std::stop_token cancel = {}) override;

private:
    // Static and given everything it needs as values, so fetching a page depends on no member of
    // the service.
    static QCoro::Task<ResourceGraphResponse> getPageAsync(Http::HttpClient http, QUrl address,
                                                           ResourceGraphRequest request, QString token,
                                                           std::stop_token cancel);
    static QString readError(const Http::HttpResponse &answer);

    std::shared_ptr<Identity::TokenCredential> m_credential;
    Http::HttpClient m_http;
    AzureEndpoints m_endpoints;
};

} // namespace Corvane::Core::Resources
