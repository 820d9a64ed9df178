#include "AssistantJsonContext.h"

#include <Corvane.Core/Json.h>

namespace Corvane::Assistant {

namespace Json = Core::Json;

namespace {

void put(Json::ordered_json &object, const char *name, const std::optional<QString> &value)
{
    if (value)
        object[name] = *value;
}

std::optional<QString> take(const Json::json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    // Anything but a string is a type error, as for the whole file.
    return Json::toQString(it->get<std::string>());
}

// A JSON object of strings; a null value counts as absent.
QMap<QString, QString> takeStrings(const Json::json &object, const char *name)
{
    QMap<QString, QString> values;
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return values;
    if (!it->is_object())
        throw Json::json::type_error::create(302, std::string(name) + " is not a JSON object", &*it);
    for (const auto &[key, value] : it->items())
        if (!value.is_null())
            values.insert(Json::toQString(key), Json::toQString(value.get<std::string>()));
    return values;
}

} // namespace

QByteArray AssistantJsonContext::serialize(const AssistantSettingsFile &file)
{
    Json::ordered_json object = Json::ordered_json::object();
    put(object, "provider", file.provider);
    put(object, "endpoint", file.endpoint);
    put(object, "model", file.model);
    if (!file.endpoints.isEmpty()) {
        Json::ordered_json endpoints = Json::ordered_json::object();
        for (auto it = file.endpoints.cbegin(); it != file.endpoints.cend(); ++it)
            endpoints[it.key().toStdString()] = it.value();
        object["endpoints"] = std::move(endpoints);
    }
    return Json::dump(object, 2);
}

std::optional<AssistantSettingsFile> AssistantJsonContext::deserialize(const QByteArray &utf8)
{
    const Json::json document = Json::parse(utf8);
    if (document.is_null())
        return std::nullopt;
    if (!document.is_object())
        throw Json::json::type_error::create(302, "the settings are not a JSON object", &document);
    AssistantSettingsFile file;
    file.provider = take(document, "provider");
    file.endpoint = take(document, "endpoint");
    file.model = take(document, "model");
    file.endpoints = takeStrings(document, "endpoints");
    return file;
}

} // namespace Corvane::Assistant
