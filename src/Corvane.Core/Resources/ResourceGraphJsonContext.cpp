/*
 * Turns Resource Graph requests into compact JSON bytes, and a page's JSON answer back into a
 * response record.
 */
#include "ResourceGraphJsonContext.h"

namespace Corvane::Core::Resources {

QByteArray ResourceGraphJsonContext::serialize(const ResourceGraphRequest &request)
{
    // ordered_json keeps insertion order, so the options go out as $skipToken, $top, resultFormat.
    // $skipToken is written only when a token is set.
    nlohmann::ordered_json options = nlohmann::ordered_json::object();
    if (request.options.skipToken)
        options["$skipToken"] = *request.options.skipToken;
    options["$top"] = request.options.top;
    options["resultFormat"] = request.options.resultFormat;

    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["query"] = request.query;
    body["options"] = std::move(options);
    return Json::dump(body);
}

std::optional<ResourceGraphResponse> ResourceGraphJsonContext::deserializeResponse(const QByteArray &utf8)
{
    const nlohmann::json document = Json::parse(utf8);
    if (document.is_null())
        return std::nullopt;
    ResourceGraphResponse response;
    // A data member that is missing or null leaves the row list empty instead of failing.
    if (const auto data = document.find("data"); data != document.end() && !data->is_null())
        response.data = data->get<std::vector<nlohmann::json>>();
    if (const auto token = document.find("$skipToken"); token != document.end())
        response.skipToken = token->get<std::optional<QString>>();
    return response;
}

} // namespace Corvane::Core::Resources
