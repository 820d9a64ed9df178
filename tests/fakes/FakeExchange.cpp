/*
 * Reads the requests the test cloud received and builds the answers that handlers and scripts
 * return.
 */
#include "FakeExchange.h"

#include <QUrlQuery>

namespace Corvane::Fakes {

std::optional<QString> FakeRequest::queryItem(const QString &name) const
{
    // An item that is present with an empty value answers "", not none.
    const QUrlQuery items(query);
    if (!items.hasQueryItem(name))
        return std::nullopt;
    return items.queryItemValue(name, QUrl::FullyDecoded);
}

std::optional<QString> FakeRequest::bearerToken() const
{
    const auto value = headers.value("Authorization");
    // The prefix must be exactly "Bearer ", in that case and with one space; the token is
    // everything after those 7 bytes.
    if (!value || !value->startsWith("Bearer "))
        return std::nullopt;
    return QString::fromUtf8(value->mid(7));
}

nlohmann::ordered_json FakeRequest::json() const
{
    return Corvane::Core::Json::parse<nlohmann::ordered_json>(body);
}

FakeResponse FakeResponse::json(int status, const nlohmann::ordered_json &document)
{
    FakeResponse response;
    response.status = status;
    response.headers.set("Content-Type", "application/json; charset=utf-8");
    response.body = Corvane::Core::Json::dump(document);
    return response;
}

FakeResponse FakeResponse::text(int status, QByteArray body, QByteArray contentType)
{
    FakeResponse response;
    response.status = status;
    response.headers.set("Content-Type", contentType);
    response.body = std::move(body);
    return response;
}

FakeResponse FakeResponse::empty(int status)
{
    FakeResponse response;
    response.status = status;
    return response;
}

// Only hang is set; the cloud writes nothing back for this answer.
FakeResponse FakeResponse::hanging()
{
    FakeResponse response;
    response.hang = true;
    return response;
}

FakeResponse FakeResponse::azureError(int status, const QString &code, const QString &message)
{
    return json(status, {{"error", {{"code", code}, {"message", message}}}});
}

// The token is checked first, so a request lacking both gets 401. Any api-version value passes,
// even an empty one.
std::optional<FakeResponse> FakeResponse::refuseUnauthorized(const FakeRequest &request)
{
    if (!request.bearerToken())
        return azureError(401, QStringLiteral("AuthenticationFailed"),
                          QStringLiteral("Authentication failed. The 'Authorization' header is missing."));
    if (!request.queryItem(QStringLiteral("api-version")))
        return azureError(400, QStringLiteral("MissingApiVersionParameter"),
                          QStringLiteral("The api-version query parameter (?api-version=) is required for all requests."));
    return std::nullopt;
}

} // namespace Corvane::Fakes
