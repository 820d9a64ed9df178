/*
 * Keeps header fields as an ordered list searched linearly with ASCII case-insensitive name
 * matches, so set drops every same-named field before appending, add appends beside them, and
 * value returns the earliest match.
 */
#include "HttpHeaders.h"

namespace Corvane::Core::Http {

namespace {

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

HttpHeaders::HttpHeaders(std::initializer_list<Field> fields)
    : m_fields(fields)
{
}

void HttpHeaders::set(const QByteArray &name, const QByteArray &value)
{
    // Removing first and then appending moves the field to the end of the order.
    remove(name);
    m_fields.append({name, value});
}

void HttpHeaders::add(const QByteArray &name, const QByteArray &value)
{
    m_fields.append({name, value});
}

void HttpHeaders::remove(const QByteArray &name)
{
    m_fields.removeIf([&name](const Field &field) { return sameName(field.first, name); });
}

std::optional<QByteArray> HttpHeaders::value(const QByteArray &name) const
{
    for (const auto &field : m_fields) {
        if (sameName(field.first, name))
            return field.second;
    }
    return std::nullopt;
}

} // namespace Corvane::Core::Http
