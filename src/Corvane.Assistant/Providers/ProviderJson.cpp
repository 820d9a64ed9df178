/*
 * Reads members out of the providers' JSON answers in two modes. member, object, array and
 * optionalText answer null or none when something is absent. required, requiredText, int32 and
 * int64 throw the JSON library's own exceptions. Both integer readers share one template, which
 * checks the number's stored kind and its range before it narrows the value.
 */
#include "ProviderJson.h"

#include <limits>
#include <string>

namespace Corvane::Assistant::Providers {

namespace {

using json = ProviderJson::json;

[[noreturn]] void notAnInteger(const json &value, const char *name)
{
    // Thrown as the library's type_error, so a catch of json::exception takes it together with the
    // library's own errors.
    throw json::type_error::create(302, std::string("\"") + name + "\" must be a whole number, but is "
                                            + value.type_name(), nullptr);
}

template<typename Int>
Int integer(const json &value, const char *name)
{
    // Unsigned and signed numbers are read apart, so nothing is converted before it is checked;
    // example: 3000000000, stored unsigned, is above qint32's maximum and ends in out_of_range.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= std::uint64_t(std::numeric_limits<Int>::max()))
            return Int(number);
    } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= std::numeric_limits<Int>::min() && number <= std::numeric_limits<Int>::max())
            return Int(number);
    } else {
        // A floating-point number, even 2.0, counts as no whole number here.
        notAnInteger(value, name);
    }
    // Reached only by a whole number that did not fit the type.
    throw json::out_of_range::create(406, std::string("\"") + name + "\" is out of range: " + value.dump(),
                                     nullptr);
}

} // namespace

const json *ProviderJson::member(const json &value, const char *name)
{
    if (!value.is_object())
        return nullptr;
    const auto found = value.find(name);
    return found == value.end() ? nullptr : &*found;
}

const json *ProviderJson::object(const json &value, const char *name)
{
    const json *found = member(value, name);
    return found && found->is_object() ? found : nullptr;
}

const json *ProviderJson::array(const json &value, const char *name)
{
    const json *found = member(value, name);
    return found && found->is_array() ? found : nullptr;
}

const json &ProviderJson::required(const json &value, const char *name)
{
    // at() throws out_of_range for a missing member and type_error when the value is no object.
    return value.at(name);
}

QString ProviderJson::requiredText(const json &value, const char *name)
{
    const json &text = required(value, name);
    // A JSON null is taken as empty text, not as an error.
    if (text.is_null())
        return QString();
    return QString::fromStdString(text.get<std::string>());
}

std::optional<QString> ProviderJson::optionalText(const json &value, const char *name)
{
    const json *text = member(value, name);
    if (!text || text->is_null())
        return std::nullopt;
    // get<std::string>() throws type_error for any kind but a string.
    return QString::fromStdString(text->get<std::string>());
}

qint32 ProviderJson::int32(const json &value, const char *name)
{
    return integer<qint32>(value, name);
}

qint64 ProviderJson::int64(const json &value, const char *name)
{
    return integer<qint64>(value, name);
}

} // namespace Corvane::Assistant::Providers
