#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaEnum>
#include <QString>
#include <QUrl>

#include <chrono>
#include <concepts>
#include <optional>

namespace Corvane::Core {

// Builds the text form shared by every record: "Type { Field = value, ... }".
// An absent value prints as nothing, a boolean as "True" or "False", a time in
// ISO 8601 with milliseconds and offset, a duration as "hh:mm:ss.fff", an
// enumeration value by its name, a list as "[ a, b ]".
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
    static QString format(std::chrono::milliseconds value);

    template<typename E>
        requires std::is_enum_v<E>
    static QString format(E value)
    {
        const char *key = QMetaEnum::fromType<E>().valueToKey(int(value));
        return key ? QString::fromLatin1(key) : QString::number(int(value));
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

} // namespace Corvane::Core
