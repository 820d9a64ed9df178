#pragma once

#include <Corvane.Vault/VaultEnums.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <concepts>
#include <optional>

namespace Corvane::Vault {

// Builds the text form shared by every record: "Type { Field = value, ... }".
// An absent value prints as nothing, a boolean as "True" or "False", a time in
// ISO 8601 with milliseconds and offset, a list as "[ a, b ]".
class RecordText
{
public:
    explicit RecordText(const char *typeName);

    template<typename T>
    RecordText &field(const char *name, const T &value)
    {
        add(name, format(value));
        return *this;
    }

    // For a field whose value must never reach a log or a screen unasked.
    RecordText &hiddenField(const char *name, const std::optional<QString> &value);

    QString toString() const;

    static QString format(const QString &value) { return value; }
    static QString format(bool value);
    static QString format(int value) { return QString::number(value); }
    static QString format(const QUrl &value) { return value.toString(); }
    static QString format(const QDateTime &value);

    template<typename E>
        requires std::is_enum_v<E>
    static QString format(E value)
    {
        return enumName(value);
    }

    template<typename R>
        requires requires(const R &record) {
            { record.toString() } -> std::convertible_to<QString>;
        }
    static QString format(const R &record)
    {
        return record.toString();
    }

    template<typename T>
    static QString format(const std::optional<T> &value)
    {
        return value ? format(*value) : QString();
    }

    template<typename T>
    static QString format(const QList<T> &items)
    {
        QStringList parts;
        parts.reserve(items.size());
        for (const T &item : items)
            parts.append(format(item));
        return parts.isEmpty() ? QStringLiteral("[ ]") : QStringLiteral("[ %1 ]").arg(parts.join(QStringLiteral(", ")));
    }

private:
    void add(const char *name, const QString &value);

    QString m_text;
    bool m_first = true;
};

} // namespace Corvane::Vault
