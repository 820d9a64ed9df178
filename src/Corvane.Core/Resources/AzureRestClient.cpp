/*
 * Sends one authorized JSON call. The address is checked against the management origins before any
 * token is asked for, then a token for the single scope comes from the shared credential, and the
 * request goes out through the diagnostic HTTP layer. An error status becomes AzureRestException,
 * with its text built by readError from the Azure error body; a success answers the parsed body,
 * or none when the body is blank.
 */
#include "AzureRestClient.h"

#include "AzureRestException.h"
#include "../Diagnostics/DiagnosticHttp.h"
#include "../Error.h"

namespace Corvane::Core::Resources {

namespace {

// True only when the endpoints accept the address for credentials and its origin is the Resource
// Manager or Log Analytics origin; an address that passes the credential check but has another
// origin still answers false.
bool isManagementAddress(const QUrl &url, const AzureEndpoints &endpoints)
{
    if (!endpoints.isSafeForCredentials(url))
        return false;
    const QString origin = AzureEndpoints::originOf(url);
    return origin == AzureEndpoints::originOf(endpoints.resourceManager)
           || origin == AzureEndpoints::originOf(endpoints.logAnalytics);
}

} // namespace

AzureRestClient::AzureRestClient(std::shared_ptr<Identity::TokenCredential> credential, Http::HttpClient http,
                                 AzureEndpoints endpoints)
    : m_credential(std::move(credential))
    , m_http(std::move(http))
    , m_endpoints(std::move(endpoints))
{
}

QCoro::Task<std::optional<nlohmann::json>> AzureRestClient::sendAsync(QByteArray method, QUrl url, QString scope,
                                                                      std::optional<QString> body,
                                                                      std::optional<QString> tenantId,
                                                                      std::stop_token cancel) const
{
    // Copies, so that the call may outlive the client object it was made on.
    const auto credential = m_credential;
    const auto http = m_http;
    // Checked before the token request, so a refused address never causes a token to be fetched.
    if (!isManagementAddress(url, m_endpoints))
        throw Error(QStringLiteral("The request to %1 was not sent: Azure tokens go only to the Azure "
                                   "management addresses.")
                        .arg(url.host(QUrl::FullyEncoded)));

    Identity::TokenRequestContext context;
    context.scopes = QStringList{scope};
    context.tenantId = tenantId.value_or(QString());
    const Identity::AccessToken token = co_await credential->getTokenAsync(std::move(context), cancel);

    Http::HttpRequest request(std::move(method), std::move(url));
    request.setBearerToken(token.token);
    if (body)
        request.setJsonBody(body->toUtf8());

    const Http::HttpResponse response = co_await Diagnostics::DiagnosticHttp::sendAsync(http, std::move(request), cancel);
    const QString text = response.text();
    // The body text is read before the status check so that the failure message can carry Azure's
    // error code and message. For example, a 404 with
    // {"error":{"code":"NotFound","message":"gone"}} throws with the text "NotFound: gone".
    if (!response.isSuccess())
        throw AzureRestException(response.statusCode, readError(text, response.reasonOrStandardPhrase()));
    // A body of only whitespace counts as empty, so a success with no content answers none instead
    // of failing in the parser.
    if (text.trimmed().isEmpty())
        co_return std::nullopt;
    co_return std::optional<nlohmann::json>(std::in_place, Json::parse(response.body));
}

QString AzureRestClient::readError(const QString &text, const QString &reasonPhrase)
{
    // Parsed without exceptions: text that is not JSON gives a discarded value, which is not an
    // object, so the reason phrase is used instead.
    const nlohmann::json document = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (document.is_object()) {
        const auto error = document.find("error");
        if (error != document.end() && error->is_object())
            return Json::stringMember(*error, "code").value_or(QString()) + QStringLiteral(": ")
                   + Json::stringMember(*error, "message").value_or(QString());
    }
    return reasonPhrase.isEmpty() ? QStringLiteral("Unknown error") : reasonPhrase;
}

} // namespace Corvane::Core::Resources
