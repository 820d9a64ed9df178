#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include <optional>

// nlohmann-json learns QString (as UTF-8 text) and std::optional (as null when empty).
namespace nlohmann {

template<>
struct adl_serializer<QString>
{
    template<typename BasicJson>
    static void to_json(BasicJson &j, const QString &text)
    {
        j = text.toStdString();
    }
    template<typename BasicJson>
    static void from_json(const BasicJson &j, QString &text)
    {
        text = QString::fromStdString(j.template get<std::string>());
    }
};

template<typename T>
struct adl_serializer<std::optional<T>>
{
    template<typename BasicJson>
    static void to_json(BasicJson &j, const std::optional<T> &value)
    {
        if (value)
            j = *value;
        else
            j = nullptr;
    }
    template<typename BasicJson>
    static void from_json(const BasicJson &j, std::optional<T> &value)
    {
        if (j.is_null())
            value.reset();
        else
            value = j.template get<T>();
    }
};

} // namespace nlohmann

namespace Corvane::Core::Json {

using nlohmann::json;
using nlohmann::ordered_json;

// Parses UTF-8 JSON; throws nlohmann::json::exception on bad input: parse_error for
// a syntax error, out_of_range for a number too large to hold (1e999).
template<typename BasicJson = json>
BasicJson parse(const QByteArray &utf8)
{
    return BasicJson::parse(utf8.cbegin(), utf8.cend());
}

// Compact UTF-8 text; invalid UTF-16 in strings is replaced, never thrown on.
template<typename BasicJson>
QByteArray dump(const BasicJson &value, int indent = -1)
{
    const std::string text = value.dump(indent, ' ', false, BasicJson::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

// The member as text when it is a string; none for a missing member, null or another kind.
template<typename BasicJson>
std::optional<QString> stringMember(const BasicJson &object, const char *name)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->template get_ref<const std::string &>());
}

inline QString toQString(const std::string &utf8) { return QString::fromStdString(utf8); }

} // namespace Corvane::Core::Json
