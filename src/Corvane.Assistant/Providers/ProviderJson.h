#pragma once

#include <Corvane.Core/Json.h>

#include <QString>

#include <optional>

namespace Corvane::Assistant::Providers {

// Reads the vendors' JSON answers the way both providers need: optional members
// are looked up leniently (a member of something that is no object is simply not
// there), while members the wire format always sends, and numbers that must fit
// their type, fail with the JSON library's own errors (nlohmann::json::exception).
class ProviderJson
{
public:
    using json = Core::Json::json;

    ProviderJson() = delete;

    // The member, or null when the value is no object or has no such member.
    static const json *member(const json &value, const char *name);
    // The member when it is an object (an array); null otherwise.
    static const json *object(const json &value, const char *name);
    static const json *array(const json &value, const char *name);

    // A member the wire format always sends: out_of_range when it is missing.
    static const json &required(const json &value, const char *name);
    // A required text: a JSON null reads as empty, any other kind but a string is a type error.
    static QString requiredText(const json &value, const char *name);
    // The member's text; none when it is missing or null, a type error for any
    // other kind but a string.
    static std::optional<QString> optionalText(const json &value, const char *name);

    // The number as a 32-bit (64-bit) integer: a type error for anything but a
    // whole number, out_of_range for one that does not fit.
    static qint32 int32(const json &value, const char *name);
    static qint64 int64(const json &value, const char *name);
};

} // namespace Corvane::Assistant::Providers
