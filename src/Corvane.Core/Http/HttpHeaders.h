#pragma once

#include <QByteArray>
#include <QList>

#include <optional>
#include <utility>

namespace Corvane::Core::Http {

// Header fields in the order they were set; names compare ignoring ASCII case.
class HttpHeaders
{
public:
    using Field = std::pair<QByteArray, QByteArray>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Field> fields);

    // Replaces every field of the name with this one value.
    void set(const QByteArray &name, const QByteArray &value);
    // Adds a field, keeping any earlier one of the same name.
    void add(const QByteArray &name, const QByteArray &value);
    void remove(const QByteArray &name);

    // The first value of the name; none when it is not there.
    std::optional<QByteArray> value(const QByteArray &name) const;
    bool contains(const QByteArray &name) const { return value(name).has_value(); }

    const QList<Field> &fields() const { return m_fields; }
    bool isEmpty() const { return m_fields.isEmpty(); }

    bool operator==(const HttpHeaders &) const = default;

private:
    QList<Field> m_fields;
};

} // namespace Corvane::Core::Http
