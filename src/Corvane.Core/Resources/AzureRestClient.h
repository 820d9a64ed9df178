#pragma once

#include "../AzureEndpoints.h"
#include "../Http/HttpClient.h"
#include "../Identity/TokenCredential.h"
#include "../Json.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <stop_token>

namespace Corvane::Core::Resources {

// One REST call to Azure Resource Manager or the Log Analytics query service:
// a bearer token for one scope, JSON in and out, no retry. Cheap to copy; every
// copy sends through the same process-wide network access manager.
class AzureRestClient
{
public:
    AzureRestClient(std::shared_ptr<Identity::TokenCredential> credential, Http::HttpClient http,
                    AzureEndpoints endpoints);

    // Answers the parsed body of a success, or none when the body is empty or
    // blank; an error status fails with AzureRestException. The address must be
    // on the Resource Manager or Log Analytics origin: a token goes nowhere else.
    QCoro::Task<std::optional<nlohmann::json>> sendAsync(QByteArray method, QUrl url, QString scope,
                                                         std::optional<QString> body,
                                                         std::optional<QString> tenantId,
                                                         std::stop_token cancel = {}) const;

    // The text for a failed answer: "code: message" of an Azure error body, else
    // the reason phrase, else "Unknown error".
    static QString readError(const QString &text, const QString &reasonPhrase);

    // Where this client sends, and for which scopes.
    const AzureEndpoints &endpoints() const noexcept { return m_endpoints; }

private:
    std::shared_ptr<Identity::TokenCredential> m_credential;
    Http::HttpClient m_http;
    AzureEndpoints m_endpoints;
};

} // namespace Corvane::Core::Resources
