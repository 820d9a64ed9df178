/*
 * Runs a Resource Graph query to completion. queryAsync builds the resources address with its
 * api-version and fetches one bearer token. It then calls getPageAsync in a loop, each time
 * sending the previous page's skip token, and appends every page's rows. getPageAsync posts the
 * serialized request and turns an error status, or a JSON null body, into an exception; readError
 * reuses AzureRestClient's formatting for the error text.
 */
#include "ResourceGraphService.h"

#include "AzureRestClient.h"
#include "ResourceGraphJsonContext.h"
#include "../Async/Cancellation.h"
#include "../Diagnostics/DiagnosticHttp.h"
#include "../Error.h"
#include "../Http/HttpRequestException.h"

#include <QSet>
#include <QUrlQuery>

namespace Corvane::Core::Resources {

ResourceGraphService::ResourceGraphService(std::shared_ptr<Identity::TokenCredential> credential,
                                           Http::HttpClient http, AzureEndpoints endpoints)
    : m_credential(std::move(credential))
    , m_http(std::move(http))
    , m_endpoints(std::move(endpoints))
{
}

QCoro::Task<std::vector<nlohmann::json>> ResourceGraphService::queryAsync(QString query,
                                                                          std::optional<QString> tenantId,
                                                                          std::stop_token cancel)
{
    // Copies, so that the query may outlive the service object it was started on.
    const auto credential = m_credential;
    const auto http = m_http;
    // The member endpoints are read only before the first co_await; after it, the coroutine uses
    // only its own copies.
    QUrl address = m_endpoints.resourceManager;
    address.setPath(QStringLiteral("/providers/Microsoft.ResourceGraph/resources"));
    QUrlQuery parameters;
    parameters.addQueryItem(QStringLiteral("api-version"), apiVersion);
    address.setQuery(parameters);

    Identity::TokenRequestContext context;
    context.scopes = QStringList{m_endpoints.resourceManagerScope};
    context.tenantId = tenantId.value_or(QString());
    // One token serves every page of the query; it is not renewed between pages.
    const Identity::AccessToken token = co_await credential->getTokenAsync(std::move(context), cancel);

    ResourceGraphRequest request;
    request.query = std::move(query);
    std::vector<nlohmann::json> rows;
    // A service that hands back a token it already gave would page forever.
    QSet<QString> seenTokens;
    // Ends when a page has no token or an empty one. For example, tokens "a", then "b", then none
    // take three requests. A page that returns "a" after "a" was already seen throws after the
    // second request, and the rows gathered so far are dropped.
    while (true) {
        ResourceGraphResponse page = co_await getPageAsync(http, address, request, token.token, cancel);
        rows.insert(rows.end(), std::make_move_iterator(page.data.begin()), std::make_move_iterator(page.data.end()));
        request.options.skipToken = page.skipToken;
        if (!page.skipToken || page.skipToken->isEmpty())
            break;
        if (seenTokens.contains(*page.skipToken))
            throw Error(QStringLiteral("Resource Graph returned the same page token twice; the query was stopped."));
        seenTokens.insert(*page.skipToken);
    }
    co_return rows;
}

// Parameters are taken by value so the coroutine owns them across its suspension.
QCoro::Task<ResourceGraphResponse> ResourceGraphService::getPageAsync(Http::HttpClient http, QUrl address,
                                                                      ResourceGraphRequest request, QString token,
                                                                      std::stop_token cancel)
{
    Http::HttpRequest message("POST", std::move(address));
    message.setBearerToken(token);
    message.setJsonBody(ResourceGraphJsonContext::serialize(request));

    const Http::HttpResponse answer = co_await Diagnostics::DiagnosticHttp::sendAsync(http, std::move(message), cancel);
    if (!answer.isSuccess())
        throw Http::HttpRequestException(QStringLiteral("Resource Graph query failed (")
                                             + QString::number(answer.statusCode) + QStringLiteral("): ")
                                             + readError(answer),
                                         answer.statusCode);
    // Text that is not JSON fails inside the parser with the parser's own error; only a body that
    // is the JSON null reaches the check below.
    std::optional<ResourceGraphResponse> page = ResourceGraphJsonContext::deserializeResponse(answer.body);
    if (!page)
        throw InvalidOperationException(QStringLiteral("Resource Graph returned an empty response."));
    co_return std::move(*page);
}

QString ResourceGraphService::readError(const Http::HttpResponse &answer)
{
    return AzureRestClient::readError(answer.text(), answer.reasonOrStandardPhrase());
}

} // namespace Corvane::Core::Resources
